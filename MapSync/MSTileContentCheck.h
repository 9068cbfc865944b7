#pragma once

// Whether the tiles an RBU update writes are tiles, checked before anything
// of the update is written. Internal to map synchronisation.

#include <string>

struct sqlite3;

// Checks the tile BLOBs that the update database pUpdate (open for reading)
// writes into the building block strTarget. The building block is told by
// its file name: ROUTING.NDS (routingTileTable.ndsData,
// routingAuxTileTable.ndsData, .adasAttributeLayer and
// .guidanceAttributeLayer), LANE.NDS (laneTileTable.ndsData) or
// LANDMARK.NDS (landmarkTile of the five landmark tile tables); any other
// has no such columns and passes. A row of a data table
// (data[digits]_<table>, as RBU finds them) writes every column when its
// rbu_control is the integer 0 (insert) or 2 (replace), the 'x' columns of
// a text rbu_control, and nothing otherwise (a delete, or a control RBU
// refuses). Every value written into one of these columns must be a BLOB
// that decodes whole as the column's record, exactly as the map reader
// decodes it, or NULL where the reader takes NULL for an absent layer.
// Refused as well, since what they write cannot be known before it is
// written: a row that changes such a column by a delta ('d' or 'f' in its
// rbu_control), and a view or virtual table in place of a data table.
// Returns SQLITE_OK; SQLITE_CONSTRAINT for a refused update, with strWhy
// naming the table, the tile (the row's id) and what is wrong; another
// SQLite result, with SQLite's message in strWhy, when the update database
// cannot be read.
int MS_CheckTileContent(sqlite3* pUpdate, const std::string& strTarget, std::string& strWhy);

// The same for the update database file strRbu, opened read-only without
// following a symbolic link (not opened at all for a building block without
// tile columns).
int MS_CheckTileContentFile(const std::string& strRbu, const std::string& strTarget, std::string& strWhy);
