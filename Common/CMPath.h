#pragma once

#include <cstddef>
#include <string>

// Process-wide store of the executable's path, its directory and the map
// directory. CM_Initialize fills it before any module starts; afterwards it
// is only read. Paths are kept whole, whatever their length.

// Stores the executable's full path unless one is stored already (the first
// call wins). Returns 0; -1 for a null path.
int SetModuleFileName(const char* szFullPath);

// Copies the stored full path into pBuffer, cut to nSize - 1 characters and
// always terminated (nothing is written when nSize is 0). hModule is ignored.
// Returns 0; -1 for a null buffer.
int GetModuleFileName(void* hModule, char* pBuffer, std::size_t nSize);

// Stores the executable's directory (without a trailing slash) and the map
// directory, that directory followed by "/map". Returns 0; -1 for a null path.
int SetExePath(const char* szDirectory);

// Assigns the executable's directory (empty before SetExePath). Returns 0.
int GetExePath(std::string& strPath);

// Assigns the map directory (empty before SetExePath). Returns 0.
int GetMapPath(std::string& strPath);

// True when the file opens for reading in binary mode. The open blocks on a
// FIFO without writer: map and update files are checked with IsRegularFile.
bool IsFileExist(const std::string& strFileName);

// True when the path names a regular file (after symbolic links) that this
// process may read. Opens nothing, so a FIFO or device cannot block it.
bool IsRegularFile(const std::string& strFileName);

// Turns every backslash of the terminated string into a slash. Returns 0;
// -1 for a null buffer.
int TransformSlash(char* szPath);
