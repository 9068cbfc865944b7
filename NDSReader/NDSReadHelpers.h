#pragma once

// Helpers the tile readers of the map reader share: bounding the counts a
// tile record gives by the entries it holds, and the repair notes written
// once each. Internal to the map reader.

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

// Repair notes: what a tile reader skipped or bounded in a damaged tile. A
// tile that moves in and out of scenes is read again and again, so each note
// (its whole text, which names the tile) is written once until the map
// changes (NDSParser::ForgetReadFailures forgets them). True when the note
// is new and should be written. Safe on any thread.
bool IsNewRepairNote(const std::string& strNote);
// Forgets every note written (the map changed).
void ForgetRepairNotes();
// printf-style formatting into a string.
std::string FormatNote(const char* szFormat, ...) __attribute__((format(printf, 1, 2)));

// A warning on logger whose text is formatted as printf does, written only
// when IsNewRepairNote says so.
#define NDS_REPAIR_WARN_FMT(logger, ...)                           \
    do                                                             \
    {                                                              \
        const std::string strRepairNote = FormatNote(__VA_ARGS__); \
        if (IsNewRepairNote(strRepairNote))                        \
            LOG4CPLUS_WARN(logger, strRepairNote);                 \
    } while (0)
