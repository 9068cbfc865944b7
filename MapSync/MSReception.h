#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Common/log/CMLogThrottle.h"
#include "MapSync/MSSettings.h"
#include "MapSync/mau.pb.h"

// Reception of map updates: a message on the handled topic carries one
// mau_nds_rbu_tile_record_list, one SQLite RBU difference database per
// record. The whole message is checked first; a message that fails any check
// is refused with a log line and nothing of it is written. Otherwise every
// record is written to <update dir>/<tile>/diff_<KIND>_<tile>.db, and every
// update file under the update directory (pending ones of earlier messages
// too) is applied to its building-block database with MS_IncrementalUpdate.
// Applied update files are removed with their RBU state. An update that can
// never apply (a constraint or schema error), or that failed MAX_ATTEMPTS
// times, is set aside in <root>/mau/failed/ with one log line and not tried
// again; the folder keeps the settings' count and bytes at most, the oldest
// going first, and an update that failed for lack of disk space is removed
// instead. Lines that come once per update are written at most once a
// second per kind, and each message ends with one summary line. Runs on
// the MQTT client library's thread, one message at a time.
class MSReception
{
public:
    // Largest blob accepted, in bytes (the largest payload is a setting).
    static constexpr size_t MAX_BLOB_BYTES = 64u << 20;
    // How often an update that fails for a passing reason is tried.
    static constexpr int MAX_ATTEMPTS = 3;

    explicit MSReception(const MSSettings& stSettings);

    const MSSettings& Settings() const { return m_stSettings; }

    // Creates the update and state directories (owner-only access) when they
    // are missing. 0; -1 (logged) when one cannot be created or is no
    // directory.
    int PrepareDirectories() const;

    // Before the map is opened: every update file whose RBU state records
    // progress (the process ended while it was applied) continues; then
    // whatever an interrupted update left beside a building block without a
    // state to continue it (a "-wal", "-shm" or "-oal") is put right, with
    // one log line per building block. Returns how many updates were
    // applied whole.
    int RecoverAtStartUp();

    // Prints "\nMessage arrived"; a message on another topic ends there.
    // Otherwise validates, writes and applies as described above. A payload
    // above the settings' bound is refused with a log line before it is
    // read. Never throws.
    void HandleMessage(const std::string& strTopic, const std::string& strPayload);

    // Why the payload cannot be taken (empty when it can): it must be within
    // the settings' bound and parse whole with every required field, and
    // every record must name a building block (ROUTING, LANDMARK or LANE), a
    // valid packed tile id and carry an SQLite database below MAX_BLOB_BYTES
    // that holds only data_<table> tables of that building block's tables
    // (and RBU's rbu_count) and writes only tiles the map reader can read
    // (MS_CheckTileContent). The records are read in place, one at a time:
    // no copy of the payload is made. A size that differs from the blob's
    // length is logged only.
    std::string ValidateMessage(const std::string& strPayload) const;

    // Scans the update directory (printing the tree) and applies every
    // update file named exactly <tile>/diff_<KIND>_<tile>.db that is a
    // regular file and passes the database check; the others are left
    // alone with a log line. An applied file and its state are removed; a
    // file that fails stays for the next scan, unless it can never apply or
    // has failed MAX_ATTEMPTS times: then it is moved to the failed
    // directory. Returns how many were applied whole.
    int ApplyPendingUpdates();

    // The building-block database of a kind; empty for TT_NONE and others.
    std::string TargetOf(int iKind) const;

    // <root>/mau/failed: where updates that will not apply are moved.
    std::string FailedDirectory() const;

private:
    // What became of one update file.
    enum class Outcome
    {
        Applied,
        NotTried,  // at start-up: no progress to continue
        Waiting,   // failed; tried again with the next message
        SetAside,  // will not be tried again (kept in or removed from the failed directory)
        Refused,   // not applied: it is no update the reception applies
    };
    // The outcomes of one scan of the update directory.
    struct Tally
    {
        int nApplied = 0;
        int nWaiting = 0;
        int nSetAside = 0;
        int nRefused = 0;
        void Add(Outcome eOutcome);
    };
    // Lines that come once per update, each kind at most once a second.
    struct Throttles
    {
        CMLogThrottle applied;
        CMLogThrottle waiting;
        CMLogThrottle setAside;
        CMLogThrottle trimmed;
        CMLogThrottle refused;
        CMLogThrottle statedSize;
    };

