#pragma once

#include <string>
#include <vector>

// Text helpers of the DBC reader.

// The pieces of strText between the separator cSep, read like successive line
// reads with that separator: an empty text gives no piece, a trailing separator
// adds no empty piece, a leading one gives an empty first piece.
std::vector<std::string> split(const std::string& strText, char cSep);

// The same, appending the pieces to vPieces; returns vPieces.
std::vector<std::string>& split(const std::string& strText, char cSep, std::vector<std::string>& vPieces);

// Removes leading and trailing characters of strChars from str in place; a
// string made only of them becomes empty. Returns str.
std::string& trim(std::string& str, const std::string& strChars);
