#pragma once

#include <cstdint>
#include <iosfwd>
#include <set>
#include <string>
#include <vector>

#include "Common/communication/CanProcess/Signal.h"

// One message definition ("BO_" line) of a DBC file with its signals.
class Message
{
public:
    typedef std::vector<Signal>::const_iterator const_iterator;

    // A copy of the name.
    std::string getName() const { return m_strName; }
    // The identifier as written in the file (an extended one keeps bit 31).
    uint32_t getId() const { return m_uiId; }
    // Length in bytes.
    uint64_t getSize() const { return m_ulSize; }
    // The transmitting node.
    const std::string& getFrom() const { return m_strFrom; }
    // Every receiver of every signal, once each.
    std::set<std::string> getTo() const;

    const std::vector<Signal>& getSignals() const { return m_vSignals; }
    const_iterator begin() const { return m_vSignals.begin(); }
    const_iterator end() const { return m_vSignals.end(); }

    // Reads a message line and the signal lines under it. Fails the stream when
    // the first word is not "BO_"; otherwise the message counts as read (the
    // error state is cleared), with whatever fields could be read.
    friend std::istream& operator>>(std::istream& in, Message& msg);

private:
    std::string m_strName;
    uint32_t m_uiId = 0;
    uint64_t m_ulSize = 0;
    std::string m_strFrom;
    std::vector<Signal> m_vSignals;
};
