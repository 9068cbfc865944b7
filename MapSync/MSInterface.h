#pragma once

#include <cstdint>
#include <string>

// The flat interface of map synchronisation: applying map-update difference
// databases to the NDS databases with SQLite RBU, and the one result callback.

// Result of one RBU application, valid only during the callback.
struct CBP_MAP_AIR_UPDATE
{
    int32_t nUpdateKind = 0;    // 1 partial, 2 incremental
    int32_t nStage = 0;         // always 3
    int32_t nNotCompleted = 0;  // 0 when the update was applied whole, else 1
};

// A map-update request of the data manager.
struct RBU_UPDATE_INFO
{
    int32_t nUpdateKind = 0;  // 0 full, 1 partial, 2 incremental
    std::string strPath;      // the RBU data; its state database is strPath + "/rbu_state.db"
};

// A map-download request; nothing reads it.
struct RBU_DOWNLOAD_INFO
{
};

// Starts map synchronisation: reads the module's settings
// (config/mapsync.ini beside the executable: BrokerHost, BrokerPort,
// UserName, Password, ConnectTimeout, MaxMessageBytes, RootDirectory),
// creates the update and state directories, continues updates interrupted
// when the program ended and puts right what they left beside the map,
// connects to the MQTT broker (waiting ConnectTimeout seconds at most),
// subscribes to the map-update topics and from then on applies every update
// received on "/mau/zevra/hd/partial/2". A broker that cannot be reached
// prints "MQTT client connect failure." and the module stays unconnected. Called by
// the engine's start-up after the common library. Returns 0.
int MS_Initialize();

// Stops map synchronisation: disconnects, waits for an update being applied
// and deletes the module's client; a later MS_Initialize starts afresh.
// Called last by the engine's shut-down. Returns 0.
int MS_Destroy();

typedef void (*MS_MAP_AIR_UPDATE_CALLBACK)(void* pContext, const CBP_MAP_AIR_UPDATE& stResult);

// Stores the one result callback and its context, replacing an earlier pair.
// Returns 0.
int MS_RCF_MapAirUpdate(MS_MAP_AIR_UPDATE_CALLBACK pCallback, void* pContext);

// The hold-off of the map's readers: calls pWork(pWorkContext) once, while
// no reader of the map reads, opens or closes a building-block database
// (readers wait meanwhile), and returns after it.
typedef void (*MS_READERS_HOLD_OFF)(void* pContext, void (*pWork)(void*), void* pWorkContext);

// Stores the hold-off of the map's readers and its context, replacing an
// earlier pair; a null hold-off switches it off. An update is written beside
// its building block while the map is read; only moving it into place and
// writing it into the database run under the hold-off, so that no reader
// ever sees the update half in place. Waits while an update is in that
// stage: once it returns, the earlier hold-off is not called any more. Must
// not be called while the scene mutex or the data manager's mutex is held.
// Returns 0.
int MS_RCF_ReadersHoldOff(MS_READERS_HOLD_OFF pHoldOff, void* pContext);

// Does nothing; returns 0.
int MS_Download(const RBU_DOWNLOAD_INFO& stInfo);

// Does nothing and calls no callback; returns 0.
int MS_FullUpdate(const std::string& strTarget, const std::string& strPath);

// Applies the RBU database strRbu to the database strTarget, keeping RBU's
// progress in strState, and reports kind 1 to the callback. Returns
// SQLITE_DONE (101) when the update is applied whole (also when the state
// database records it as finished already; an SQLite database without data
// tables is an empty update that completes), otherwise SQLite's error code.
// Refused with a log line, reported not done and nothing opened:
// SQLITE_CANTOPEN when strRbu does not exist or is no regular file (a FIFO or
// device would block), when strTarget is no regular file, or when strState
// exists and is no regular file; SQLITE_NOTADB when strRbu is empty or does
// not start with the SQLite header; SQLITE_CONSTRAINT (the log line names
// the table and the tile) when a tile it writes into a building block named
// ROUTING.NDS, LANE.NDS or LANDMARK.NDS is no tile the map reader decodes
// whole (a BLOB of that table's record, or NULL for an absent layer) or is
// changed by a delta, whose result cannot be checked before it is written;
// SQLite's error when the update cannot be read for that check.
// The update is written into strTarget + "-oal" beside the readers; moving
// it into place and writing it into the database run under the readers'
// hold-off (MS_RCF_ReadersHoldOff). One application runs at a time in the
// process; another waits. Progress recorded in strState continues where it
// stopped when the process ended; after a failed application the progress
// and the "-oal" are discarded (the next application starts afresh), and an
// update that failed while being written into the database is finished
// with a plain SQLite checkpoint, so that no "-wal" stays beside it.
int MS_PartialUpdate(const std::string& strTarget, const std::string& strRbu, const std::string& strState);

// The same as MS_PartialUpdate, reporting kind 2.
int MS_IncrementalUpdate(const std::string& strTarget, const std::string& strRbu, const std::string& strState);

// The SHA-256 digest of the content of the regular file strPath, as 64
// lower-case hexadecimal digits, into strDigest. 0; -1 with strDigest empty
// when the path is no regular file (nothing is opened then) or cannot be
// read.
int MS_UpdateDigest(const std::string& strPath, std::string& strDigest);