    // ApplyPendingUpdates with the outcomes.
    Tally ApplyAll();
    // Writes one record's blob to its update file (replacing an older one
    // and its state). 0; -1 (logged) on failure.
    int WriteRecord(int tid, mau::TileType kind, const char* pBlob, size_t nBlob) const;
    // Applies one update file that passed the name checks; true when applied
    // whole. bOnlyWithProgress: only when its state records progress.
    Outcome ApplyUpdateFile(const std::string& strPath, int tid, mau::TileType kind,
                            std::map<int, std::set<std::string>>& mapTables, bool bOnlyWithProgress);
    // Takes a failed update out of the update directory: moved to the
    // failed directory, or removed when bKeep is false, when it alone is
    // beyond the folder's bounds or when it cannot be moved. Says which
    // ("moved to <path>" or "removed ..."), for the log line.
    std::string MoveAside(const std::string& strPath, const std::string& strDigest, bool bKeep) const;
    // Removes the oldest files of the failed directory until it is within
    // the settings' count and bytes; strNewest (the update just set aside)
    // counts as the newest.
    void TrimFailedDirectory(const std::string& strNewest) const;

    MSSettings m_stSettings;
    mutable Throttles m_logs;
    // Failed attempts of the pending updates, by path and digest.
    std::map<std::string, int> m_mapAttempts;
};

// True for a packed NDS tile id: its highest set bit (16 + level, level 0 ..
// 15) is the level marker and no bit lies between the marker and the 2 *
// level + 1 Morton bits below it. Negative ids are level-15 tiles.
bool MS_IsValidPackedTileId(int iTileId);

// The tables of an SQLite database file, opened read-only without following
// a symbolic link (SQLite's own tables left out). 0; -1 with strError when
// it cannot be read.
int MS_ReadTableNames(const std::string& strFile, std::set<std::string>& setTables, std::string& strError);

// Why the update database (a file, or the bytes of one when bInMemory) may
// not be applied to a building block with the tables setTarget; empty when
// it may. The database is opened read-only with SQLITE_DBCONFIG_DEFENSIVE
// and trusted_schema off, passes quick_check and holds only data_<table>
// tables for tables in setTarget, RBU's rbu_count and their automatic
// indexes: no view, trigger or other index.
std::string MS_CheckUpdateDatabase(const std::string& strFileOrBytes, bool bInMemory,
                                   const std::set<std::string>& setTarget);
// The same for the bytes of a database, read where they lie (not copied);
// with a building block strTarget, the tiles it writes are checked too
// (MS_CheckTileContent), so that an update whose tiles the map reader
// cannot read is refused before anything is written.
std::string MS_CheckUpdateBytes(const char* pBytes, size_t nBytes, const std::set<std::string>& setTarget,
                                const std::string& strTarget = std::string());

// The helpers of the reception; they print to standard output as noted.

// Walks dir depth first in listing order without following symbolic links:
// a directory prints "%*s%s/" (indent, name) and is entered with indent + 4;
// anything else prints "%*s%s" and its path (dir "/" name) is appended to
// files. "can't open dir." when dir cannot be opened.
void recursion_scan_dir_file(const char* dir, int indent, std::vector<std::string>& files);

// Lists one level of dir: "wholePath= <path>" per entry, appended to files;
// " dir_name is null ! " for a null dir; nothing for a non-directory.
void scan_one_dir(const char* dir, std::vector<std::string>& files);

// Appends every maximal run of text without delimiters to parts, printing
// "sub = <part>" for each.
void split_string(const char* text, const char* delimiters, std::vector<std::string>& parts);

// Tile id and kind from an update file's path: the base name (after the last
// "/", before the last ".") split at "_"; with three parts tid is atoi of the
// third and kind 1, 2 or 3 for ROUTING, LANDMARK, LANE in the second (else
// 0); with another count kind is 0 and tid is left as it was.
void parse_rbu_file_name(const std::string& path, int& tid, mau::TileType& kind);

// "diff_<KIND>_<tid>" and "state_<KIND>_<tid>" (the kind word empty for
// other kinds; tid in decimal).
void make_rbu_file_name(const int& tid, const mau::TileType& kind, std::string& name);
void make_state_file_name(const int& tid, const mau::TileType& kind, std::string& name);

// Writes data to path whole: into path + ".part" (created owner-only, never
// through a symbolic link), flushed to disk, then renamed over path. 0; -1
// when it cannot be written: prints "<path>, not exit/n", logs why and
// leaves path as it was.
int WriteBinaryFile(std::string& path, const std::string& data);
// The same for nData bytes at pData.
int WriteBytes(const std::string& path, const char* pData, size_t nData);
