#pragma once

#include <cstdint>
#include <iosfwd>
#include <set>
#include <string>

// One signal definition ("SG_" line) of a DBC file.
class Signal
{
public:
    typedef std::set<std::string> toList;

    // Byte order values.
    static constexpr int BIG_ENDIAN_ORDER = 0;     // Motorola, "@0"
    static constexpr int LITTLE_ENDIAN_ORDER = 1;  // Intel, "@1"
    // Sign values.
    static constexpr int UNSIGNED_SIGN = 0;  // "+"
    static constexpr int SIGNED_SIGN = 1;    // "-"
    // Multiplexing values.
    static constexpr int PLAIN = 0;        // ":"
    static constexpr int MULTIPLEXED = 1;  // "m<value>"
    static constexpr int MULTIPLEXOR = 2;  // "M"

    const std::string& getName() const { return m_strName; }
    int getByteOrder() const { return m_iByteOrder; }
    uint16_t getStartbit() const { return m_usStartBit; }
    // Length in bits.
    uint16_t getLength() const { return m_usLength; }
    int getSign() const { return m_iSign; }
    double getMinimum() const { return m_dMinimum; }
    double getMaximum() const { return m_dMaximum; }
    double getFactor() const { return m_dFactor; }
    double getOffset() const { return m_dOffset; }
    // The unit without its quotes.
    const std::string& getUnit() const { return m_strUnit; }
    int getMultiplexor() const { return m_iMultiplexing; }
    // The switch value; meaningful only when getMultiplexor() is MULTIPLEXED.
    uint16_t getMultiplexedNumber() const { return m_usMultiplexerValue; }
    // A copy of the receiving nodes.
    toList getTo() const { return m_setReceivers; }

    // Reads one signal line. Fails the stream without taking anything when the
    // next character is "B" (the next definition starts); fails it after taking
    // the line when that line is blank or does not start with "SG_". A line
    // that breaks off still gives a signal with the fields read so far.
    friend std::istream& operator>>(std::istream& in, Signal& sig);

private:
    std::string m_strName;
    int m_iByteOrder = 0;
    uint16_t m_usStartBit = 0;
    uint16_t m_usLength = 0;
    int m_iSign = 0;
    double m_dMinimum = 0.0;
    double m_dMaximum = 0.0;
    double m_dFactor = 0.0;
    double m_dOffset = 0.0;
    std::string m_strUnit;
    int m_iMultiplexing = 0;
    uint16_t m_usMultiplexerValue = 0;
    toList m_setReceivers;
};
