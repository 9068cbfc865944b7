/*
 * Splits text through a string stream and trims it by finding the first and last characters to
 * keep.
 */
#include "Common/communication/CanProcess/DbcText.h"

#include <sstream>

std::vector<std::string> split(const std::string& strText, char cSep)
{
    std::vector<std::string> vPieces;
    split(strText, cSep, vPieces);
    return vPieces;
}

std::vector<std::string>& split(const std::string& strText, char cSep, std::vector<std::string>& vPieces)
{
    std::istringstream in(strText);
    std::string strPiece;
    while (std::getline(in, strPiece, cSep))
        vPieces.push_back(strPiece);
    return vPieces;
}

std::string& trim(std::string& str, const std::string& strChars)
{
    const std::string::size_type first = str.find_first_not_of(strChars);
    // Tested before the substr below, which would throw for a start index of npos.
    if (first == std::string::npos)
    {
        str.clear();
        return str;
    }
    const std::string::size_type last = str.find_last_not_of(strChars);
    // For the six characters "km/h" with its quotes, trimmed of quotes, first is 1 and last is 4,
    // so 4 characters stay.
    str = str.substr(first, last - first + 1);
    return str;
}
