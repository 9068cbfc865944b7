#pragma once

#include <ctime>
#include <string>

#include <linux/can.h>

#include "HorizonProvider/ADASISv2Records.h"

// The per-route files of the ADASIS v2 frame loggers. Internal to the
// horizon provider.

// The local time t as 14 digits, YYYYmmddHHMMSS.
std::string HPLogFolderName(std::time_t t);

// For each of the loggers "segment", "profilelong", "profileshort" and
// "position" whose level is at most INFO: removes its appenders and gives it
// a file <strLogDir>/<HPLogFolderName(t)>/<logger>.log (the folder made when
// missing). Loggers above INFO are left as they are. Two routes in the same
// second share the folder: the second set of appenders replaces the first
// and appends to the same files. The folder's path.
std::string HPOpenRouteLogs(const std::string& strLogDir, std::time_t t);

// Logs the 8 data bytes of the frame as "%02x %02x ..." at INFO through the
// named logger when its level is at most INFO.
void HPLogFrame(const can_frame& frame, const std::string& strLoggerName);

// Logs "offset :<offset>, type:<profile type>" at INFO through the named
// logger when its level is at most INFO.
void HPLogProfile(const av2_profile_long_t& profile, const std::string& strLoggerName);
