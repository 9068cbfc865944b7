#pragma once

// Helpers the tile readers of the map reader share: bounding the counts a
// tile record gives by the entries it holds. Internal to the map reader.

#include <cstddef>
#include <string>

// The number of entries a reader may take: the count a record gives,
// bounded by the entries it holds.
inline std::size_t BoundedCount(std::size_t count, std::size_t entries)
{
    return count < entries ? count : entries;
}

// The same; a mismatch adds one to mismatches.
std::size_t BoundedCount(std::size_t count, std::size_t entries, std::size_t& mismatches);

// The same; a mismatch is logged by LogCountMismatch.
std::size_t BoundedCount(std::size_t count, std::size_t entries, const std::string& strWhere,
                         const std::string& strWhat, const char* szUnit = "entries");

// Logs on the map reader's logger
// "<strWhere>: <strWhat> gives <count> <szUnit> but holds <entries>; <read> read"
// (strWhere names the tile, e.g. "routing tile 557467345").
void LogCountMismatch(std::size_t count, std::size_t entries, const std::string& strWhere,
                      const std::string& strWhat, const char* szUnit = "entries");
