/*
 * Parses configuration text into a map from trimmed key to trimmed value text, and converts a
 * value only when a caller asks for it. The file constructor and ReadFile set the delimiter and
 * comment marker first, then hand the opened stream to operator>>, which fills m_mapContents. The
 * string_as_T specialisations do the conversions for the ReadInto templates. Reading adds to what
 * the map already holds, so files can be layered, with the later one winning for a shared key.
 */
#include "Common/CMConfig.h"

#include <cctype>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

const char* const kTrimSet = " \n\t\v\r\f";

bool IsBlank(const std::string& str)
{
    return str.find_first_not_of(kTrimSet) == std::string::npos;
}

// Cuts the line at the first comment marker; an empty marker cuts nothing.
void CutComment(std::string& line, const std::string& strComment)
{
    if (strComment.empty())
        return;
    const std::string::size_type pos = line.find(strComment);
    if (pos != std::string::npos)
        line.erase(pos);
}

template <class T>
T ExtractNumber(const std::string& strValue)
{
    std::istringstream ist(strValue);
    // An empty text ends the stream before the extraction writes anything, so this starting 0 is
    // then the result.
    T t = 0;
    ist >> t;  // no number: 0; beyond the range: the type's limit
    return t;
}

}  // namespace

CMConfig::CMConfig(std::string strFileName, std::string strDelimiter, std::string strComment)
    : m_strDelimiter(std::move(strDelimiter)), m_strComment(std::move(strComment))
{
    std::ifstream in(strFileName.c_str());
    if (!in)
        throw File_not_found(strFileName);
    in >> *this;
}

CMConfig::CMConfig() : m_strDelimiter("="), m_strComment("#") {}

void CMConfig::ReadFile(std::string strFileName, std::string strDelimiter, std::string strComment)
{
    // Delimiter and marker change before the file is opened, so they stay changed even when the
    // open throws; earlier entries are kept.
    m_strDelimiter = std::move(strDelimiter);
    m_strComment = std::move(strComment);
    std::ifstream in(strFileName.c_str());
    if (!in)
        throw File_not_found(strFileName);
    in >> *this;
}

bool CMConfig::FileExist(std::string strFileName)
{
    std::ifstream in(strFileName.c_str());
    return static_cast<bool>(in);
}

bool CMConfig::KeyExists(const std::string& strKey) const
{
    return m_mapContents.find(strKey) != m_mapContents.end();
}

void CMConfig::Remove(const std::string& strKey)
{
    m_mapContents.erase(strKey);
}

void CMConfig::Trim(std::string& str)
{
    const std::string::size_type first = str.find_first_not_of(kTrimSet);
    // Blank text has to leave here: substr would throw std::out_of_range with npos as its start.
    if (first == std::string::npos)
    {
        str.clear();
        return;
    }
    const std::string::size_type last = str.find_last_not_of(kTrimSet);
    str = str.substr(first, last - first + 1);
}

template <>
std::string CMConfig::string_as_T<std::string>(const std::string& strValue)
{
    return strValue;
}

template <>
int CMConfig::string_as_T<int>(const std::string& strValue)
{
    return ExtractNumber<int>(strValue);
}

template <>
unsigned int CMConfig::string_as_T<unsigned int>(const std::string& strValue)
{
    return ExtractNumber<unsigned int>(strValue);
}

template <>
bool CMConfig::string_as_T<bool>(const std::string& strValue)
{
    std::string sup = strValue;
    // The cast to unsigned char keeps negative char values out of toupper, where they are
    // undefined.
    for (char& c : sup)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return !(sup == "FALSE" || sup == "F" || sup == "NO" || sup == "N" || sup == "0" || sup == "NONE");
}

std::istream& operator>>(std::istream& is, CMConfig& cf)
{
    const std::string& delim = cf.m_strDelimiter;
    std::string nextline;  // the read-ahead line
    for (;;)
    {
        std::string line;
        // A pending read-ahead line goes first, otherwise the key that ended the previous value
        // would be lost.
        if (!nextline.empty())
        {
            line.swap(nextline);
        }
        else if (!std::getline(is, line))
        {
            break;
        }

        CutComment(line, cf.m_strComment);
        const std::string::size_type delimPos = line.find(delim);
        if (delimPos == std::string::npos)
            continue;

        std::string key = line.substr(0, delimPos);
        line.erase(0, delimPos + delim.length());

        // Lines without a delimiter carry the value on; a blank line or the
        // next key ends it and stays as the read-ahead line.
        bool terminate = false;
        while (!terminate && std::getline(is, nextline))
        {
            if (IsBlank(nextline))
            {
                terminate = true;
                continue;
            }
            // A line with only a comment becomes empty here and joins the value without a line
            // break, so unlike a blank line it does not end the value.
            CutComment(nextline, cf.m_strComment);
            if (nextline.find(delim) != std::string::npos)
            {
                terminate = true;
                continue;
            }
            // The lines "a = 1", "  2" and "b = 3" store "1\n  2" under a: only the outer blanks
            // are trimmed later.
            if (!IsBlank(nextline))
                line += "\n";
            line += nextline;
            nextline.clear();
        }

        CMConfig::Trim(key);
        CMConfig::Trim(line);
        cf.m_mapContents[key] = line;
    }
    return is;
}

std::ostream& operator<<(std::ostream& os, const CMConfig& cf)
{
    for (const auto& entry : cf.m_mapContents)
        os << entry.first << " " << cf.m_strDelimiter << " " << entry.second << std::endl;
    return os;
}
