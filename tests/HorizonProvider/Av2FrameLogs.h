#pragma once

// The ADASIS v2 frame logs the horizon provider writes for a route
// (log/<time>/segment.log, profilelong.log, profileshort.log, position.log),
// read back as frames "<identifier> <16 hex digits>" for
// av2_canmatrix_decode.py.

#include <dirent.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace av2logs
{
const char* const kLogs[] = {"segment", "profilelong", "profileshort", "position"};
const unsigned int kLogIds[] = {0x3A1, 0x3A4, 0x3A3, 0x3A0};

inline std::string HexOf(const unsigned char* pData)
{
    char hex[17];
    for (int i = 0; i < 8; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", pData[i]);
    return hex;
}

// The sub-folders of strDir (one per route).
inline std::vector<std::string> SubFolders(const std::string& strDir)
{
    std::vector<std::string> folders;
    if (DIR* pDir = opendir(strDir.c_str()))
    {
        while (dirent* pEntry = readdir(pDir))
            if (pEntry->d_name[0] != '.')
                folders.push_back(strDir + "/" + pEntry->d_name);
        closedir(pDir);
    }
    return folders;
}

// What the logs of one route folder hold, appended to what was read before.
struct FrameLogs
{
    std::ostringstream lines;              // one frame a line, for the decoder
    size_t nFrames = 0;                    // lines written so far
    std::map<std::string, size_t> perLog;  // lines per log
    std::vector<size_t> positionIndexes;   // frame indexes of the POSITION lines
    std::string strError;                  // the first line that is not a frame
};

// Every line of the folder's four logs, with the identifier of its kind. A
// line ends with the 8 data bytes, "%02x" each, space-separated. False (with
// strError) at the first line that does not.
inline bool ReadFrameLogs(const std::string& strFolder, FrameLogs& logs)
{
    for (size_t k = 0; k < 4; ++k)
    {
        std::istringstream in(testsupport::ReadFileText(strFolder + "/" + kLogs[k] + ".log"));
        std::string line;
        while (std::getline(in, line))
        {
            if (line.empty())
                continue;
            const size_t nEnd = line.find_last_not_of(" \r");
            unsigned int bytes[8];
            if (nEnd == std::string::npos || nEnd < 22 ||
                std::sscanf(line.c_str() + nEnd - 22, "%2x %2x %2x %2x %2x %2x %2x %2x", &bytes[0], &bytes[1],
                            &bytes[2], &bytes[3], &bytes[4], &bytes[5], &bytes[6], &bytes[7]) != 8)
            {
                logs.strError = std::string(kLogs[k]) + ": " + line;
                return false;
            }
            unsigned char data[8];
            for (int b = 0; b < 8; ++b)
                data[b] = static_cast<unsigned char>(bytes[b]);
            if (k == 3)
                logs.positionIndexes.push_back(logs.nFrames);
            logs.lines << kLogIds[k] << " " << HexOf(data) << "\n";
            ++logs.nFrames;
            ++logs.perLog[kLogs[k]];
        }
    }
    return true;
}
}  // namespace av2logs
