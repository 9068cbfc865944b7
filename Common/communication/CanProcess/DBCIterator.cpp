/*
 * Fills the message list by extracting one Message after another and, where an extraction fails,
 * skipping to the next line.
 */
#include "Common/communication/CanProcess/DBCIterator.h"

#include <fstream>
#include <limits>

DBCIterator::DBCIterator(const std::string& strPath)
{
    std::ifstream in(strPath);
    if (in.is_open())
        init(in);
}

DBCIterator::DBCIterator(std::istream& in)
{
    init(in);
}

void DBCIterator::init(std::istream& in)
{
    m_vMessages.clear();
    while (!in.eof() && !in.bad())
    {
        Message msg;
        in >> msg;
        if (in.fail())
        {
            // ignore takes nothing from a failed stream, so without this the loop would not
            // advance. At the end of input ignore sets the end mark again, which stops the loop.
            in.clear();
            in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        }
        else
        {
            m_vMessages.push_back(msg);
        }
    }
}
