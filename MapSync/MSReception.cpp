/*
 * Takes a map-update message from payload bytes to tiles applied in the building blocks.
 * HandleMessage has ValidateMessage check every record before WriteRecord stores any blob as a
 * file per tile and kind; ApplyAll then scans the whole update directory, so files left waiting by
 * earlier messages get another attempt. ApplyUpdateFile decides the fate of one file: applied and
 * deleted, kept for later, refused in place, or handed to MoveAside. RecoverAtStartUp runs the
 * same step for updates with recorded progress before it clears what is left beside the building
 * blocks. State files and attempt counts carry the SHA-256 digest of the update, which ties
 * progress to exact bytes rather than to a file name.
 */
#include "MapSync/MSReception.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <sqlite3.h>

#include "Common/log/CMLog.h"
#include "MapSync/MSInterface.h"
#include "MapSync/MSLog.h"
#include "MapSync/MSRbuApply.h"
#include "MapSync/MSTileContentCheck.h"

namespace {

// The closing NUL is part of the sixteen bytes, so the array is compared with memcmp over its full
// size and not as a string.
const char SQLITE_HEADER[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
// MS_ApplyRbuUpdate returns this value, not SQLITE_OK, when an update has been applied completely.
const int RBU_DONE = 101;  // SQLITE_DONE

log4cplus::Logger Logger()
{
    return GetSubLogger("MapSync");
}

// The word stands in update names, state names and building-block names alike, and
// parse_rbu_file_name compares against the same spellings; a changed word has to change there too,
// or files already written are no longer recognised.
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

// Has to list the same kinds as KindWord: a kind accepted here without a word there would make
// TargetOf return a path ending in a bare ".NDS".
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
        // Searching from nPos + 1 steps over a leading slash: "/a/b" gives "/a" and then, with no
        // further slash found, the whole "/a/b". An empty path creates nothing and counts as
        // success.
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
        // EEXIST is accepted because the name can appear between the stat and the mkdir, for
        // instance when another process creates the same tree.
        if (mkdir(strPart.c_str(), 0700) != 0 && errno != EEXIST)
            return -1;
    }
    return 0;
}

std::string Dirname(const std::string& strPath)
{
    // The slash itself is dropped, so the result is empty both for a bare name and for an entry of
    // the root such as "/x".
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
    // rc stays SQLITE_OK while rows arrive and when the statement runs out of them; a failing step
    // stores its own code and ends the loop. Rows handed over before such a failure have already
    // reached onRow.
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
            // SQLite's text pointer lasts only until the next step or finalize, so each column is
            // copied. An SQL NULL becomes an empty string and cannot be told from empty text.
            const unsigned char* p = sqlite3_column_text(pStmt, i);
            row.emplace_back(p == nullptr ? "" : reinterpret_cast<const char*>(p));
        }
        onRow(row);
    }
    // Read before the statement is finalized, while the connection still describes this failure.
    // On success strError keeps whatever the caller had in it.
    if (rc != SQLITE_OK)
        strError = sqlite3_errmsg(pDb);
    sqlite3_finalize(pStmt);
    return rc;
}

