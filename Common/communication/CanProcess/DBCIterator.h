#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "Common/communication/CanProcess/Message.h"

// Reads the message and signal definitions of a DBC file; every other kind of
// line is skipped. Nothing is reported: a file that does not open gives no
// message.
class DBCIterator
{
public:
    typedef std::vector<Message>::const_iterator const_iterator;

    DBCIterator() = default;
    // Reads the file; an empty list when it does not open.
    explicit DBCIterator(const std::string& strPath);
    explicit DBCIterator(std::istream& in);

    // Replaces the list by the messages of the stream, in stream order.
    void init(std::istream& in);

    const_iterator begin() const { return m_vMessages.begin(); }
    const_iterator end() const { return m_vMessages.end(); }

private:
    std::vector<Message> m_vMessages;
};
