#include "MapSync/MSReception.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include "Common/log/CMLog.h"
#include "MapSync/MSInterface.h"

namespace {

const char SQLITE_HEADER[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
const int RBU_DONE = 101;  // SQLITE_DONE

log4cplus::Logger Logger()
{
    return GetSubLogger("MapSync");
}

const char* KindWord(int iKind)
{
    switch (iKind)
    {
    case mau::TT_ROUTING:
        return "ROUTING";
    case mau::TT_LANDMARK:
        return "LANDMARK";
    case mau::TT_LANE:
        return "LANE";
    default:
        return "";
    }
}

bool IsBuildingBlockKind(int iKind)
{
    return iKind == mau::TT_ROUTING || iKind == mau::TT_LANDMARK || iKind == mau::TT_LANE;
}

// Creates the directory and its missing parents, owner-only. 0; -1 with
// errno when a part cannot be created or is no directory.
int MakeDirectories(const std::string& strPath)
{
    std::string strPart;
    size_t nPos = 0;
    while (nPos != std::string::npos)
    {
        nPos = strPath.find('/', nPos + 1);
        strPart = strPath.substr(0, nPos);
        if (strPart.empty())
            continue;
        struct stat st;
        if (stat(strPart.c_str(), &st) == 0)
        {
            if (!S_ISDIR(st.st_mode))
            {
                errno = ENOTDIR;
                return -1;
            }
            continue;
        }
        if (mkdir(strPart.c_str(), 0700) != 0 && errno != EEXIST)
            return -1;
    }
    return 0;
}

std::string Dirname(const std::string& strPath)
{
    const size_t nSlash = strPath.rfind('/');
    return nSlash == std::string::npos ? std::string() : strPath.substr(0, nSlash);
}

std::string Basename(const std::string& strPath)
{
    const size_t nSlash = strPath.rfind('/');
    return nSlash == std::string::npos ? strPath : strPath.substr(nSlash + 1);
}

// Deleter of an SQLite connection.
struct CloseDb
{
    void operator()(sqlite3* pDb) const { sqlite3_close_v2(pDb); }
};
using DbPtr = std::unique_ptr<sqlite3, CloseDb>;

// Runs a query and hands each row's text columns to onRow. SQLITE_OK or the
// error code, with the message in strError.
template <class OnRow>
int ForEachRow(sqlite3* pDb, const char* szSql, std::string& strError, OnRow onRow)
{
    sqlite3_stmt* pStmt = nullptr;
    int rc = sqlite3_prepare_v2(pDb, szSql, -1, &pStmt, nullptr);
    while (rc == SQLITE_OK)
    {
        const int step = sqlite3_step(pStmt);
        if (step == SQLITE_DONE)
            break;
        if (step != SQLITE_ROW)
        {
            rc = step;
            break;
        }
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(pStmt); ++i)
        {
            const unsigned char* p = sqlite3_column_text(pStmt, i);
            row.emplace_back(p == nullptr ? "" : reinterpret_cast<const char*>(p));
        }
        onRow(row);
    }
    if (rc != SQLITE_OK)
        strError = sqlite3_errmsg(pDb);
    sqlite3_finalize(pStmt);
    return rc;
}

}  // namespace

bool MS_IsValidPackedTileId(int iTileId)
{
    const uint32_t u = static_cast<uint32_t>(iTileId);
    if (u < (1u << 16))
        return false;
    int iHigh = 31;
    while ((u & (1u << iHigh)) == 0)
        --iHigh;
    const int iLevel = iHigh - 16;
    const uint32_t nBelowMarker = (1u << iHigh) - 1;
    const uint32_t nMorton = (2 * iLevel + 1 >= 32) ? 0xFFFFFFFFu : ((1u << (2 * iLevel + 1)) - 1);
    return (u & nBelowMarker & ~nMorton) == 0;
}

