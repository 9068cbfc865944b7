#pragma once

#include <string>

// Start-up and shut-down of the common library, first of all engine modules.

// Fixes the executable and map directories from the process's executable,
// sets up the module loggers from config/logconfig.ini and, when
// config/hmiconfig.ini enables it, the CAN bus and its sender worker. Returns
// 0, also when the logger file is missing or the CAN socket did not open
// (both are logged and the library carries on).
int CM_Initialize();

// The same for the executable strExeFile (a full path) instead of the
// running one: its directory becomes the executable directory. Returns 0;
// -1, with nothing set up, for a path without a directory part.
int CM_InitializeFor(const std::string& strExeFile);

// Stops and joins every pool thread (every module worker ends here), deletes
// the pool, closes the CAN socket and deletes the module loggers. log4cplus
// itself stays configured. Returns 0.
int CM_Destroy();
