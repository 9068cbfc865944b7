/*
 * Parses one signal line in two stages: the whole line is taken from the caller's stream, then its
 * fields are read in file order from a private string stream. A field that cannot be read
 * therefore fails only the private stream, and the caller still gets the signal. The caller's fail
 * state is kept for one meaning: the signal list has ended.
 */
#include "Common/communication/CanProcess/Signal.h"

#include <istream>
#include <limits>
#include <sstream>

#include "Common/communication/CanProcess/DbcText.h"

std::istream& operator>>(std::istream& in, Signal& sig)
{
    // A message line (or another "B..." definition) ends the signal list
    // without being taken, so that the caller reads it next.
    if (in.peek() == 'B')
    {
        in.setstate(std::ios_base::failbit);
        return in;
    }

    std::string strLine;
    std::getline(in, strLine);
    // With CR LF line ends getline leaves the CR, which would make a blank line look filled.
    if (!strLine.empty() && strLine.back() == '\r')
        strLine.pop_back();
    if (strLine.empty())
    {
        in.setstate(std::ios_base::failbit);
        return in;
    }

    std::istringstream line(strLine);
    std::string strWord;
    line >> strWord;
    if (strWord != "SG_")
    {
        in.setstate(std::ios_base::failbit);
        return in;
    }

    line >> sig.m_strName;

    line >> strWord;
    if (strWord == "M")
    {
        sig.m_iMultiplexing = Signal::MULTIPLEXOR;
        line >> strWord;  // the colon
    }
    else if (strWord != ":")
    {
        sig.m_iMultiplexing = Signal::MULTIPLEXED;
        // For "m3" the text after the first letter is "3", so the switch value becomes 3; a lone
        // "m" leaves it at 0.
        std::istringstream value(strWord.size() > 1 ? strWord.substr(1) : std::string());
        uint16_t usValue = 0;
        if (value >> usValue)
            sig.m_usMultiplexerValue = usValue;
        line >> strWord;  // the colon
    }

    char cSep = 0;
    // In "7|16@1+" this reads start bit 7, then length 16, order 1 and the sign; each get takes
    // the one separator at which the number before it stopped.
    line >> sig.m_usStartBit;
    line.get(cSep);  // "|"
    line >> sig.m_usLength;
    line.get(cSep);  // "@"
    int iOrder = 0;
    if (line >> iOrder)
        sig.m_iByteOrder = iOrder == 0 ? Signal::BIG_ENDIAN_ORDER : Signal::LITTLE_ENDIAN_ORDER;
    char cSign = 0;
    if (line.get(cSign))
        sig.m_iSign = cSign == '+' ? Signal::UNSIGNED_SIGN : Signal::SIGNED_SIGN;

    // Skips the blanks up to the bracket. Without a bracket this runs to the end of the line, and
    // the fields after it keep their defaults.
    line.ignore(std::numeric_limits<std::streamsize>::max(), '(');
    line >> sig.m_dFactor;
    line.get(cSep);  // ","
    line >> sig.m_dOffset;
    line.get(cSep);  // ")"

    line.ignore(std::numeric_limits<std::streamsize>::max(), '[');
    line >> sig.m_dMinimum;
    line.get(cSep);  // "|"
    line >> sig.m_dMaximum;
    line.get(cSep);  // "]"

    std::string strUnit;
    if (line >> strUnit)
        sig.m_strUnit = trim(strUnit, "\"");

    std::string strReceivers;
    if (line >> strReceivers)
    {
        // The set keeps a node named twice only once.
        for (const std::string& strNode : split(strReceivers, ','))
            sig.m_setReceivers.insert(strNode);
    }
    return in;
}
