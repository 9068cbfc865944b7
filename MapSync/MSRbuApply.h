#pragma once

// Applying one RBU update with its error text, telling lasting failures from
// passing ones, and putting right what an interrupted update left beside a
// building block. Internal to map synchronisation.

#include <cstdint>
#include <string>

// The same as MS_PartialUpdate (nKind 1) or MS_IncrementalUpdate (nKind 2),
// with RBU's error text, or why the update was refused, in strError (empty
// after a complete application).
int MS_ApplyRbuUpdate(int32_t nKind, const std::string& strTarget, const std::string& strRbu,
                      const std::string& strState, std::string& strError);

// Test hook: called after every step of an application's last stage (moving
// the update into place, then writing it into the database) with RBU's
// state after the step (an SQLITE_RBU_STATE_ value) and the steps taken in
// that stage so far; null switches it off. A test ends its process there to
// stand for a stop at that point.
typedef void (*MS_LAST_STAGE_STEP_HOOK)(int iRbuState, int nStep);
void MS_SetLastStageStepHook(MS_LAST_STAGE_STEP_HOOK pHook);

// True when an update that failed with this SQLite result and error text can
// never apply to its building block, however often it is tried: a
// constraint or type error (SQLITE_CONSTRAINT also for an update refused for
// the tiles it writes), or an update whose tables or columns do not fit the
// building block's. False for everything that may pass (a busy or
// locked file, a full disk, an I/O error, a state database that cannot be
// opened, a building block left in WAL mode).
bool MS_IsLastingRbuFailure(int iResult, const std::string& strError);

// The stage an RBU state database records: 0 when it does not exist, is no
// regular file or records nothing; 1 writing the "-oal", 2 moving it into
// place, 4 writing the "-wal" into the database, 5 done.
int MS_ReadRbuStage(const std::string& strState);

// Puts right what an interrupted update left beside the building block
// strTarget and that no RBU state continues: a "-wal" (and its "-shm") is
// written into the database with a plain SQLite checkpoint and the
// database left in rollback-journal mode; an "-oal" is removed. Nothing may
// read the database meanwhile. strWhat says what was done (empty when
// nothing was left). 0; -1 with the reason in strWhat when the database
// cannot be opened or the "-wal" stays.
int MS_RecoverBuildingBlock(const std::string& strTarget, std::string& strWhat);
