/*
 * Keeps a process-wide set of the repair notes already written, so that a repeated warning is
 * logged once, and holds the helpers that build such notes. A count mismatch goes through
 * LogCountMismatch into the warning macro, which formats the text and asks IsNewRepairNote before
 * logging. The mutex guards the set in both functions that touch it.
 */
#include "NDSReader/NDSReadHelpers.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <unordered_set>

#include "Common/log/CMLog.h"

namespace
{
// Notes written since the map last changed. A map damaged throughout could
// give a note for every tile; beyond this many the set starts afresh, so a
// note may then be written once more.
constexpr std::size_t kMaxRepairNotes = 100000;

std::mutex& RepairNotesMutex()
{
    // Built on the first call, so a note written while other static objects are still being
    // constructed finds it ready.
    static std::mutex s_mtx;
    return s_mtx;
}

std::unordered_set<std::string>& RepairNotes()
{
    static std::unordered_set<std::string> s_notes;
    return s_notes;
}
}  // namespace

bool IsNewRepairNote(const std::string& strNote)
{
    std::lock_guard<std::mutex> lock(RepairNotesMutex());
    std::unordered_set<std::string>& notes = RepairNotes();
    if (notes.size() >= kMaxRepairNotes)
        notes.clear();
    // insert reports false when the text is already held, so testing and recording happen under
    // one lock.
    return notes.insert(strNote).second;
}

void ForgetRepairNotes()
{
    std::lock_guard<std::mutex> lock(RepairNotesMutex());
    RepairNotes().clear();
}

std::string FormatNote(const char* szFormat, ...)
{
    va_list args;
    va_start(args, szFormat);
    std::string strText = CMFormatV(szFormat, args);
    va_end(args);
    return strText;
}

std::size_t BoundedCount(std::size_t count, std::size_t entries, std::size_t& mismatches)
{
    if (count != entries)
        ++mismatches;
    return BoundedCount(count, entries);
}

std::size_t BoundedCount(std::size_t count, std::size_t entries, const std::string& strWhere,
                         const std::string& strWhat, const char* szUnit)
{
    if (count != entries)
        LogCountMismatch(count, entries, strWhere, strWhat, szUnit);
    return BoundedCount(count, entries);
}

void LogCountMismatch(std::size_t count, std::size_t entries, const std::string& strWhere,
                      const std::string& strWhat, const char* szUnit)
{
    // With count 5 and entries 3 the text ends "gives 5 entries but holds 3; 3 read".
    NDS_REPAIR_WARN_FMT(GetSubLogger("NDSReader"), "%s: %s gives %zu %s but holds %zu; %zu read", strWhere.c_str(),
                        strWhat.c_str(), count, szUnit, entries, BoundedCount(count, entries));
}
