#pragma once

// The RBU entry points map synchronisation uses, from the SQLite build in
// ext/sqlite (compiled with SQLITE_ENABLE_RBU). The amalgamation does not
// ship a header for them. Only MapSync (and its tests) include this.
#include <sqlite3.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct sqlite3rbu sqlite3rbu;

// Opens an RBU update of zTarget from the update database zRbu, keeping its
// progress in zState (may be null: progress then lives in zRbu).
sqlite3rbu* sqlite3rbu_open(const char* zTarget, const char* zRbu, const char* zState);

// One step of the update: SQLITE_OK while work remains, SQLITE_DONE at the
// end, an error code otherwise.
int sqlite3rbu_step(sqlite3rbu* pRbu);

// Closes the handle; SQLITE_DONE when the update was applied whole,
// SQLITE_OK when it was suspended, an error code otherwise. *pzErrmsg, when
// not null, receives an error text to be freed with sqlite3_free.
int sqlite3rbu_close(sqlite3rbu* pRbu, char** pzErrmsg);

// The stage an update has reached: the update being written beside the
// database into its "-oal" file (OAL), that file about to be moved into
// place as the database's "-wal" (MOVE), the "-wal" being written into the
// database (CHECKPOINT), finished (DONE), or stopped by an error (ERROR).
int sqlite3rbu_state(sqlite3rbu* pRbu);

#define SQLITE_RBU_STATE_OAL 1
#define SQLITE_RBU_STATE_MOVE 2
#define SQLITE_RBU_STATE_CHECKPOINT 3
#define SQLITE_RBU_STATE_DONE 4
#define SQLITE_RBU_STATE_ERROR 5

#ifdef __cplusplus
}
#endif
