#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <linux/can.h>

#include "Common/CMObservable.h"
#include "Common/CMPoint.h"
#include "Common/CMSharedData.h"
#include "Common/CMSize.h"
#include "Common/CMWork.h"
#include "Common/communication/CanProcess/CanBus.h"
#include "HorizonProvider/ADASISv2Records.h"
#include "HorizonProvider/HPConfig.h"
#include "HorizonProvider/HPLocation.h"
#include "MapMatching/MMRecords.h"
#include "RouteCalculation/RCResult.h"

class CMThread;
class DMMapScene;
class MELink;

// The file name of the DBC file that names the ADASIS v2 CAN identifiers; it
// lies beside the executable.
extern const char* const HP_DBC_FILE_NAME;

// What the active passes of the worker did, for the horizon builders' callers
// and for diagnostics. Builds are counted per ADASIS version.
struct HP_PASS_TRACE
{
    unsigned long ulActivePasses = 0;
    unsigned long ulV2Builds = 0;
    unsigned long ulV3Builds = 0;
    // The versions built by the last active pass, in call order (2, 3).
    std::vector<int> vecLastBuilds;
    // The last active pass took a new route result.
    bool bLastNewRoute = false;
    // The vehicle point of the matching result the last active pass used.
    CMPoint stLastPoint;
};

// The horizon provider. It keeps the newest matching result (type 2) and the
// newest route or most probable path (types 3 and 4), handed over by Update
// on the publisher's thread, and runs the 100 ms pool worker
// "HorizonProvider": a pass that took something new moves the provider's own
// level-13 scene (4 x 4 tiles) to the vehicle and builds the horizon of the
// configured ADASIS version(s); a pass with nothing new does nothing.
//
// ADASIS v2 frames carry the identifiers that the DBC file gives the six
// message names; a kind the file does not name (or a file that cannot be
// read) is logged once when the file is read, and no frame of that kind is
// sent.
//
// Locking: each hand-over holder's read-write lock guards its value and its
// flag; no lock is held across the two. Everything else belongs to the
// worker (or to the caller of Run when no worker runs); the pass trace has
// its own mutex.
class HPHorizonProvider : public CMObserver, public CMWork
{
public:
    // Reads the CAN identifiers from the DBC file beside the executable.
    HPHorizonProvider();
    // Stops the worker while it runs (after the pool's shut-down it has ended
    // already), frees the scene and the held routes.
    ~HPHorizonProvider() override;

    // Reads <exe dir>/config/hpconfig.ini (a missing file: one error line,
    // defaults), allocates the scene and, when bStartWorker, starts
    // "HorizonProvider" and makes sure the send queue's worker runs. 0; -1
    // when called twice or the worker cannot be started.
    long Initialize(bool bStartWorker = true);

    // Observer input: type 2 hands in a matching result, types 3 and 4 a
    // route; a null publisher or record and other types are ignored.
    void Update(CMObservable* pPublisher, void* pRecord) override;
    // Copy a non-null record into its holder for the next pass and flag it.
    // A route is copied deep (its legs and links), so that the publisher may
    // free its own. 0.
    long UpdateMapMatchingResult(const _MM_MAP_MATCHING_RESULT* pResult);
    long UpdateRouteCalculationResult(const RC_ROUT_CALCULATION_RESULT* pResult);
    // Results arrive through Update; these do nothing. 0.
    long SetMMResult(const _MM_MAP_MATCHING_RESULT&) { return 0; }
    long SetRCResult(const RC_ROUT_CALCULATION_RESULT&) { return 0; }

    HPHorizonProvider* GetObserver4MMResult() { return this; }
    HPHorizonProvider* GetObserver4RCResult() { return this; }
    const HPConfig* GetConfig() const { return &m_config; }

    // The worker procedure: Run, then sleep 100 ms, until the thread is told
    // to stop. pContext is the provider.
    static void* MainLoop(void* pContext);
    // One pass (hides CMWork::Run): takes what is new; without anything new
    // returns at once; else moves the scene and builds the horizon of the
    // configured version(s). 0.
    long Run();

    // The ADASIS v2 and v3 steps of an active pass. The builders of both
    // versions come in here; until then each records its call in the trace.
    void BuildEHorizon();
    long BuildEHorizonV3();
    // Empties the horizon list and the held profile frames. 0.
    long BuildData();

