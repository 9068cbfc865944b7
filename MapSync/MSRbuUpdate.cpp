#include "MapSync/MSInterface.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include "MapSync/sqlite3rbu.h"

#include "Common/log/CMLog.h"

namespace {

// The callback pair is written at start-up and read on the MQTT client's
// thread; a small lock keeps the pair consistent.
std::mutex g_mtxCallback;
MS_MAP_AIR_UPDATE_CALLBACK g_pCallback = nullptr;
void* g_pCallbackContext = nullptr;

// The first 16 bytes of every SQLite database file.
const char SQLITE_HEADER[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};

log4cplus::Logger Logger()
{
    return GetSubLogger("MapSync");
}

void ReportResult(int32_t nKind, int nResult)
{
    MS_MAP_AIR_UPDATE_CALLBACK pCallback = nullptr;
    void* pContext = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mtxCallback);
        pCallback = g_pCallback;
        pContext = g_pCallbackContext;
    }
    if (pCallback == nullptr)
        return;
    CBP_MAP_AIR_UPDATE stResult;
    stResult.nUpdateKind = nKind;
    stResult.nStage = 3;
    stResult.nNotCompleted = (nResult == SQLITE_DONE) ? 0 : 1;
    pCallback(pContext, stResult);
}

// A descriptor opened for reading only when the path names a regular file
// (O_NONBLOCK: a FIFO swapped in after the check still cannot block the
// open); -1 otherwise, with errno set (ENOENT when absent).
int OpenRegularFile(const std::string& strPath)
{
    struct stat st;
    if (stat(strPath.c_str(), &st) != 0)
        return -1;
    if (!S_ISREG(st.st_mode))
    {
        errno = EINVAL;
        return -1;
    }
    const int fd = open(strPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// Reads up to nSize bytes from the start of the descriptor; bytes read, or
// -1 on error.
ssize_t ReadFully(int fd, char* pBuffer, size_t nSize)
{
    size_t nDone = 0;
    while (nDone < nSize)
    {
        const ssize_t n = read(fd, pBuffer + nDone, nSize - nDone);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        nDone += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(nDone);
}

// Why the update database strRbu cannot be applied to strTarget with the
// state strState; SQLITE_OK when it can. SQLite opens whatever it is given:
// a FIFO or device would block the open (and with it the caller, which may
// hold the data manager's lock), and a missing, empty or foreign file would
// pass for an empty update and be reported as applied.
int CheckFiles(const std::string& strTarget, const std::string& strRbu, const std::string& strState)
{
    const int fd = OpenRegularFile(strRbu);
    if (fd < 0)
    {
        const bool bAbsent = errno == ENOENT;
        LOG4CPLUS_ERROR_FMT(Logger(), "map update: update database %s %s; not applied", strRbu.c_str(),
                            bAbsent ? "does not exist" : "is not a readable regular file");
        return SQLITE_CANTOPEN;
    }
    char header[sizeof(SQLITE_HEADER)];
    const ssize_t n = ReadFully(fd, header, sizeof(header));
    close(fd);
    if (n != static_cast<ssize_t>(sizeof(header)) || std::memcmp(header, SQLITE_HEADER, sizeof(header)) != 0)
    {
        LOG4CPLUS_ERROR_FMT(Logger(), "map update: update file %s is not an SQLite database (%s); not applied",
                            strRbu.c_str(), n == 0 ? "empty" : "no SQLite header");
        return SQLITE_NOTADB;
    }
    struct stat st;
    if (stat(strTarget.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    {
        LOG4CPLUS_ERROR_FMT(Logger(), "map update: target %s is not a regular file; %s not applied",
                            strTarget.c_str(), strRbu.c_str());
        return SQLITE_CANTOPEN;
    }
    if (stat(strState.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    {
        LOG4CPLUS_ERROR_FMT(Logger(), "map update: state %s is not a regular file; %s not applied",
                            strState.c_str(), strRbu.c_str());
        return SQLITE_CANTOPEN;
    }
    return SQLITE_OK;
}

int ApplyRbu(int32_t nKind, const std::string& strTarget, const std::string& strRbu, const std::string& strState)
{
    const int nRefused = CheckFiles(strTarget, strRbu, strState);
    if (nRefused != SQLITE_OK)
    {
        ReportResult(nKind, nRefused);
        return nRefused;
    }
    int nResult = SQLITE_NOMEM;
    sqlite3rbu* pRbu = sqlite3rbu_open(strTarget.c_str(), strRbu.c_str(), strState.c_str());
    if (pRbu != nullptr)
    {
        while (sqlite3rbu_step(pRbu) == SQLITE_OK)
        {
        }
        char* szError = nullptr;
        nResult = sqlite3rbu_close(pRbu, &szError);
        sqlite3_free(szError);
    }
    ReportResult(nKind, nResult);
    return nResult;
}

}  // namespace

int MS_RCF_MapAirUpdate(MS_MAP_AIR_UPDATE_CALLBACK pCallback, void* pContext)
{
    std::lock_guard<std::mutex> lock(g_mtxCallback);
    g_pCallback = pCallback;
    g_pCallbackContext = pContext;
    return 0;
}

int MS_Download(const RBU_DOWNLOAD_INFO&)
{
    return 0;
}

int MS_FullUpdate(const std::string&, const std::string&)
{
    return 0;
}

int MS_PartialUpdate(const std::string& strTarget, const std::string& strRbu, const std::string& strState)
{
    return ApplyRbu(1, strTarget, strRbu, strState);
}

int MS_IncrementalUpdate(const std::string& strTarget, const std::string& strRbu, const std::string& strState)
{
    return ApplyRbu(2, strTarget, strRbu, strState);
}

int MS_UpdateDigest(const std::string& strPath, std::string& strDigest)
{
    strDigest.clear();
    const int fd = OpenRegularFile(strPath);
    if (fd < 0)
        return -1;
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    bool bOk = ctx != nullptr && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1;
    char buffer[1 << 16];
    while (bOk)
    {
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            bOk = n == 0;
            break;
        }
        bOk = EVP_DigestUpdate(ctx.get(), buffer, static_cast<size_t>(n)) == 1;
    }
    close(fd);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int nLength = 0;
    if (!bOk || EVP_DigestFinal_ex(ctx.get(), digest, &nLength) != 1)
        return -1;
    static const char HEX[] = "0123456789abcdef";
    for (unsigned int i = 0; i < nLength; ++i)
    {
        strDigest += HEX[digest[i] >> 4];
        strDigest += HEX[digest[i] & 0x0F];
    }
    return 0;
}
