#include "Common/communication/CanProcess/Message.h"

#include <istream>
#include <limits>

std::set<std::string> Message::getTo() const
{
    std::set<std::string> setTo;
    for (const Signal& sig : m_vSignals)
    {
        const Signal::toList receivers = sig.getTo();
        setTo.insert(receivers.begin(), receivers.end());
    }
    return setTo;
}

std::istream& operator>>(std::istream& in, Message& msg)
{
    std::string strWord;
    in >> strWord;
    if (strWord != "BO_")
    {
        in.setstate(std::ios_base::failbit);
        return in;
    }

    in >> msg.m_uiId;
    std::string strName;
    in >> strName;
    if (!strName.empty())
        strName.pop_back();  // the colon
    msg.m_strName = strName;
    in >> msg.m_ulSize;
    in >> msg.m_strFrom;
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');

    // A signal that ends the file without a line end leaves only the end-of-file
    // mark on the stream; it still counts.
    while (in.good())
    {
        Signal sig;
        in >> sig;
        if (!in.fail())
            msg.m_vSignals.push_back(sig);
    }

    in.clear();
    return in;
}