    // The link of the key (its GeoLineKey) in the scene; when it is missing
    // and pPoint is not null the scene is moved to pPoint (degrees) and the
    // link looked up once more. Null, with one error line, when it is still
    // missing.
    MELink* FindLink(const RC_LINK_KEY& key, CMPoint* pPoint);
    // The slope and curvature of a location from the link pieces of its route
    // link: the first inner shape point of a piece with ADAS attributes that
    // equals the location's point. 1 when a shape point matched (ordinal and
    // shape index set; slope and curvature when either table has the point,
    // the other then 0), else 0 (and no slope or curvature).
    uint32_t GetAdasValue(_LOCATION& location, std::vector<MELink*>& vecPieces);
    // Spherical distance in metres (-1 outside the valid coordinate window).
    static double zevra_get_distance_in_meter(const CMPoint& a, const CMPoint& b);

    // Reads the six identifiers from a DBC file (by message name; a later
    // message of the same name wins). A kind the file does not name gets -1
    // and one error line; a file that cannot be read, one error line for
    // all. 0.
    long GetDbcId(const std::string& strDbcFile);
    // The identifier of an ADASIS v2 message type (1 POSITION to 6
    // META-DATA); -1 when the DBC file gave none or the type is unknown.
    int GetDbcIdOf(uint32_t uiMessageType) const;
    // A frame of the message type with its identifier, length 8 and the 8
    // data bytes; false (frame untouched) when the type has no identifier.
    bool MakeFrame(uint32_t uiMessageType, const unsigned char* pData, canBusElem& elem) const;
    // The frame straight to the CAN sender (POSITION, the invalid STUB), or
    // into the send queue (every other frame). False when the type has no
    // identifier: nothing is sent.
    bool SendFrameDirect(uint32_t uiMessageType, const unsigned char* pData) const;
    bool QueueFrame(uint32_t uiMessageType, const unsigned char* pData) const;

    // Gives the frame loggers "segment", "profilelong", "profileshort" and
    // "position" new files in <exe dir>/log/<local time YYYYmmddHHMMSS>/ for
    // a new route. The folder.
    std::string OpenRouteLogs();
    // Logs the frame's 8 data bytes in hex at INFO through the named logger
    // when that logger is at most at INFO.
    static void ADDLOGFile(const can_frame& frame, const std::string& strLoggerName);
    // Logs a profile's offset and type the same way.
    static void ADDLOGFile(const av2_profile_long_t& profile, const std::string& strLoggerName);

    // A copy of the trace of the active passes.
    HP_PASS_TRACE GetPassTrace() const;
    // The scene (for the worker's thread and tests).
    DMMapScene* GetMapScene() const { return m_pMapScene; }
    // The new-route condition of the current pass (for the builders).
    bool IsNewRoutePass() const { return m_bNewRoutePass; }

private:
    HPHorizonProvider(const HPHorizonProvider&) = delete;
    HPHorizonProvider& operator=(const HPHorizonProvider&) = delete;

    // The identifier member of an ADASIS v2 message type; null for another
    // type.
    static int HPHorizonProvider::*IdMemberOf(uint32_t uiMessageType);
    // The scene move of an active pass: to the vehicle point, or, before the
    // first position (x and y below 1), to the first leg's start place when
    // there is one (no move otherwise).
    void MoveScene();

    CMThread* m_pThread = nullptr;
    std::atomic<bool> m_bWorkerRunning{false};
    bool m_bMMResultUpdated = false;  // guarded by m_sdMMResult
    bool m_bRCResultUpdated = false;  // guarded by m_sdRCResult
    CMSharedData<_MM_MAP_MATCHING_RESULT> m_sdMMResult;
    CMSharedData<RC_ROUT_CALCULATION_RESULT> m_sdRCResult;  // owns its legs
    _MM_MAP_MATCHING_RESULT m_stMMResult;
    RC_ROUT_CALCULATION_RESULT m_stRCResult;  // owns its legs
    bool m_bNewRoutePass = false;
    DMMapScene* m_pMapScene = nullptr;
    CMSize m_sizeScene;
    std::vector<_LOCATION> m_vecLocation;
    std::multimap<int, canBusElem> m_mapProfileWait;
    int m_iPositionId = -1;
    int m_iSegmentId = -1;
    int m_iStubId = -1;
    int m_iProfileLongId = -1;
    int m_iProfileShortId = -1;
    int m_iMetadataId = -1;
    HPConfig m_config;
    bool m_bInitialized = false;
    mutable std::mutex m_mtxTrace;
    HP_PASS_TRACE m_stTrace;
};

// The process-wide provider, created on first use (which reads the DBC file).
HPHorizonProvider* GetSingleton4HorizonProvider();
