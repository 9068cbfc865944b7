/*
 * Keeps the process's paths in one mutex-guarded store, with file checks and slash conversion
 * beside it that do not use the store. Setters and getters take the same lock, and getters hand
 * out copies, so no caller holds a reference into the store.
 */
#include "Common/CMPath.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct PathStore
{
    std::mutex mtx;
    std::string strModuleFileName;
    std::string strExePath;
    std::string strMapPath;
};

PathStore& Store()
{
    // A function-local static is built on first use, and C++11 makes that thread-safe, so the
    // store is ready even for calls during static initialisation.
    static PathStore store;
    return store;
}

}  // namespace

int SetModuleFileName(const char* szFullPath)
{
    if (szFullPath == nullptr)
        return -1;
    PathStore& store = Store();
    std::lock_guard<std::mutex> guard(store.mtx);
    // Empty means not stored yet, so storing an empty path does not block a later call.
    if (store.strModuleFileName.empty())
        store.strModuleFileName = szFullPath;
    return 0;
}

int GetModuleFileName(void* /*hModule*/, char* pBuffer, std::size_t nSize)
{
    if (pBuffer == nullptr)
        return -1;
    // Must come before the subtraction below: nSize - 1 would wrap to a huge value for 0.
    if (nSize == 0)
        return 0;
    PathStore& store = Store();
    std::lock_guard<std::mutex> guard(store.mtx);
    // A stored path of 10 characters with nSize 8 copies 7 and puts the terminator at index 7.
    const std::size_t n = std::min(store.strModuleFileName.size(), nSize - 1);
    std::memcpy(pBuffer, store.strModuleFileName.data(), n);
    pBuffer[n] = '\0';
    return 0;
}

int SetExePath(const char* szDirectory)
{
    if (szDirectory == nullptr)
        return -1;
    PathStore& store = Store();
    std::lock_guard<std::mutex> guard(store.mtx);
    store.strExePath = szDirectory;
    // Derived under the same lock, so the map directory changes together with its parent.
    store.strMapPath = store.strExePath + "/" + "map";
    return 0;
}

int GetExePath(std::string& strPath)
{
    PathStore& store = Store();
    std::lock_guard<std::mutex> guard(store.mtx);
    strPath = store.strExePath;
    return 0;
}

int GetMapPath(std::string& strPath)
{
    PathStore& store = Store();
    std::lock_guard<std::mutex> guard(store.mtx);
    strPath = store.strMapPath;
    return 0;
}

bool IsFileExist(const std::string& strFileName)
{
    std::ifstream in(strFileName.c_str(), std::ios::in | std::ios::binary);
    return static_cast<bool>(in);
}

bool IsRegularFile(const std::string& strFileName)
{
    struct stat st;
    // The order matters: st holds valid data only once stat has succeeded.
    return stat(strFileName.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(strFileName.c_str(), R_OK) == 0;
}

int TransformSlash(char* szPath)
{
    if (szPath == nullptr)
        return -1;
    for (char* p = szPath; *p != '\0'; ++p)
    {
        if (*p == '\\')
            *p = '/';
    }
    return 0;
}
