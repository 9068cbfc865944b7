#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/NdsTestMap.h"

// Map-update material for the map-synchronisation tests: a generated map
// with its three building blocks, update databases made with `sqldiff --rbu`
// from two versions of a building block, and map-update messages built by
// Python's protobuf runtime from mau.proto.
namespace mapsynctest {

extern const char* const kHandledTopic;  // "/mau/zevra/hd/partial/2"

// One record of a message: tile, kind number, the blob's file and the size
// to state (-1: the blob's length).
struct RecordSpec
{
    int tid;
    int kind;
    std::string strBlobFile;
    int iSize = -1;
};

// The bytes of a mau_nds_rbu_tile_record_list with that count and those
// records, serialised by /usr/bin/python3 (written to strDir/name).
std::string PythonMessage(const std::string& strFile, int iCount, const std::vector<RecordSpec>& records);

// An update of one building block: a copy of it changed by strChangeSql is
// the expected database, and the RBU difference from the map's file to it is
// the blob file.
struct BlockUpdate
{
    std::string strExpected;
    std::string strBlob;
};
BlockUpdate MakeBlockUpdate(const testsupport::NdsTestMap& map, const std::string& strBlock,
                            const std::string& strChangeSql, const std::string& strName);

// The bytes as an SQL BLOB literal: x'<hexadecimal>'.
std::string BlobLiteral(const std::vector<std::uint8_t>& vecBytes);

// A routing tile that the map reader reads, as an SQL BLOB literal: no links
// and one external tile id, iVariant, so that tiles of different variants
// differ.
std::string RoutingTileBlob(int iVariant);

// An update of ROUTING.NDS that sets the ndsData of routing tile tid to
// RoutingTileBlob(iVariant). Small against the map's tiles, it is written
// whole (rbu_control 'x'), not as a delta.
BlockUpdate RoutingTileUpdate(const testsupport::NdsTestMap& map, int tid, int iVariant, const std::string& strName);

// The first tile id of a table of a building block.
int FirstTileId(const testsupport::NdsTestMap& map, const std::string& strBlock, const std::string& strTable);

// SHA-256 of ROUTING.NDS, LANDMARK.NDS and LANE.NDS, joined.
std::string BlockDigests(const testsupport::NdsTestMap& map);

// "" when the two databases hold the same rows (sqldiff prints nothing).
std::string SqlDiff(const std::string& strA, const std::string& strB);

// The result of PRAGMA integrity_check.
std::string IntegrityCheck(const std::string& strFile);

// Every regular file below the directory (relative names), in order.
std::vector<std::string> FilesBelow(const std::string& strDir);

// Leaves the database as a process that ended while it wrote the database in
// WAL mode leaves it: the committed change strSql only in the "-wal" beside
// it, with its "-shm". With bRollbackHeader the database's header says
// rollback-journal mode again, as RBU leaves a building block whose "-wal" a
// reader kept open.
void LeaveStaleWal(const std::string& strDb, const std::string& strSql, bool bRollbackHeader);

// Stops an RBU update of strTarget from strRbu part-way, its progress kept in
// strState: the update is stepped until it reaches iStage (an
// SQLITE_RBU_STATE_ value), then nSteps more, and the handle closed.
void SuspendRbu(const std::string& strTarget, const std::string& strRbu, const std::string& strState, int iStage,
                int nSteps);

// How often strPart occurs in strText.
size_t CountOf(const std::string& strText, const std::string& strPart);

// Which of "-wal", "-shm" and "-oal" lie beside the database, joined by
// spaces ("" for none).
std::string Leftovers(const std::string& strDb);

}  // namespace mapsynctest
