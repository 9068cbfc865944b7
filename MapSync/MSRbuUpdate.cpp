#include "MapSync/MSInterface.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include "MapSync/MSRbuApply.h"
#include "MapSync/MSTileContentCheck.h"
#include "MapSync/sqlite3rbu.h"

#include "Common/log/CMLog.h"

namespace {

// The callback pair is written at start-up and read on the MQTT client's
// thread; a small lock keeps the pair consistent.
std::mutex g_mtxCallback;
MS_MAP_AIR_UPDATE_CALLBACK g_pCallback = nullptr;
void* g_pCallbackContext = nullptr;

// One application at a time in the process: two RBU handles on one building
// block would write the same "-oal".
std::mutex g_mtxApply;
// The readers' hold-off; held through an application's last stage, so that
// a new registration waits for it. Taken after g_mtxApply, before the scene
// and data-manager mutexes that the hold-off takes.
std::mutex g_mtxHoldOff;
MS_READERS_HOLD_OFF g_pHoldOff = nullptr;
void* g_pHoldOffContext = nullptr;

// Called after every step of an application's last stage (tests stop their
// process there).
std::atomic<MS_LAST_STAGE_STEP_HOOK> g_pLastStageStepHook{nullptr};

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
int CheckFiles(const std::string& strTarget, const std::string& strRbu, const std::string& strState,
               std::string& strWhy)
{
    const int fd = OpenRegularFile(strRbu);
    if (fd < 0)
    {
        const bool bAbsent = errno == ENOENT;
        strWhy = bAbsent ? "update database does not exist" : "update database is not a readable regular file";
        LOG4CPLUS_ERROR_FMT(Logger(), "map update: update database %s %s; not applied", strRbu.c_str(),
                            bAbsent ? "does not exist" : "is not a readable regular file");
        return SQLITE_CANTOPEN;
    }
    char header[sizeof(SQLITE_HEADER)];
    const ssize_t n = ReadFully(fd, header, sizeof(header));
    close(fd);
    if (n != static_cast<ssize_t>(sizeof(header)) || std::memcmp(header, SQLITE_HEADER, sizeof(header)) != 0)
    {
        strWhy = "update file is not an SQLite database";
        LOG4CPLUS_ERROR_FMT(Logger(), "map update: update file %s is not an SQLite database (%s); not applied",
                            strRbu.c_str(), n == 0 ? "empty" : "no SQLite header");
        return SQLITE_NOTADB;
    }
    struct stat st;
    if (stat(strTarget.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    {
        strWhy = "target is not a regular file";
        LOG4CPLUS_ERROR_FMT(Logger(), "map update: target %s is not a regular file; %s not applied",
                            strTarget.c_str(), strRbu.c_str());
        return SQLITE_CANTOPEN;
    }
    if (stat(strState.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    {
        strWhy = "state is not a regular file";
        LOG4CPLUS_ERROR_FMT(Logger(), "map update: state %s is not a regular file; %s not applied",
                            strState.c_str(), strRbu.c_str());
        return SQLITE_CANTOPEN;
    }
    return SQLITE_OK;
}

bool Exists(const std::string& strPath)
{
    struct stat st;
    return lstat(strPath.c_str(), &st) == 0;
}

// What an application's last stage needs and gives back.
struct LastStage
{
    sqlite3rbu* pRbu = nullptr;
    std::string strTarget;
    int iResult = SQLITE_ERROR;
    std::string strError;
    bool bFailedInPlace = false;  // failed with the update in place as the "-wal"
};

// Moves the written update into place, writes it into the database and
// closes the handle (which removes the "-wal"). An update that fails while
// being written into the database is finished with a plain checkpoint: the
// "-wal" holds all of it, and no reader may find it there.
void RunLastStage(void* pContext)
{
    LastStage* pStage = static_cast<LastStage*>(pContext);
    int nStep = 0;
    while (sqlite3rbu_step(pStage->pRbu) == SQLITE_OK)
    {
        if (MS_LAST_STAGE_STEP_HOOK pHook = g_pLastStageStepHook.load())
            pHook(sqlite3rbu_state(pStage->pRbu), ++nStep);
    }
    char* szError = nullptr;
    pStage->iResult = sqlite3rbu_close(pStage->pRbu, &szError);
    pStage->pRbu = nullptr;
    pStage->strError = szError != nullptr ? szError : "";
    sqlite3_free(szError);
    if (pStage->iResult == SQLITE_DONE ||
        (!Exists(pStage->strTarget + "-wal") && !Exists(pStage->strTarget + "-shm")))
        return;
    pStage->bFailedInPlace = true;
    std::string strWhat;
    if (MS_RecoverBuildingBlock(pStage->strTarget, strWhat) == 0)
        LOG4CPLUS_WARN_FMT(Logger(), "map update: %s: writing the update into the database failed (%s); %s",
                           pStage->strTarget.c_str(), pStage->strError.c_str(), strWhat.c_str());
    else
        LOG4CPLUS_ERROR_FMT(Logger(), "map update: %s: writing the update into the database failed (%s): %s",
                            pStage->strTarget.c_str(), pStage->strError.c_str(), strWhat.c_str());
}

// Progress recorded in strState whose files beside the target are gone
// (another update started afresh, or the leftovers were put right) would
// resume over nothing and skip what was written there: it starts afresh.
// RBU records the move (stage 2) just before it renames the "-oal" to the
// "-wal" and nothing more until it closes, so a process that ended anywhere
// from the rename to the end of writing the "-wal" into the database leaves
// stage 2 with a "-wal": RBU goes on from there by itself (it takes up its
// checkpoint again when it reopens).
void DiscardOrphanedProgress(const std::string& strTarget, const std::string& strState)
{
    const int iStage = MS_ReadRbuStage(strState);
    if (iStage == 0)
        return;
    const bool bOal = Exists(strTarget + "-oal");
    const bool bWal = Exists(strTarget + "-wal");
    const bool bOrphaned = (iStage == 1 && !bOal) || (iStage == 2 && !bOal && !bWal) || (iStage == 4 && !bWal);
    if (!bOrphaned)
        return;
    LOG4CPLUS_WARN_FMT(Logger(), "map update: progress in %s has nothing left beside %s; started afresh",
                       strState.c_str(), strTarget.c_str());
    unlink(strState.c_str());
}

int ApplyRbu(int32_t nKind, const std::string& strTarget, const std::string& strRbu, const std::string& strState,
             std::string& strError)
{
    std::lock_guard<std::mutex> apply(g_mtxApply);
    strError.clear();
    int nRefused = CheckFiles(strTarget, strRbu, strState, strError);
    if (nRefused == SQLITE_OK)
    {
        // The tiles it writes are decoded before anything is opened for
        // writing: an update whose tiles the map reader cannot read is not
        // applied.
        nRefused = MS_CheckTileContentFile(strRbu, strTarget, strError);
        if (nRefused != SQLITE_OK)
            LOG4CPLUS_ERROR_FMT(Logger(), "map update: %s not applied to %s: %s", strRbu.c_str(), strTarget.c_str(),
                                strError.c_str());
    }
    if (nRefused != SQLITE_OK)
    {
        ReportResult(nKind, nRefused);
        return nRefused;
    }
    DiscardOrphanedProgress(strTarget, strState);
    LastStage stage;
    stage.strTarget = strTarget;
    stage.pRbu = sqlite3rbu_open(strTarget.c_str(), strRbu.c_str(), strState.c_str());
    if (stage.pRbu == nullptr)
    {
        strError = "out of memory";
        ReportResult(nKind, SQLITE_NOMEM);
        return SQLITE_NOMEM;
    }
    // The update is written into the "-oal" beside the readers.
    while (sqlite3rbu_state(stage.pRbu) == SQLITE_RBU_STATE_OAL && sqlite3rbu_step(stage.pRbu) == SQLITE_OK)
    {
    }
    const int iStage = sqlite3rbu_state(stage.pRbu);
    if (iStage == SQLITE_RBU_STATE_MOVE || iStage == SQLITE_RBU_STATE_CHECKPOINT)
    {
        std::lock_guard<std::mutex> hold(g_mtxHoldOff);
        if (g_pHoldOff != nullptr)
            g_pHoldOff(g_pHoldOffContext, &RunLastStage, &stage);
        if (stage.pRbu != nullptr)  // no hold-off registered, or one that did not run the work
            RunLastStage(&stage);
    }
    else
    {
        char* szError = nullptr;
        stage.iResult = sqlite3rbu_close(stage.pRbu, &szError);
        stage.strError = szError != nullptr ? szError : "";
        sqlite3_free(szError);
    }
    if (stage.iResult != SQLITE_DONE)
    {
        // Progress of a failed update is not continued: another update of
        // the same building block would start afresh over its "-oal".
        unlink(strState.c_str());
        if (!stage.bFailedInPlace)
            unlink((strTarget + "-oal").c_str());
        strError = stage.strError.empty() ? sqlite3_errstr(stage.iResult) : stage.strError;
    }
    ReportResult(nKind, stage.iResult);
    return stage.iResult;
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

int MS_RCF_ReadersHoldOff(MS_READERS_HOLD_OFF pHoldOff, void* pContext)
{
    std::lock_guard<std::mutex> lock(g_mtxHoldOff);
    g_pHoldOff = pHoldOff;
    g_pHoldOffContext = pContext;
    return 0;
}

int MS_PartialUpdate(const std::string& strTarget, const std::string& strRbu, const std::string& strState)
{
    std::string strError;
    return ApplyRbu(1, strTarget, strRbu, strState, strError);
}

int MS_IncrementalUpdate(const std::string& strTarget, const std::string& strRbu, const std::string& strState)
{
    std::string strError;
    return ApplyRbu(2, strTarget, strRbu, strState, strError);
}

void MS_SetLastStageStepHook(MS_LAST_STAGE_STEP_HOOK pHook)
{
    g_pLastStageStepHook.store(pHook);
}

int MS_ApplyRbuUpdate(int32_t nKind, const std::string& strTarget, const std::string& strRbu,
                      const std::string& strState, std::string& strError)
{
    return ApplyRbu(nKind, strTarget, strRbu, strState, strError);
}

bool MS_IsLastingRbuFailure(int iResult, const std::string& strError)
{
    if (iResult == SQLITE_CONSTRAINT || iResult == SQLITE_MISMATCH)
        return true;
    if (iResult != SQLITE_ERROR)
        return false;
    // SQLITE_ERROR also names a building block left in WAL mode ("cannot
    // update wal mode database"), which start-up puts right: only the texts
    // of an update that does not fit the building block count.
    static const char* const kMisfits[] = {
        "no such table", "no such column", "has no column named", "column missing from",
        "invalid rbu_control value", "datatype mismatch", "table rbu_", "may not be",
    };
    for (const char* szMisfit : kMisfits)
    {
        if (strError.find(szMisfit) != std::string::npos)
            return true;
    }
    return false;
}

int MS_ReadRbuStage(const std::string& strState)
{
    struct stat st;
    if (lstat(strState.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    sqlite3* pDb = nullptr;
    int iStage = 0;
    if (sqlite3_open_v2(strState.c_str(), &pDb, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr) == SQLITE_OK)
    {
        sqlite3_stmt* pStmt = nullptr;
        if (sqlite3_prepare_v2(pDb, "SELECT v FROM rbu_state WHERE k = 1", -1, &pStmt, nullptr) == SQLITE_OK &&
            sqlite3_step(pStmt) == SQLITE_ROW)
            iStage = sqlite3_column_int(pStmt, 0);
        sqlite3_finalize(pStmt);
    }
    sqlite3_close_v2(pDb);
    return iStage;
}

int MS_RecoverBuildingBlock(const std::string& strTarget, std::string& strWhat)
{
    strWhat.clear();
    const std::string strWal = strTarget + "-wal";
    const std::string strShm = strTarget + "-shm";
    const std::string strOal = strTarget + "-oal";
    const bool bWal = Exists(strWal);
    const bool bShm = Exists(strShm);
    const bool bOal = Exists(strOal);
    if (!bWal && !bShm && !bOal)
        return 0;
    struct stat st;
    if (lstat(strTarget.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    {
        strWhat = "no regular file; its leftovers stay";
        return -1;
    }
    if (bWal || bShm)
    {
        // Opening the database finds the "-wal"; leaving WAL mode writes it
        // into the database and removes it (SQLite's own recovery).
        sqlite3* pDb = nullptr;
        int rc = sqlite3_open_v2(strTarget.c_str(), &pDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
        std::string strMode;
        if (rc == SQLITE_OK)
        {
            sqlite3_stmt* pStmt = nullptr;
            rc = sqlite3_prepare_v2(pDb, "PRAGMA journal_mode = DELETE", -1, &pStmt, nullptr);
            if (rc == SQLITE_OK && sqlite3_step(pStmt) == SQLITE_ROW)
            {
                const unsigned char* szMode = sqlite3_column_text(pStmt, 0);
                strMode = szMode != nullptr ? reinterpret_cast<const char*>(szMode) : "";
            }
            sqlite3_finalize(pStmt);
        }
        const std::string strFailure = pDb != nullptr ? sqlite3_errmsg(pDb) : "out of memory";
        sqlite3_close_v2(pDb);
        if (strMode != "delete" || Exists(strWal))
        {
            strWhat = "its -wal cannot be written into it: " + strFailure;
            return -1;
        }
        if (Exists(strShm))
            unlink(strShm.c_str());
        strWhat = bWal ? "a leftover -wal written into the database" : "a leftover -shm removed";
    }
    if (bOal)
    {
        unlink(strOal.c_str());
        strWhat += std::string(strWhat.empty() ? "" : ", ") + "a leftover -oal removed";
    }
    return 0;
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
