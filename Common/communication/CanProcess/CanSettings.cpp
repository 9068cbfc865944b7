#include "Common/communication/CanProcess/CanSettings.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

const char* const kBlanks = " \n\r\t";

struct FileCloser
{
    void operator()(std::FILE* pFile) const { std::fclose(pFile); }
};

// The first piece of the file (pieces of at most 49 characters) that contains
// strKey; false when the file does not open or no piece contains the key.
bool FindPiece(const std::string& strFileName, const char* szKey, bool& bOpened, std::string& strPiece)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(strFileName.c_str(), "r"));
    bOpened = file != nullptr;
    if (!bOpened)
        return false;
    char szBuf[50];
    while (std::fgets(szBuf, sizeof(szBuf), file.get()) != nullptr)
    {
        strPiece = szBuf;
        if (strPiece.find(szKey) != std::string::npos)
            return true;
    }
    return false;
}

// The text after the first "=", or the whole piece when it has none, trimmed.
std::string ValueOf(const std::string& strPiece)
{
    const std::string::size_type pos = strPiece.find('=');
    return Trim(pos == std::string::npos ? strPiece : strPiece.substr(pos + 1));
}

}  // namespace

std::string LTrim(const std::string& str)
{
    const std::string::size_type first = str.find_first_not_of(kBlanks);
    return first == std::string::npos ? std::string() : str.substr(first);
}

std::string RTrim(const std::string& str)
{
    const std::string::size_type last = str.find_last_not_of(kBlanks);
    return last == std::string::npos ? std::string() : str.substr(0, last + 1);
}

std::string Trim(const std::string& str)
{
    return LTrim(RTrim(str));
}

bool CanVaild(const std::string& strFileName)
{
    bool bOpened = false;
    std::string strPiece;
    if (!FindPiece(strFileName, "CanUsed", bOpened, strPiece))
        return false;
    // A decimal number at the start of the value; a value that is no number
    // (or out of range) leaves CAN off instead of failing.
    const std::string strValue = ValueOf(strPiece);
    const char* szBegin = strValue.c_str();
    char* szEnd = nullptr;
    errno = 0;
    const long lValue = std::strtol(szBegin, &szEnd, 10);
    if (szEnd == szBegin || errno == ERANGE || lValue < INT_MIN || lValue > INT_MAX)
        return false;
    return lValue == 1;
}

std::string loadCanName(const std::string& strFileName)
{
    bool bOpened = false;
    std::string strPiece;
    if (!FindPiece(strFileName, "CanName", bOpened, strPiece))
        return bOpened ? std::string() : std::string("vcan0");
    return ValueOf(strPiece);
}