int MS_ReadTableNames(const std::string& strFile, std::set<std::string>& setTables, std::string& strError)
{
    setTables.clear();
    struct stat st;
    if (lstat(strFile.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    {
        strError = strFile + " is no regular file";
        return -1;
    }
    sqlite3* pRaw = nullptr;
    const int rcOpen = sqlite3_open_v2(strFile.c_str(), &pRaw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr);
    DbPtr db(pRaw);
    if (rcOpen != SQLITE_OK)
    {
        strError = strFile + ": " + (pRaw ? sqlite3_errmsg(pRaw) : "cannot be opened");
        return -1;
    }
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    std::string strSqlError;
    const int rc = ForEachRow(db.get(), "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
                              strSqlError, [&](const std::vector<std::string>& row) { setTables.insert(row[0]); });
    if (rc != SQLITE_OK)
    {
        strError = strFile + ": " + strSqlError;
        return -1;
    }
    return 0;
}

std::string MS_CheckUpdateDatabase(const std::string& strFileOrBytes, bool bInMemory,
                                   const std::set<std::string>& setTarget)
{
    sqlite3* pRaw = nullptr;
    int rc = SQLITE_OK;
    if (bInMemory)
    {
        if (strFileOrBytes.size() < sizeof(SQLITE_HEADER) ||
            std::memcmp(strFileOrBytes.data(), SQLITE_HEADER, sizeof(SQLITE_HEADER)) != 0)
            return "no SQLite database (header)";
        rc = sqlite3_open_v2(":memory:", &pRaw, SQLITE_OPEN_READWRITE, nullptr);
    }
    else
    {
        struct stat st;
        if (lstat(strFileOrBytes.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return "no regular file";
        rc = sqlite3_open_v2(strFileOrBytes.c_str(), &pRaw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr);
    }
    DbPtr db(pRaw);
    if (rc != SQLITE_OK)
        return std::string("cannot be opened: ") + (pRaw ? sqlite3_errmsg(pRaw) : "out of memory");
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    if (bInMemory)
    {
        const sqlite3_int64 nSize = static_cast<sqlite3_int64>(strFileOrBytes.size());
        unsigned char* pCopy = static_cast<unsigned char*>(sqlite3_malloc64(static_cast<sqlite3_uint64>(nSize)));
        if (pCopy == nullptr)
            return "out of memory";
        std::memcpy(pCopy, strFileOrBytes.data(), strFileOrBytes.size());
        rc = sqlite3_deserialize(db.get(), "main", pCopy, nSize, nSize,
                                 SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY);
        if (rc != SQLITE_OK)
            return std::string("cannot be read: ") + sqlite3_errmsg(db.get());
    }

    std::string strError;
    std::string strCheck;
    rc = ForEachRow(db.get(), "PRAGMA quick_check", strError,
                    [&](const std::vector<std::string>& row) { strCheck += row[0]; });
    if (rc != SQLITE_OK)
        return "no readable SQLite database: " + strError;
    if (strCheck != "ok")
        return "damaged SQLite database: " + strCheck.substr(0, 200);

    std::string strRefusal;
    std::set<std::string> setAllowed;
    std::vector<std::vector<std::string>> vecObjects;
    rc = ForEachRow(db.get(), "SELECT type, name, tbl_name FROM sqlite_schema ORDER BY type = 'index'", strError,
                    [&](const std::vector<std::string>& row) { vecObjects.push_back(row); });
    if (rc != SQLITE_OK)
        return "schema cannot be read: " + strError;
    for (const std::vector<std::string>& row : vecObjects)
    {
        const std::string& strType = row[0];
        const std::string& strName = row[1];
        if (strType == "table")
        {
            const bool bData = strName.compare(0, 5, "data_") == 0 && setTarget.count(strName.substr(5)) != 0;
            if (!bData && strName != "rbu_count")
                return "table \"" + strName + "\" updates no table of the building block";
            setAllowed.insert(strName);
        }
        else if (strType == "index" && strName.compare(0, 17, "sqlite_autoindex_") == 0 && setAllowed.count(row[2]))
            continue;
        else
            return "holds the " + strType + " \"" + strName + "\"";
    }
    return std::string();
}

MSReception::MSReception(const MSSettings& stSettings) : m_stSettings(stSettings)
{
}

int MSReception::PrepareDirectories() const
{
    int iResult = 0;
    for (const std::string& strDir : {m_stSettings.UpdateDirectory(), m_stSettings.StateDirectory()})
    {
        if (MakeDirectories(strDir) != 0)
        {
            LOG4CPLUS_ERROR_FMT(Logger(), "map sync: directory %s cannot be created: %s", strDir.c_str(),
                                std::strerror(errno));
            iResult = -1;
        }
    }
    return iResult;
}

std::string MSReception::TargetOf(int iKind) const
{
    if (!IsBuildingBlockKind(iKind))
        return std::string();
    return m_stSettings.ProductDirectory() + KindWord(iKind) + ".NDS";
}

std::string MSReception::ValidateMessage(const std::string& strPayload,
                                         mau::mau_nds_rbu_tile_record_list& stList) const
{
    stList.Clear();
    if (strPayload.size() > MAX_PAYLOAD_BYTES)
        return "payload of " + std::to_string(strPayload.size()) + " bytes is above the bound";
    // ParseFromString fails on a truncated or malformed payload and on a
    // missing required field (a kind number outside the enumeration leaves
    // tt unset, so it fails too).
    if (!stList.ParseFromString(strPayload))
    {
        stList.Clear();
        return "payload is no complete mau_nds_rbu_tile_record_list";
    }
    std::map<int, std::set<std::string>> mapTables;
    for (int i = 0; i < stList.lsttilerecord_size(); ++i)
    {
        const mau::mau_nds_rbu_tile_record& stRecord = stList.lsttilerecord(i);
        const std::string strRecord = "record " + std::to_string(i) + " (tile " + std::to_string(stRecord.tid()) +
                                      ", kind " + std::to_string(stRecord.tt()) + ")";
        if (!IsBuildingBlockKind(stRecord.tt()))
            return strRecord + ": kind names no building block";
        if (!MS_IsValidPackedTileId(stRecord.tid()))
            return strRecord + ": no valid packed tile id";
        if (!stRecord.has_blob() || stRecord.blob().empty())
            return strRecord + ": no update database";
        if (stRecord.blob().size() > MAX_BLOB_BYTES)
            return strRecord + ": update database of " + std::to_string(stRecord.blob().size()) +
                   " bytes is above the bound";
        if (stRecord.size() < 0 || static_cast<size_t>(stRecord.size()) != stRecord.blob().size())
            LOG4CPLUS_WARN_FMT(Logger(), "map update: %s states size %d for a blob of %zu bytes", strRecord.c_str(),
                               stRecord.size(), stRecord.blob().size());
        auto it = mapTables.find(stRecord.tt());
        if (it == mapTables.end())
        {
            std::string strError;
            std::set<std::string> setTables;
            if (MS_ReadTableNames(TargetOf(stRecord.tt()), setTables, strError) != 0)
                return strRecord + ": building block cannot be read: " + strError;
            it = mapTables.emplace(stRecord.tt(), setTables).first;
        }
        const std::string strWhy = MS_CheckUpdateDatabase(stRecord.blob(), true, it->second);
        if (!strWhy.empty())
            return strRecord + ": " + strWhy;
    }
    return std::string();
}

int MSReception::WriteRecord(const mau::mau_nds_rbu_tile_record& stRecord) const
{
    const int tid = stRecord.tid();
    const mau::TileType kind = stRecord.tt();
    const std::string strTileDir = m_stSettings.UpdateDirectory() + "/" + std::to_string(tid);
    struct stat st;
    if (lstat(strTileDir.c_str(), &st) != 0)
    {
        if (mkdir(strTileDir.c_str(), 0700) != 0)
        {
            LOG4CPLUS_ERROR_FMT(Logger(), "map update: tile directory %s cannot be created: %s", strTileDir.c_str(),
                                std::strerror(errno));
            return -1;
        }
    }
    else if (!S_ISDIR(st.st_mode))
    {
        LOG4CPLUS_ERROR_FMT(Logger(), "map update: %s is no directory", strTileDir.c_str());
        return -1;
    }
    std::string strName;
    make_rbu_file_name(tid, kind, strName);
    std::string strPath = strTileDir + "/" + strName + ".db";
    // A pending update of the same tile and kind is replaced; its state goes
    // with it.
    std::string strDigest;
    if (lstat(strPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && MS_UpdateDigest(strPath, strDigest) == 0)
    {
        std::string strState;
        make_state_file_name(tid, kind, strState);
        unlink((m_stSettings.StateDirectory() + strState + "." + strDigest + ".db").c_str());
    }
    return WriteBinaryFile(strPath, stRecord.blob());
}

int MSReception::ApplyPendingUpdates() const
{
    const std::string strUpdateDir = m_stSettings.UpdateDirectory();
    std::vector<std::string> vecFiles;
    recursion_scan_dir_file(strUpdateDir.c_str(), 1, vecFiles);
    fflush(stdout);
    int nApplied = 0;
    std::map<int, std::set<std::string>> mapTables;
    for (const std::string& strPath : vecFiles)
    {
        int tid = 0;
        mau::TileType kind = mau::TT_NONE;
        parse_rbu_file_name(strPath, tid, kind);
        fflush(stdout);
        const std::string strTarget = TargetOf(kind);
        if (strTarget.empty())
        {
            LOG4CPLUS_INFO_FMT(Logger(), "map update: %s is no update file; left alone", strPath.c_str());
            continue;
        }
        std::string strName;
        make_rbu_file_name(tid, kind, strName);
        struct stat st;
        if (Basename(strPath) != strName + ".db" || Dirname(strPath) != strUpdateDir + "/" + std::to_string(tid) ||
            lstat(strPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        {
            LOG4CPLUS_WARN_FMT(Logger(),
                               "map update: %s is no regular file named <tile>/diff_<KIND>_<tile>.db; not applied",
                               strPath.c_str());
            continue;
        }
        auto it = mapTables.find(kind);
        if (it == mapTables.end())
        {
            std::string strError;
            std::set<std::string> setTables;
            if (MS_ReadTableNames(strTarget, setTables, strError) != 0)
            {
                LOG4CPLUS_ERROR_FMT(Logger(), "map update: %s not applied: building block cannot be read: %s",
                                    strPath.c_str(), strError.c_str());
                continue;
            }
            it = mapTables.emplace(kind, setTables).first;
        }
        const std::string strWhy = MS_CheckUpdateDatabase(strPath, false, it->second);
        if (!strWhy.empty())
        {
            LOG4CPLUS_ERROR_FMT(Logger(), "map update: %s not applied: %s", strPath.c_str(), strWhy.c_str());
            continue;
        }
        std::string strDigest;
        if (MS_UpdateDigest(strPath, strDigest) != 0)
        {
            LOG4CPLUS_ERROR_FMT(Logger(), "map update: %s cannot be read; not applied", strPath.c_str());
            continue;
        }
        std::string strState;
        make_state_file_name(tid, kind, strState);
        strState = m_stSettings.StateDirectory() + strState + "." + strDigest + ".db";
        const int rc = MS_IncrementalUpdate(strTarget, strPath, strState);
        if (rc == RBU_DONE)
        {
            ++nApplied;
            unlink(strPath.c_str());
            unlink(strState.c_str());
            LOG4CPLUS_INFO_FMT(Logger(), "map update: %s applied to %s", strPath.c_str(), strTarget.c_str());
        }
        else
            LOG4CPLUS_ERROR_FMT(Logger(), "map update: %s not applied to %s (SQLite result %d); kept for the next scan",
                                strPath.c_str(), strTarget.c_str(), rc);
    }
    return nApplied;
}

void MSReception::HandleMessage(const std::string& strTopic, const std::string& strPayload)
{
    printf("\nMessage arrived\n");
    fflush(stdout);
    if (strTopic != m_stSettings.strHandledTopic)
        return;
    try
    {
        mau::mau_nds_rbu_tile_record_list stList;
        const std::string strWhy = ValidateMessage(strPayload, stList);
        if (!strWhy.empty())
        {
            LOG4CPLUS_ERROR_FMT(Logger(), "map update on %s refused, nothing written: %s", strTopic.c_str(),
                                strWhy.c_str());
            return;
        }
        for (int i = 0; i < stList.lsttilerecord_size(); ++i)
        {
            if (WriteRecord(stList.lsttilerecord(i)) != 0)
            {
                LOG4CPLUS_ERROR_FMT(Logger(), "map update on %s: record %d cannot be written; message skipped",
                                    strTopic.c_str(), i);
                return;
            }
        }
        LOG4CPLUS_INFO_FMT(Logger(), "map update on %s: %d record(s) written", strTopic.c_str(),
                           stList.lsttilerecord_size());
        ApplyPendingUpdates();
    }
    catch (const std::exception& e)
    {
        LOG4CPLUS_ERROR_FMT(Logger(), "map update on %s failed: %s", strTopic.c_str(), e.what());
    }
}

void recursion_scan_dir_file(const char* dir, int indent, std::vector<std::string>& files)
{
    DIR* pDir = dir == nullptr ? nullptr : opendir(dir);
    if (pDir == nullptr)
    {
        printf("can't open dir.\n");
        return;
    }
    while (const dirent* pEntry = readdir(pDir))
    {
        const std::string strName = pEntry->d_name;
        const std::string strPath = std::string(dir) + "/" + strName;
        struct stat st;
        if (lstat(strPath.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
        {
            if (strName == "." || strName == "..")
                continue;
            printf("%*s%s/\n", indent, "", strName.c_str());
            recursion_scan_dir_file(strPath.c_str(), indent + 4, files);
        }
        else
        {
            printf("%*s%s\n", indent, "", strName.c_str());
            files.push_back(strPath);
        }
    }
    closedir(pDir);
}

void scan_one_dir(const char* dir, std::vector<std::string>& files)
{
    if (dir == nullptr)
    {
        printf(" dir_name is null ! \n");
        return;
    }
    struct stat st;
    if (lstat(dir, &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    DIR* pDir = opendir(dir);
    if (pDir == nullptr)
        return;
    while (const dirent* pEntry = readdir(pDir))
    {
        const std::string strName = pEntry->d_name;
        if (strName == "." || strName == "..")
            continue;
        const std::string strPath = std::string(dir) + "/" + strName;
        printf("wholePath= %s\n", strPath.c_str());
        files.push_back(strPath);
    }
    closedir(pDir);
}

void split_string(const char* text, const char* delimiters, std::vector<std::string>& parts)
{
    if (text == nullptr)
        return;
    const std::string strText = text;
    const char* szDelims = delimiters == nullptr ? "" : delimiters;
    size_t nStart = strText.find_first_not_of(szDelims);
    while (nStart != std::string::npos)
    {
        const size_t nEnd = strText.find_first_of(szDelims, nStart);
        parts.push_back(strText.substr(nStart, nEnd == std::string::npos ? std::string::npos : nEnd - nStart));
        printf("sub = %s\n", parts.back().c_str());
        nStart = nEnd == std::string::npos ? nEnd : strText.find_first_not_of(szDelims, nEnd);
    }
}

void parse_rbu_file_name(const std::string& path, int& tid, mau::TileType& kind)
{
    std::string strBase = Basename(path);
    const size_t nDot = strBase.rfind('.');
    if (nDot != std::string::npos)
        strBase.erase(nDot);
    std::vector<std::string> vecParts;
    split_string(strBase.c_str(), "_", vecParts);
    kind = mau::TT_NONE;
    if (vecParts.size() != 3)
        return;
    tid = std::atoi(vecParts[2].c_str());
    if (vecParts[1] == "ROUTING")
        kind = mau::TT_ROUTING;
    else if (vecParts[1] == "LANDMARK")
        kind = mau::TT_LANDMARK;
    else if (vecParts[1] == "LANE")
        kind = mau::TT_LANE;
}

void make_rbu_file_name(const int& tid, const mau::TileType& kind, std::string& name)
{
    name = std::string("diff_") + KindWord(kind) + "_" + std::to_string(tid);
}

void make_state_file_name(const int& tid, const mau::TileType& kind, std::string& name)
{
    name = std::string("state_") + KindWord(kind) + "_" + std::to_string(tid);
}

int WriteBinaryFile(std::string& path, const std::string& data)
{
    const std::string strPart = path + ".part";
    unlink(strPart.c_str());
    const int fd = open(strPart.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool bOk = fd >= 0;
    int iError = bOk ? 0 : errno;
    size_t nDone = 0;
    while (bOk && nDone < data.size())
    {
        const ssize_t n = write(fd, data.data() + nDone, data.size() - nDone);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            iError = errno;
            bOk = false;
            break;
        }
        nDone += static_cast<size_t>(n);
    }
    if (bOk && fsync(fd) != 0)
    {
        iError = errno;
        bOk = false;
    }
    if (fd >= 0 && close(fd) != 0 && bOk)
    {
        iError = errno;
        bOk = false;
    }
    if (bOk && rename(strPart.c_str(), path.c_str()) != 0)
    {
        iError = errno;
        bOk = false;
    }
    if (bOk)
        return 0;
    if (fd >= 0)
        unlink(strPart.c_str());
    printf("%s, %s", path.c_str(), "not exit/n");
    fflush(stdout);
    LOG4CPLUS_ERROR_FMT(Logger(), "map update: %s cannot be written: %s", path.c_str(), std::strerror(iError));
    return -1;
}