// True for an update file as the reception writes it: a regular file
// <update dir>/<tile>/diff_<KIND>_<tile>.db.
bool IsUpdateFileName(const std::string& strPath, const std::string& strUpdateDir, int tid, mau::TileType kind)
{
    // The name is rebuilt from the parsed number and compared whole, which catches what atoi lets
    // through: "diff_LANE_12abc.db" parses as tile 12, but the rebuilt "diff_LANE_12.db" differs.
    // Leading zeros fail the same way, and lstat makes a symbolic link fail.
    std::string strName = std::string("diff_") + KindWord(kind) + "_" + std::to_string(tid) + ".db";
    struct stat st;
    return Basename(strPath) == strName && Dirname(strPath) == strUpdateDir + "/" + std::to_string(tid) &&
           lstat(strPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "file:" URI of a database path opened immutable: every byte other than
// letters, digits and "/-._~" percent-encoded, so that no "?" or "#" of the
// path is read as a parameter.
std::string ImmutableUri(const std::string& strPath)
{
    static const char HEX[] = "0123456789ABCDEF";
    std::string strUri = "file:";
    for (unsigned char c : strPath)
    {
        // The test for 0 is needed because strchr also finds the terminating NUL of its string and
        // would let a zero byte through unencoded.
        if (c != 0 && (std::isalnum(c) || std::strchr("/-._~", c) != nullptr))
            strUri += static_cast<char>(c);
        else
        {
            // Two hexadecimal digits, high half first: "?" is 0x3F and becomes "%3F". The loop
            // variable is unsigned, so bytes above 0x7F index the table correctly.
            strUri += '%';
            strUri += HEX[c >> 4];
            strUri += HEX[c & 0x0F];
        }
    }
    return strUri + "?immutable=1";
}

const char* const INCOMPLETE = "payload is no complete mau_nds_rbu_tile_record_list";

// A record of a payload read where it lies: the blob points into the
// payload.
struct RecordView
{
    int32_t tid = 0;
    int tt = mau::TT_NONE;
    int32_t size = 0;
    const char* pBlob = nullptr;
    size_t nBlob = 0;
    // Presence is kept apart from the values because 0 can be sent explicitly; a field left at its
    // default would otherwise look like one that arrived.
    bool bTid = false;
    bool bTt = false;
    bool bSize = false;
    bool bBlob = false;
};

// Protobuf's wire format read in place, as the generated parser of a proto2
// message takes it: fields it does not know (groups too), and known fields
// with another wire type, are skipped; a malformed or truncated field fails.
class WireReader
{
public:
    WireReader(const char* pData, size_t nData)
        : m_p(reinterpret_cast<const unsigned char*>(pData)), m_end(m_p + nData)
    {
    }
    bool AtEnd() const { return m_p == m_end; }
    // Each byte carries seven bits, lowest group first, and its top bit says that more follow: AC
    // 02 is 0x2C + (2 << 7) = 300. It fails when the data ends early or the tenth byte still
    // announces another; ten bytes also keep the shift at 63 or below.
    bool Varint(uint64_t& nValue)
    {
        nValue = 0;
        for (int i = 0; i < 10 && m_p != m_end; ++i)
        {
            const unsigned char c = *m_p++;
            nValue |= static_cast<uint64_t>(c & 0x7F) << (7 * i);
            if ((c & 0x80) == 0)
                return true;
        }
        return false;
    }
    // The low three bits are the wire type and the rest is the field number: 0x22 is 34, so field
    // 34 >> 3 = 4 with wire type 34 & 7 = 2. Field number 0 and tags beyond 32 bits are malformed.
    bool Tag(uint32_t& nField, int& iWire)
    {
        uint64_t nTag = 0;
        if (!Varint(nTag) || nTag > 0xFFFFFFFFu)
            return false;
        nField = static_cast<uint32_t>(nTag >> 3);
        iWire = static_cast<int>(nTag & 7);
        return nField != 0;
    }
    bool Bytes(const char*& pBytes, size_t& nBytes)
    {
        uint64_t nLength = 0;
        // The length is compared in 64 bits with what remains before the pointer moves, so an
        // oversized length can neither wrap around nor carry m_p past m_end.
        if (!Varint(nLength) || nLength > static_cast<uint64_t>(m_end - m_p))
            return false;
        // Points into the data given to the constructor; nothing is copied, so that data must
        // outlive every use of the result.
        pBytes = reinterpret_cast<const char*>(m_p);
        nBytes = static_cast<size_t>(nLength);
        m_p += nLength;
        return true;
    }
    // Skips the value of a field of that number and wire type.
    bool Skip(uint32_t nField, int iWire, int iDepth = 0)
    {
        uint64_t nValue = 0;
        const char* pBytes = nullptr;
        size_t nBytes = 0;
        switch (iWire)
        {
        case 0:
            return Varint(nValue);
        case 1:
            return Fixed(8);
        case 2:
            return Bytes(pBytes, nBytes);
        case 3:
            // A group runs to the end-group tag of its own number.
            while (iDepth < 100)
            {
                uint32_t nInner = 0;
                int iInner = 0;
                if (!Tag(nInner, iInner))
                    return false;
                // The end tag has to carry the number of the group being skipped; one with another
                // number makes the whole field malformed.
                if (iInner == 4)
                    return nInner == nField;
                if (!Skip(nInner, iInner, iDepth + 1))
                    return false;
            }
            // Reached when 100 groups already enclose this one. iDepth does not change inside the
            // loop, so the condition is really a limit on recursion, which the payload would
            // otherwise control.
            return false;
        case 5:
            return Fixed(4);
        // Wire types 6 and 7 do not exist, and a 4 arriving here is an end-group tag without an
        // open group.
        default:
            return false;
        }
    }

private:
    bool Fixed(size_t nBytes)
    {
        if (static_cast<size_t>(m_end - m_p) < nBytes)
            return false;
        m_p += nBytes;
        return true;
    }

    // Must stay declared before m_end: the constructor computes m_end from m_p, and members are
    // initialised in declaration order.
    const unsigned char* m_p;
    const unsigned char* m_end;
};

// One mau_nds_rbu_tile_record; false when it is malformed or lacks a
// required field (tid, tt, size). A kind number outside the enumeration
// leaves tt unset, as the generated parser does.
bool ReadRecord(const char* pData, size_t nData, RecordView& stRecord)
{
    WireReader reader(pData, nData);
    while (!reader.AtEnd())
    {
        uint32_t nField = 0;
        int iWire = 0;
        if (!reader.Tag(nField, iWire))
            return false;
        uint64_t nValue = 0;
        // Only a varint is taken for fields 1 to 3; the same number with another wire type falls
        // through to Skip. A field that occurs twice keeps its last value.
        if (nField >= 1 && nField <= 3 && iWire == 0)
        {
            if (!reader.Varint(nValue))
                return false;
            // A negative int32 travels sign-extended to 64 bits in ten bytes. Keeping the low 32
            // bits restores it: 0xFFFFFFFFFFFFFFFF becomes 0xFFFFFFFF, which is -1.
            const int32_t iValue = static_cast<int32_t>(static_cast<uint32_t>(nValue));
            if (nField == 1)
            {
                stRecord.tid = iValue;
                stRecord.bTid = true;
            }
            else if (nField == 2 && mau::TileType_IsValid(iValue))
            {
                stRecord.tt = iValue;
                stRecord.bTt = true;
            }
            else if (nField == 3)
            {
                stRecord.size = iValue;
                stRecord.bSize = true;
            }
        }
        else if (nField == 4 && iWire == 2)
        {
            if (!reader.Bytes(stRecord.pBlob, stRecord.nBlob))
                return false;
            stRecord.bBlob = true;
        }
        else if (!reader.Skip(nField, iWire))
            return false;
    }
    // The blob is not required here, so bBlob is left out of the test; ValidateMessage refuses a
    // record without one and can then name the record in its reason.
    return stRecord.bTid && stRecord.bTt && stRecord.bSize;
}

// Reads a mau_nds_rbu_tile_record_list in place and hands each record, in
// order, to onRecord(index, record), which returns why the message cannot
// be taken (empty: go on). Returns the first such reason, INCOMPLETE when the
// payload does not parse whole or lacks a required field (count, or one of
// a record's), else empty.
template <class OnRecord>
std::string ReadRecords(const std::string& strPayload, OnRecord onRecord)
{
    WireReader reader(strPayload.data(), strPayload.size());
    bool bCount = false;
    int iIndex = 0;
    while (!reader.AtEnd())
    {
        uint32_t nField = 0;
        int iWire = 0;
        if (!reader.Tag(nField, iWire))
            return INCOMPLETE;
        if (nField == 1 && iWire == 0)
        {
            uint64_t nCount = 0;
            if (!reader.Varint(nCount))
                return INCOMPLETE;
            // Only the presence of the count matters; its value is not compared with the number of
            // records that follow.
            bCount = true;
        }
        else if (nField == 2 && iWire == 2)
        {
            const char* pRecord = nullptr;
            size_t nRecord = 0;
            RecordView stRecord;
            if (!reader.Bytes(pRecord, nRecord) || !ReadRecord(pRecord, nRecord, stRecord))
                return INCOMPLETE;
            // Records are handed over as they are met, so those ahead of a malformed part have
            // already been processed when INCOMPLETE is returned. A callback with lasting effects
            // therefore needs an earlier pass over the same payload that came back empty.
            const std::string strWhy = onRecord(iIndex++, stRecord);
            if (!strWhy.empty())
                return strWhy;
        }
        else if (!reader.Skip(nField, iWire))
            return INCOMPLETE;
    }
    return bCount ? std::string() : INCOMPLETE;
}

}  // namespace

bool MS_IsValidPackedTileId(int iTileId)
{
    // The highest set bit marks the level, at position 16 + level, and below it only the low 2 *
    // level + 1 bits may be set. For level 1 the marker is 0x20000 and the mask 7: 0x20005 is
    // valid, while 0x20008 has bit 3 set and is not. Working unsigned makes a negative id one with
    // its marker at bit 31, level 15.
    const uint32_t u = static_cast<uint32_t>(iTileId);
    if (u < (1u << 16))
        return false;
    int iHigh = 31;
    // Ends at bit 16 at the latest, because smaller values have been turned away above.
    while ((u & (1u << iHigh)) == 0)
        --iHigh;
    const int iLevel = iHigh - 16;
    const uint32_t nBelowMarker = (1u << iHigh) - 1;
    // The guard keeps the shift below the 32 bits of the type. Level 15 needs 31 bits, which fill
    // everything under its marker, so each id of that level passes.
    const uint32_t nMorton = (2 * iLevel + 1 >= 32) ? 0xFFFFFFFFu : ((1u << (2 * iLevel + 1)) - 1);
    return (u & nBelowMarker & ~nMorton) == 0;
}

int MS_ReadTableNames(const std::string& strFile, std::set<std::string>& setTables, std::string& strError)
{
    // Emptied before anything can fail, so a caller never sees names from an earlier call beside
    // an error.
    setTables.clear();
    struct stat st;
    if (lstat(strFile.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    {
        strError = strFile + " is no regular file";
        return -1;
    }
    // Opened immutable: the tables are read from the database file alone,
    // never from a "-wal" beside it, and no "-wal" or "-shm" is opened,
    // made or written into the database (an interrupted update may be
    // continuing from its "-wal").
    sqlite3* pRaw = nullptr;
    const int rcOpen = sqlite3_open_v2(ImmutableUri(strFile).c_str(), &pRaw,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW, nullptr);
    // Takes the handle before the result is tested: a failed open usually still yields a
    // connection, which carries the error text and has to be closed.
    DbPtr db(pRaw);
    if (rcOpen != SQLITE_OK)
    {
        strError = strFile + ": " + (pRaw ? sqlite3_errmsg(pRaw) : "cannot be opened");
        return -1;
    }
    // Set before the first query, so that the file's own schema is read with writes to internal
    // tables barred and with schema expressions kept from calling functions that are not marked
    // harmless.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    std::string strSqlError;
    // In LIKE a plain "_" matches any character. The escape makes it literal, so that only names
    // starting with "sqlite_" are left out and a table called, say, "sqliteX" would remain.
    const int rc = ForEachRow(db.get(), "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
                              strSqlError, [&](const std::vector<std::string>& row) { setTables.insert(row[0]); });
    if (rc != SQLITE_OK)
    {
        strError = strFile + ": " + strSqlError;
        return -1;
    }
    return 0;
}

namespace {

// The checks of an update database opened read-only (see
// MS_CheckUpdateDatabase), and of its tiles when a building block strTarget
// is given (see MS_CheckUpdateBytes).
std::string CheckOpenUpdateDatabase(sqlite3* pDb, const std::set<std::string>& setTarget,
                                    const std::string& strTarget)
{
    sqlite3_db_config(pDb, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(pDb, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    std::string strError;
    std::string strCheck;
    // quick_check yields the single row "ok" for a sound file and one row per problem otherwise.
    // The rows are joined, so any problem makes the text differ from "ok".
    int rc = ForEachRow(pDb, "PRAGMA quick_check", strError,
                    [&](const std::vector<std::string>& row) { strCheck += row[0]; });
    if (rc != SQLITE_OK)
        return "no readable SQLite database: " + strError;
    // Cut to 200 characters because a badly damaged file can produce a long list of problems.
    if (strCheck != "ok")
        return "damaged SQLite database: " + strCheck.substr(0, 200);

    std::set<std::string> setAllowed;
    std::vector<std::vector<std::string>> vecObjects;
    // The comparison is 0 for tables and 1 for indexes, which sorts the indexes last. setAllowed
    // is then complete before the first index looks up its table in it.
    rc = ForEachRow(pDb, "SELECT type, name, tbl_name FROM sqlite_schema ORDER BY type = 'index'", strError,
                    [&](const std::vector<std::string>& row) { vecObjects.push_back(row); });
    if (rc != SQLITE_OK)
        return "schema cannot be read: " + strError;
    for (const std::vector<std::string>& row : vecObjects)
    {
        const std::string& strType = row[0];
        const std::string& strName = row[1];
        if (strType == "table")
        {
            // An update table is named after the table it changes: "data_x" passes only when the
            // building block has a table "x". "rbu_count" is the one other name accepted, being
            // RBU's optional table of row counts.
            const bool bData = strName.compare(0, 5, "data_") == 0 && setTarget.count(strName.substr(5)) != 0;
            if (!bData && strName != "rbu_count")
                return "table \"" + strName + "\" updates no table of the building block";
            // Remembered for the index branch: an automatic index comes from a key or unique
            // constraint of its table and is accepted with it. Views, triggers and indexes created
            // by hand end the check with a reason.
            setAllowed.insert(strName);
        }
        else if (strType == "index" && strName.compare(0, 17, "sqlite_autoindex_") == 0 && setAllowed.count(row[2]))
            continue;
        else
            return "holds the " + strType + " \"" + strName + "\"";
    }
    // Tiles are decoded only when a building block is named. Without one the check covers
    // integrity and schema, and the decoding is left to MS_ApplyRbuUpdate.
    if (!strTarget.empty() && MS_CheckTileContent(pDb, strTarget, strError) != SQLITE_OK)
        return strError;
    return std::string();
}

}  // namespace

std::string MS_CheckUpdateDatabase(const std::string& strFileOrBytes, bool bInMemory,
                                   const std::set<std::string>& setTarget)
{
    if (bInMemory)
        return MS_CheckUpdateBytes(strFileOrBytes.data(), strFileOrBytes.size(), setTarget);
    struct stat st;
    // Tested before SQLite opens the path, since opening a FIFO or device could block. lstat
    // refuses a symbolic link as well.
    if (lstat(strFileOrBytes.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return "no regular file";
    sqlite3* pRaw = nullptr;
    const int rc =
        sqlite3_open_v2(strFileOrBytes.c_str(), &pRaw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr);
    DbPtr db(pRaw);
    if (rc != SQLITE_OK)
        return std::string("cannot be opened: ") + (pRaw ? sqlite3_errmsg(pRaw) : "out of memory");
    // The empty target leaves the tile contents out of this check.
    return CheckOpenUpdateDatabase(db.get(), setTarget, std::string());
}

std::string MS_CheckUpdateBytes(const char* pBytes, size_t nBytes, const std::set<std::string>& setTarget,
                                const std::string& strTarget)
{
    // The size is tested first so that memcmp does not read past the end of a short blob.
    if (nBytes < sizeof(SQLITE_HEADER) || std::memcmp(pBytes, SQLITE_HEADER, sizeof(SQLITE_HEADER)) != 0)
        return "no SQLite database (header)";
    sqlite3* pRaw = nullptr;
    const int rc = sqlite3_open_v2(":memory:", &pRaw, SQLITE_OPEN_READWRITE, nullptr);
    DbPtr db(pRaw);
    if (rc != SQLITE_OK)
        return std::string("cannot be opened: ") + (pRaw ? sqlite3_errmsg(pRaw) : "out of memory");
    // Read-only, the bytes are read where they lie and never written (nor
    // freed: the caller keeps them until the connection is closed).
    const sqlite3_int64 nSize = static_cast<sqlite3_int64>(nBytes);
    // Buffer size and database size are the same number because the bytes have no spare room to
    // grow into. The content replaces the empty "main" database just opened.
    if (sqlite3_deserialize(db.get(), "main", reinterpret_cast<unsigned char*>(const_cast<char*>(pBytes)), nSize,
                            nSize, SQLITE_DESERIALIZE_READONLY) != SQLITE_OK)
        return std::string("cannot be read: ") + sqlite3_errmsg(db.get());
    return CheckOpenUpdateDatabase(db.get(), setTarget, strTarget);
}

MSReception::MSReception(const MSSettings& stSettings) : m_stSettings(stSettings)
{
}

int MSReception::PrepareDirectories() const
{
    // A failure is remembered but does not end the loop, so both directories are tried and each
    // failure gets its own log line. The folder for failed updates is not made here; MoveAside
    // creates it when needed.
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
    // ApplyAll relies on this empty result to recognise files that belong to no building block.
    if (!IsBuildingBlockKind(iKind))
        return std::string();
    // Joined without a slash, so ProductDirectory() has to bring its own trailing separator.
    return m_stSettings.ProductDirectory() + KindWord(iKind) + ".NDS";
}

std::string MSReception::FailedDirectory() const
{
    return m_stSettings.strRootDirectory + "/mau/failed";
}

std::string MSReception::ValidateMessage(const std::string& strPayload) const
{
    // Tested before any parsing, so an oversized payload costs nothing beyond its receipt.
    if (strPayload.size() > m_stSettings.nMaxMessageBytes)
        return "payload of " + std::to_string(strPayload.size()) + " bytes is above the bound of " +
               std::to_string(m_stSettings.nMaxMessageBytes) + " bytes";
    // The whole payload parses before any record is looked at: a truncated
    // or malformed payload, or a required field missing (a kind number
    // outside the enumeration leaves tt unset), refuses the message.
    const std::string strIncomplete = ReadRecords(strPayload, [](int, const RecordView&) { return std::string(); });
    if (!strIncomplete.empty())
        return strIncomplete;
    // Keeps the table names per kind for this one message: ten LANE records open the LANE building
    // block once for its names, not ten times.
    std::map<int, std::set<std::string>> mapTables;
    return ReadRecords(strPayload, [&](int i, const RecordView& stRecord) -> std::string {
        const std::string strRecord = "record " + std::to_string(i) + " (tile " + std::to_string(stRecord.tid) +
                                      ", kind " + std::to_string(stRecord.tt) + ")";
        // The enumeration also holds values, such as TT_NONE, that parse correctly but have no
        // file to update.
        if (!IsBuildingBlockKind(stRecord.tt))
            return strRecord + ": kind names no building block";
        if (!MS_IsValidPackedTileId(stRecord.tid))
            return strRecord + ": no valid packed tile id";
        if (!stRecord.bBlob || stRecord.nBlob == 0)
            return strRecord + ": no update database";
        if (stRecord.nBlob > MAX_BLOB_BYTES)
            return strRecord + ": update database of " + std::to_string(stRecord.nBlob) + " bytes is above the bound";
        // A wrong stated size is only logged, because the blob's real length is what gets used.
        // The negative case comes first, since the cast would turn -1 into a huge size.
        if (stRecord.size < 0 || static_cast<size_t>(stRecord.size) != stRecord.nBlob)
            MS_LogThrottled(m_logs.statedSize, log4cplus::WARN_LOG_LEVEL,
                            "map update: %s states size %d for a blob of %zu bytes", strRecord.c_str(), stRecord.size,
                            stRecord.nBlob);
        auto it = mapTables.find(stRecord.tt);
        if (it == mapTables.end())
        {
            std::string strError;
            std::set<std::string> setTables;
            if (MS_ReadTableNames(TargetOf(stRecord.tt), setTables, strError) != 0)
                return strRecord + ": building block cannot be read: " + strError;
            it = mapTables.emplace(stRecord.tt, setTables).first;
        }
        // Covers the tile contents too, as the target is passed. The first record with a reason
        // ends the pass and thereby refuses the whole message.
        const std::string strWhy =
            MS_CheckUpdateBytes(stRecord.pBlob, stRecord.nBlob, it->second, TargetOf(stRecord.tt));
        return strWhy.empty() ? strWhy : strRecord + ": " + strWhy;
    });
}

int MSReception::WriteRecord(int tid, mau::TileType kind, const char* pBlob, size_t nBlob) const
{
    const std::string strTileDir = m_stSettings.UpdateDirectory() + "/" + std::to_string(tid);
    struct stat st;
    // lstat keeps a symbolic link from standing in for the tile directory. Only this last level is
    // created here, so the update directory itself must already exist.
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
    // with it, and so does the count of its failed attempts.
    std::string strDigest;
    // The digest has to be taken before WriteBytes replaces the file: the state file is named
    // after the old content, and its name could not be worked out afterwards. If the old file
    // cannot be read, its state stays behind under a digest the new bytes do not share.
    if (lstat(strPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && MS_UpdateDigest(strPath, strDigest) == 0)
    {
        std::string strState;
        make_state_file_name(tid, kind, strState);
        unlink((m_stSettings.StateDirectory() + strState + "." + strDigest + ".db").c_str());
    }
    return WriteBytes(strPath, pBlob, nBlob);
}

void MSReception::Tally::Add(Outcome eOutcome)
{
    switch (eOutcome)
    {
    case Outcome::Applied:
        ++nApplied;
        break;
    case Outcome::Waiting:
        ++nWaiting;
        break;
    case Outcome::SetAside:
        ++nSetAside;
        break;
    case Outcome::Refused:
        ++nRefused;
        break;
    // Arises only when ApplyUpdateFile is limited to updates with progress, which ApplyAll does
    // not ask for, so it has no counter.
    case Outcome::NotTried:
        break;
    }
}

std::string MSReception::MoveAside(const std::string& strPath, const std::string& strDigest, bool bKeep) const
{
    struct stat st;
    std::string strRemoved;
    // Text in strRemoved means the file is deleted instead of kept. The order of the tests
    // matters: st is read only after lstat has succeeded. A single file above the byte limit is
    // not kept, since it could not fit even in an empty folder.
    if (!bKeep)
        strRemoved = "removed, not kept on the full disk";
    else if (m_stSettings.nFailedMaxFiles == 0 || lstat(strPath.c_str(), &st) != 0 ||
             static_cast<unsigned long long>(st.st_size) > m_stSettings.nFailedMaxBytes)
        strRemoved = "removed (" + FailedDirectory() + " keeps at most " +
                     std::to_string(m_stSettings.nFailedMaxFiles) + " updates and " +
                     std::to_string(m_stSettings.nFailedMaxBytes) + " bytes)";
    if (!strRemoved.empty())
    {
        unlink(strPath.c_str());
        return strRemoved;
    }
    const std::string strDir = FailedDirectory();
    std::string strBase = Basename(strPath);
    const size_t nDot = strBase.rfind('.');
    if (nDot != std::string::npos)
        strBase.erase(nDot);
    // "diff_LANE_5.db" becomes "diff_LANE_5.<digest>.db". Different failed updates of one tile and
    // kind thus stand side by side, while the same bytes failing again replace their earlier copy.
    const std::string strAside = strDir + "/" + strBase + "." + strDigest + ".db";
    if (MakeDirectories(strDir) != 0 || rename(strPath.c_str(), strAside.c_str()) != 0)
    {
        // Saved at once because the unlink below may overwrite errno. A rename also fails when the
        // folder lies on another file system.
        const std::string strWhy = std::strerror(errno);
        // Never tried again, kept or not.
        unlink(strPath.c_str());
        return "removed (it cannot be moved to " + strDir + ": " + strWhy + ")";
    }
    // The time it was set aside orders the folder: the oldest go first. Set
    // from the clock to the nanosecond (the file system's own "now" is
    // coarser, and several updates can be set aside within one of its
    // ticks).
    struct timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[1] = times[0];
    utimensat(AT_FDCWD, strAside.c_str(), times, AT_SYMLINK_NOFOLLOW);
    // The new file is passed by name so that it counts as the newest even if the clock was set
    // back and older files carry later times.
    TrimFailedDirectory(Basename(strAside));
    return "moved to " + strAside;
}

void MSReception::TrimFailedDirectory(const std::string& strNewest) const
{
    const std::string strDir = FailedDirectory();
    struct Entry
    {
        struct timespec mtime;
        std::string strName;
        unsigned long long nBytes;
    };
    std::vector<Entry> vecEntries;
    unsigned long long nBytes = 0;
    DIR* pDir = opendir(strDir.c_str());
    if (pDir == nullptr)
        return;
    while (const dirent* pEntry = readdir(pDir))
    {
        struct stat st;
        const std::string strName = pEntry->d_name;
        // Skips "." and ".." along with anything else that is no regular file, so none of these
        // count towards the limits or get deleted.
        if (lstat((strDir + "/" + strName).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        vecEntries.push_back({st.st_mtim, strName, static_cast<unsigned long long>(st.st_size)});
        nBytes += static_cast<unsigned long long>(st.st_size);
    }
    closedir(pDir);
    std::sort(vecEntries.begin(), vecEntries.end(), [&](const Entry& a, const Entry& b) {
        // Exactly one of the two is the file just added, and it sorts last whatever its time. The
        // later comparisons go by seconds, nanoseconds and finally name, which gives equal times a
        // fixed order.
        if ((a.strName == strNewest) != (b.strName == strNewest))
            return b.strName == strNewest;
        if (a.mtime.tv_sec != b.mtime.tv_sec)
            return a.mtime.tv_sec < b.mtime.tv_sec;
        if (a.mtime.tv_nsec != b.mtime.tv_nsec)
            return a.mtime.tv_nsec < b.mtime.tv_nsec;
        return a.strName < b.strName;
    });
    size_t nFiles = vecEntries.size();
    for (const Entry& entry : vecEntries)
    {
        // Stops once both limits hold. With limits of 3 files and 100 bytes, four files of 40
        // bytes lose two: after the first removal the count fits but 120 bytes do not, after the
        // second 80 bytes do. The newest file fits alone, as MoveAside has checked.
        if (nFiles <= m_stSettings.nFailedMaxFiles && nBytes <= m_stSettings.nFailedMaxBytes)
            break;
        const std::string strPath = strDir + "/" + entry.strName;
        // A file that cannot be deleted stays in both totals, so the next oldest is removed in its
        // place.
        if (unlink(strPath.c_str()) != 0)
            continue;
        --nFiles;
        nBytes -= entry.nBytes;
        MS_LogThrottled(m_logs.trimmed, log4cplus::WARN_LOG_LEVEL,
                        "map update: %s removed, the oldest in %s (it keeps at most %zu updates and %zu bytes)",
                        strPath.c_str(), strDir.c_str(), m_stSettings.nFailedMaxFiles, m_stSettings.nFailedMaxBytes);
    }
}

MSReception::Outcome MSReception::ApplyUpdateFile(const std::string& strPath, int tid, mau::TileType kind,
                                                  std::map<int, std::set<std::string>>& mapTables,
                                                  bool bOnlyWithProgress)
{
    const std::string strTarget = TargetOf(kind);
    // The caller's map serves all files of one scan. A failed read is not stored, so the next file
    // of that kind tries again.
    auto it = mapTables.find(kind);
    if (it == mapTables.end())
    {
        std::string strError;
        std::set<std::string> setTables;
        if (MS_ReadTableNames(strTarget, setTables, strError) != 0)
        {
            MS_LogThrottled(m_logs.waiting, log4cplus::ERROR_LOG_LEVEL,
                            "map update: %s not applied: building block cannot be read: %s", strPath.c_str(),
                            strError.c_str());
            // The obstacle is the building block and not the update, so the file stays and no
            // attempt is counted.
            return Outcome::Waiting;
        }
        it = mapTables.emplace(kind, setTables).first;
    }
    std::string strDigest;
    if (MS_UpdateDigest(strPath, strDigest) != 0)
    {
        MS_LogThrottled(m_logs.waiting, log4cplus::ERROR_LOG_LEVEL, "map update: %s cannot be read; not applied",
                        strPath.c_str());
        return Outcome::Waiting;
    }
    std::string strState;
    make_state_file_name(tid, kind, strState);
    // With the digest in the name, progress is taken up only by the very bytes that made it; a new
    // update for the same tile and kind finds no state and begins at stage 0.
    strState = m_stSettings.StateDirectory() + strState + "." + strDigest + ".db";
    const int iStage = MS_ReadRbuStage(strState);
    // Stage 0 means nothing recorded and 5 means finished, so neither leaves anything to continue.
    // Such a file stays for the next ApplyAll.
    if (bOnlyWithProgress && (iStage == 0 || iStage == 5))
        return Outcome::NotTried;
    const std::string strWhy = MS_CheckUpdateDatabase(strPath, false, it->second);
    if (!strWhy.empty())
    {
        MS_LogThrottled(m_logs.refused, log4cplus::ERROR_LOG_LEVEL, "map update: %s not applied: %s",
                        strPath.c_str(), strWhy.c_str());
        // The file is left in place and no attempt is counted; each later scan checks it and
        // refuses it again until it is replaced or removed.
        return Outcome::Refused;
    }
    std::string strError;
    // Kind 2 is the incremental update, and the number is also what the registered result callback
    // receives.
    const int rc = MS_ApplyRbuUpdate(2, strTarget, strPath, strState, strError);
    // ApplyAll gets the path back by cutting at the last dot, which works because the hexadecimal
    // digest contains none.
    const std::string strKey = strPath + "." + strDigest;
    if (rc == RBU_DONE)
    {
        m_mapAttempts.erase(strKey);
        // The update goes before its state: a stop between the two leaves a state file without an
        // update, not an applied update waiting to be run again.
        unlink(strPath.c_str());
        unlink(strState.c_str());
        MS_LogThrottled(m_logs.applied, log4cplus::INFO_LOG_LEVEL, "map update: %s %s %s", strPath.c_str(),
                        iStage != 0 ? "continued and applied to" : "applied to", strTarget.c_str());
        return Outcome::Applied;
    }
    // A key not yet present starts from 0, so the first failure counts as 1. The counts live in
    // memory and begin anew with each process.
    const int nAttempts = ++m_mapAttempts[strKey];
    // Both conditions must hold to keep the file: the failure may pass, and attempts remain. The
    // attempt numbered MAX_ATTEMPTS is itself the last, since the comparison is strict.
    if (!MS_IsLastingRbuFailure(rc, strError) && nAttempts < MAX_ATTEMPTS)
    {
        MS_LogThrottled(m_logs.waiting, log4cplus::WARN_LOG_LEVEL,
                        "map update: %s not applied to %s (SQLite result %d: %s); tried again with the next "
                        "message (attempt %d of %d)",
                        strPath.c_str(), strTarget.c_str(), rc, strError.c_str(), nAttempts, MAX_ATTEMPTS);
        return Outcome::Waiting;
    }
    // Count and state are dropped together, so the same update, if sent again, starts from
    // nothing.
    m_mapAttempts.erase(strKey);
    unlink(strState.c_str());
    // An update that failed for lack of space is not kept on the disk it
    // would go on filling.
    const std::string strWhere = MoveAside(strPath, strDigest, rc != SQLITE_FULL);
    // Fewer attempts than the limit can only mean a lasting failure here, as a passing one has
    // returned above. A lasting failure on the final attempt takes the second wording.
    if (nAttempts < MAX_ATTEMPTS)
        MS_LogThrottled(m_logs.setAside, log4cplus::ERROR_LOG_LEVEL,
                        "map update: %s can never be applied to %s (SQLite result %d: %s); %s", strPath.c_str(),
                        strTarget.c_str(), rc, strError.c_str(), strWhere.c_str());
    else
        MS_LogThrottled(m_logs.setAside, log4cplus::ERROR_LOG_LEVEL,
                        "map update: %s not applied to %s after %d attempts (SQLite result %d: %s); %s",
                        strPath.c_str(), strTarget.c_str(), nAttempts, rc, strError.c_str(), strWhere.c_str());
    return Outcome::SetAside;
}

int MSReception::ApplyPendingUpdates()
{
    return ApplyAll().nApplied;
}

MSReception::Tally MSReception::ApplyAll()
{
    const std::string strUpdateDir = m_stSettings.UpdateDirectory();
    std::vector<std::string> vecFiles;
    // The list is complete before any update is applied, because applying deletes and moves files
    // in the directories being walked. Files come in the order the file system returns them.
    recursion_scan_dir_file(strUpdateDir.c_str(), 1, vecFiles);
    fflush(stdout);
    Tally tally;
    std::map<int, std::set<std::string>> mapTables;
    for (const std::string& strPath : vecFiles)
    {
        // Set beforehand because parse_rbu_file_name leaves the number untouched when a name does
        // not split into three parts.
        int tid = 0;
        mau::TileType kind = mau::TT_NONE;
        parse_rbu_file_name(strPath, tid, kind);
        fflush(stdout);
        if (TargetOf(kind).empty())
        {
            MS_LogThrottled(m_logs.refused, log4cplus::INFO_LOG_LEVEL, "map update: %s is no update file; left alone",
                            strPath.c_str());
            tally.Add(Outcome::Refused);
            continue;
        }
        // Parsing is looser than the naming rule. A leftover "diff_LANE_5.db.part" loses ".part",
        // splits into three parts and reads as LANE, tile 5; comparing the full name keeps it from
        // being applied.
        if (!IsUpdateFileName(strPath, strUpdateDir, tid, kind))
        {
            MS_LogThrottled(m_logs.refused, log4cplus::WARN_LOG_LEVEL,
                            "map update: %s is no regular file named <tile>/diff_<KIND>_<tile>.db; not applied",
                            strPath.c_str());
            tally.Add(Outcome::Refused);
            continue;
        }
        tally.Add(ApplyUpdateFile(strPath, tid, kind, mapTables, false));
    }
    // Attempts of updates that are gone are forgotten.
    for (auto it = m_mapAttempts.begin(); it != m_mapAttempts.end();)
    {
        struct stat st;
        // Turns the key "<path>.<digest>" back into the path. An entry whose file still exists is
        // kept, even when the file has since been replaced by other bytes.
        const std::string strPath = it->first.substr(0, it->first.rfind('.'));
        it = lstat(strPath.c_str(), &st) == 0 ? std::next(it) : m_mapAttempts.erase(it);
    }
    return tally;
}

int MSReception::RecoverAtStartUp()
{
    // Updates with recorded progress continue first: their leftovers beside
    // the building block are that progress.
    const std::string strUpdateDir = m_stSettings.UpdateDirectory();
    int nApplied = 0;
    std::map<int, std::set<std::string>> mapTables;
    std::error_code ec;
    std::vector<std::string> vecFiles;
    // With the error-code overloads a missing directory or a failing step ends the walk with the
    // files found so far instead of throwing.
    for (std::filesystem::recursive_directory_iterator it(strUpdateDir, ec), end; !ec && it != end; it.increment(ec))
    {
        if (it->is_regular_file(ec) && !it->is_symlink(ec))
            vecFiles.push_back(it->path().string());
    }
    // Gives updates the same order at each start, which the directory walk does not promise.
    std::sort(vecFiles.begin(), vecFiles.end());
    for (const std::string& strPath : vecFiles)
    {
        int tid = 0;
        mau::TileType kind = mau::TT_NONE;
        const std::string strBase = Basename(strPath);
        const size_t nUnderscore = strBase.rfind('_');
        if (nUnderscore == std::string::npos)
            continue;
        // A rough reading of the digits after the last underscore; text without digits gives 0.
        // IsUpdateFileName then compares the whole name, so a wrong guess matches no kind.
        tid = std::atoi(strBase.c_str() + nUnderscore + 1);
        for (int k : {mau::TT_ROUTING, mau::TT_LANDMARK, mau::TT_LANE})
        {
            if (IsUpdateFileName(strPath, strUpdateDir, tid, static_cast<mau::TileType>(k)))
                kind = static_cast<mau::TileType>(k);
        }
        // The last argument restricts this to updates with recorded progress; files that have not
        // been started wait for ApplyPendingUpdates or the next message.
        if (kind != mau::TT_NONE && ApplyUpdateFile(strPath, tid, kind, mapTables, true) == Outcome::Applied)
            ++nApplied;
    }
    // What is left without a state to continue it is put right.
    for (int k : {mau::TT_ROUTING, mau::TT_LANDMARK, mau::TT_LANE})
    {
        // Nothing may read the building blocks while this runs. An update that stayed waiting
        // above can lose its "-oal" or "-wal" here; its state is then recognised as orphaned and
        // it starts from the beginning at its next attempt.
        const std::string strTarget = TargetOf(k);
        std::string strWhat;
        if (MS_RecoverBuildingBlock(strTarget, strWhat) != 0)
            LOG4CPLUS_ERROR_FMT(Logger(), "map sync: %s: %s", strTarget.c_str(), strWhat.c_str());
        else if (!strWhat.empty())
            LOG4CPLUS_WARN_FMT(Logger(), "map sync: %s: %s (left by an interrupted update)", strTarget.c_str(),
                               strWhat.c_str());
    }
    return nApplied;
}

void MSReception::HandleMessage(const std::string& strTopic, const std::string& strPayload)
{
    printf("\nMessage arrived\n");
    fflush(stdout);
    // The comparison is exact and knows no wildcards, so messages that arrive through a broader
    // subscription end here after the two lines on the console.
    if (strTopic != m_stSettings.strHandledTopic)
        return;
    // Keeps exceptions, such as a failed allocation for a large payload, from leaving the handler
    // and reaching the thread that delivered the message.
    try
    {
        const std::string strWhy = ValidateMessage(strPayload);
        if (!strWhy.empty())
        {
            LOG4CPLUS_ERROR_FMT(Logger(), "map update on %s refused, nothing written: %s", strTopic.c_str(),
                                strWhy.c_str());
            return;
        }
        int nRecords = 0;
        // A second pass over a payload already found valid, writing each blob straight from it.
        // Two records for the same tile and kind both count, but the later one replaces the
        // earlier file.
        const std::string strFailed = ReadRecords(strPayload, [&](int i, const RecordView& stRecord) -> std::string {
            ++nRecords;
            if (WriteRecord(stRecord.tid, static_cast<mau::TileType>(stRecord.tt), stRecord.pBlob,
                            stRecord.nBlob) != 0)
                return "record " + std::to_string(i) + " cannot be written";
            return std::string();
        });
        if (!strFailed.empty())
        {
            LOG4CPLUS_ERROR_FMT(Logger(), "map update on %s: %s; message skipped", strTopic.c_str(),
                                strFailed.c_str());
            // Records written before the failing one stay in the update directory and are picked
            // up by the next ApplyAll.
            return;
        }
        const Tally tally = ApplyAll();
        // The tally covers the whole directory and not just this message: one record written
        // beside two older waiting files can report three updates applied.
        const bool bAllApplied = tally.nWaiting == 0 && tally.nSetAside == 0 && tally.nRefused == 0;
        MS_Logger().log(bAllApplied ? log4cplus::INFO_LOG_LEVEL : log4cplus::WARN_LOG_LEVEL,
                        "map update on " + strTopic + ": " + std::to_string(nRecords) + " record(s) written; " +
                            std::to_string(tally.nApplied) + " update(s) applied, " +
                            std::to_string(tally.nSetAside) + " set aside, " + std::to_string(tally.nRefused) +
                            " refused, " + std::to_string(tally.nWaiting) + " waiting for the next message");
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
        // lstat does not follow links, so a link to a directory is listed as a file and cannot
        // lead the walk in circles. Whatever is no directory is collected, and callers must
        // filter.
        if (lstat(strPath.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
        {
            if (strName == "." || strName == "..")
                continue;
            // The "*" takes the width from indent and pads an empty string to it, which shifts
            // each level four columns further right.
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

// Lists direct entries only, subdirectories among them without descending. Paths are appended to
// files, which is not cleared, and a missing or unreadable directory adds nothing.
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
    // Skipping delimiters before each part means that a run of them counts as one and no empty
    // part arises: "diff__LANE_5" still gives three. With no delimiters the whole text is a single
    // part, and empty text gives none.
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
    // Set before any return, so kind is valid for every name, while tid is written only for names
    // of three parts. The first part is not compared with "diff"; IsUpdateFileName does that.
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

// Gives no extension; callers add ".db". A kind without a word leaves a doubled underscore, as in
// "diff__5".
void make_rbu_file_name(const int& tid, const mau::TileType& kind, std::string& name)
{
    name = std::string("diff_") + KindWord(kind) + "_" + std::to_string(tid);
}

void make_state_file_name(const int& tid, const mau::TileType& kind, std::string& name)
{
    // Callers add the update's digest and ".db", so this name alone does not identify a state
    // file.
    name = std::string("state_") + KindWord(kind) + "_" + std::to_string(tid);
}

int WriteBinaryFile(std::string& path, const std::string& data)
{
    return WriteBytes(path, data.data(), data.size());
}

int WriteBytes(const std::string& path, const char* pData, size_t nData)
{
    // The data goes to a neighbouring name and is renamed at the end, so the final path holds
    // either its old content or the complete new one. Being in the same directory keeps the rename
    // within one file system.
    const std::string strPart = path + ".part";
    // Clears what an interrupted write left behind; O_EXCL would otherwise make every later write
    // to this path fail.
    unlink(strPart.c_str());
    const int fd = open(strPart.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool bOk = fd >= 0;
    // Each failure stores errno at once, because the clean-up and printing that follow can change
    // it before it is logged.
    int iError = bOk ? 0 : errno;
    size_t nDone = 0;
    while (bOk && nDone < nData)
    {
        const ssize_t n = write(fd, pData + nDone, nData - nDone);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that accepts nothing counts as a failure too, since repeating it could loop
        // forever.
        if (n <= 0)
        {
            iError = errno;
            bOk = false;
            break;
        }
        nDone += static_cast<size_t>(n);
    }
    // Forces the data to disk before the rename; otherwise a power loss could leave the final name
    // on a file whose content never arrived.
    if (bOk && fsync(fd) != 0)
    {
        iError = errno;
        bOk = false;
    }
    // An open descriptor is closed even after an earlier failure, but a close error is recorded
    // only when nothing failed before, so the first cause is the one reported.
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
    // Without a descriptor this call created no ".part" file, so there is nothing of its own to
    // remove.
    if (fd >= 0)
        unlink(strPart.c_str());
    printf("%s, %s", path.c_str(), "not exit/n");
    fflush(stdout);
    LOG4CPLUS_ERROR_FMT(Logger(), "map update: %s cannot be written: %s", path.c_str(), std::strerror(iError));
    return -1;
}
