#pragma once

#include <string>

// Reading of the CAN keys of the window settings file. The file is scanned as
// plain lines (groups ignored) in pieces of at most 49 characters; the first
// piece that holds the key decides.

// Copies of str without leading, trailing or both kinds of the characters
// space, "\n", "\r", "\t"; a string made only of them gives the empty string.
std::string LTrim(const std::string& str);
std::string RTrim(const std::string& str);
std::string Trim(const std::string& str);

// True when the file enables CAN: its "CanUsed" value is the number 1. False
// when the file does not open, holds no "CanUsed", or the value is another
// number or no number at all.
bool CanVaild(const std::string& strFileName);

// The "CanName" value, trimmed: the SocketCAN interface name. "vcan0" when the
// file does not open, the empty name when it holds no "CanName".
std::string loadCanName(const std::string& strFileName);
