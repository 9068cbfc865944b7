#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <sys/time.h>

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
class NDSLandMarkSign;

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
    // Stops the worker and the ADASIS v3 receive task while they run (after
    // the pool's shut-down they have ended already), deletes the ADASIS v3
    // provider and lets go of the v3 publisher and subscriber with their
    // ZeroMQ threads, frees the scene and the held routes.
    ~HPHorizonProvider() override;

    // Reads <exe dir>/config/hpconfig.ini (a missing file: one error line,
    // defaults), allocates the scene and, when bStartWorker, makes sure the
    // send queue's worker runs and, when the configured version builds
    // ADASIS v3 (1 or 3), creates the v3 provider with its publisher (a
    // 500 ms wait for subscribers, so that no cycle of the worker waits),
    // starts "HorizonProvider" and then the v3 receive task
    // "ProtobufCommunication" (another 500 ms wait). 0; -1 when called twice
    // or the worker cannot be started.
    long Initialize(bool bStartWorker = true);

    // Observer input: type 2 hands in a matching result, type 3 a route of
    // the route service and type 4 a most probable path; a most probable
    // path (or its empty deletion notice) is left aside while the route
    // service's last result holds a route. A null publisher or record and
    // other types are ignored.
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

    // The ADASIS v2 step of an active pass (HPV2Horizon.cpp): on a new
    // successful route a new path index, the send queue emptied, the invalid
    // STUB and new log files; then the horizon list is extended to 2000 m
    // ahead of the vehicle, the locations that came within 2000 m are sent
    // once and the pass ends with a POSITION frame. Recorded in the trace.
    void BuildEHorizon();
    // The ADASIS v3 step (HProvider_V3::Step on this pass's results),
    // recorded in the trace.
    long BuildEHorizonV3();

    // ---- ADASIS v2 horizon list (HPV2Horizon.cpp) ----

    // Locates the vehicle on the list (its offset never goes backwards) and
    // extends the list from the route while it reaches less than 2000 m
    // ahead. 1 when the vehicle's link is not in the scene, else 0.
    uint32_t CalcuSendData();
    // Sends the messages of the locations that came within 2000 m ahead,
    // META-DATA when due, then POSITION; nothing while the list is empty or
    // the vehicle is past its last location.
    void SendAv2Message();
    // The invalid STUB of a new path (offset 8191, all else 0) straight to
    // the CAN sender. 0.
    long SendInvalidStub();
    // Releases the held frames keyed at most iOffset into the send queue,
    // each with its cyclic counter rewritten and logged.
    void sendLnPoint(int iOffset);
    // Writes the next PROFILE LONG / PROFILE SHORT counter into bits 7-6 of
    // data byte 2 of a profile frame (0 for any other frame).
    void ResetProfileCyclicCounter(canBusElem& elem);
    // True, remembering the second, when more than 120 s have passed since
    // the last META-DATA.
    bool isSendMetadata();
    // Index of the last shape point at or before dDistance metres along the
    // line (straight distances between points); -1 when the line is shorter.
    static int getPtindex(const CMLine& line, double dDistance);

    // ---- ADASIS v2 messages (HPV2Messages.cpp); Location by value ----

    // POSITION into elem (the caller sends it), logged to "position". 0, or
    // -1 when POSITION has no identifier.
    long SetPositionMessage(int iOffset, int iSpeed, canBusElem& elem);
    // Each of these looks the location's link up (not found: an ERROR line
    // and -1, nothing sent) and queues its frames.
    long SetSegmentMessage(Location location);
    long SetStubMessage(Location location, float fTurnAngle);
    long SetProfileLPointMessage(Location location);
    long SetProfileLExtendedLaneMessage(Location location);
    long SetProfileLExtendedLaneLaneMarkingMessage(MELink* pLink, Location location);
    long SetProfileSLaneWidthMessage(Location location);
    long SetProfileSMessage(Location from, Location to);
    long SetMetadataMessage();
    // These hold their frames in mapHeld, keyed by whole metres.
    long SetProfileLTrafficMessage(Location location, std::multimap<int, canBusElem>& mapHeld);
    long SetProfileSLNPointMessage(Location location, std::multimap<int, canBusElem>& mapHeld);
    // The vehicle's speed fed with the newest matching result, cm/s (never
    // negative); the last one when that is no number. Also notes the offset
    // of the last movement (m_dPreOffset).
    int GetSpeed();
    // 0 to 180 degrees between leaving the previous location's link and
    // entering the current one's; 0 when a link is missing.
    float GetTurnAngle(Location previous, Location current);

    // The message contents without the scene, for the builders and tests.
    // SEGMENT and STUB records of a link.
    av2_segment_t MakeSegment(const MELink& link, const Location& location) const;
    av2_stub_t MakeStub(const MELink& link, const Location& location, float fTurnAngle) const;
    // The PROFILE SHORT lane-width frames (0 to 3) of a link over iLength
    // metres from the location.
    std::vector<canBusElem> MakeLaneWidthFrames(const MELink& link, const Location& location, int iLength) const;
    // The traffic-sign PROFILE LONG frame of a sign at iOffset metres; false
    // for a sign type that gives no frame.
    bool MakeTrafficSignFrame(const MELink& link, const NDSLandMarkSign& sign, int iOffset, canBusElem& elem) const;
    // The extended-lane PROFILE LONG frames: lane markings that apply to the
    // direction, then, when bShoulders, kind-2 shoulder lanes.
    std::vector<canBusElem> MakeExtendedLaneFrames(const MELink& link, const Location& location,
                                                   bool bShoulders) const;

    // Form of way from the NDS link type and the motorway flags.
    static int transformFW(int iLinkType, bool bControlledAccess, bool bMotorway);
    // Slope code to tenths of a percent: x2 up to 123 each way; steeper codes
    // 124 -> 248, 125 -> 250, beyond -> 302, keeping their sign.
    static int transformSlope(int iRaw);
    // 6 for a sign sent as traffic sign, 5 for truck speed limits (no
    // frame), 0 for no frame.
    static int JudgeWarnSignProfileLType(unsigned char ucSignType);
    // ORs the marking bit of arrow index iArrow (0 to 7) into ucBits.
    static void setArrowMarking(int iArrow, unsigned char& ucBits);

    // For tests and diagnostics.
    const std::vector<_LOCATION>& GetLocations() const { return m_vecLocation; }
    const std::multimap<int, canBusElem>& GetHeldFrames() const { return m_mapProfileWait; }
    double GetCurOffset() const { return m_dCurOffset; }
    int GetPathIndex() const { return m_iPathIndex; }
    int GetSendIndex() const { return m_iSendIndex; }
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
    // Hands a route (bRouteService) or a most probable path to the next
    // pass, as UpdateRouteCalculationResult does, unless it is a most
    // probable path while a planned route is held.
    void TakeRouteResult(const RC_ROUT_CALCULATION_RESULT* pResult, bool bRouteService);
    // The scene move of an active pass: to the vehicle point, or, before the
    // first position (x and y below 1), to the first leg's start place when
    // there is one (no move otherwise).
    void MoveScene();

    CMThread* m_pThread = nullptr;
    std::atomic<bool> m_bWorkerRunning{false};
    bool m_bMMResultUpdated = false;  // guarded by m_sdMMResult
    bool m_bRCResultUpdated = false;  // guarded by m_sdRCResult
    RCHeldRouteRule m_heldRoute;  // whether a result replaces the held route; guarded by m_sdRCResult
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

    // Queues a frame built from 8 data bytes, logging it to strLogger when
    // given; profile frames get their counter first. False without an
    // identifier.
    bool QueueData(uint32_t uiMessageType, const unsigned char* pData, const char* szLogger);
    // Logs the not-loaded line of a link missing from the scene.
    static void LogNotLoaded(const GeoLineKey& key, const char* szWhere);
    // The link of a location (its key, moving the scene to its point).
    MELink* FindLocationLink(const Location& location, const char* szWhere);
    // The line from the location before the one being sent over the
    // locations of location's link and on to the first location of the next
    // link, and that first location's offset.
    bool BuildLinkLine(const Location& location, CMLine& line, double& dBaseOffset) const;
    // Appends a location of the route link at point, its offset grown by the
    // straight distance from the last location (the reference; 0 for the
    // first of the list), and adds that distance to dAhead.
    void AppendLocation(const CMPoint& point, RCResultLink* pRouteLink, std::vector<MELink*>& vecPieces,
                        double& dAhead);
    // Extends the list from the route while it reaches less than 2000 m
    // ahead (step B of CalcuSendData).
    void ExtendLocations(double& dAhead);

    // ADASIS v2 horizon state.
    int m_iSendIndex = 0;
    double m_dCurOffset = 0;
    double m_dPreOffset = 0;
    int m_iStartIndex = 0;
    int m_iResultIndex = 0;
    int m_iLinkIndex = 0;
    int m_iPathIndex = 54;  // the first route gets 0
    std::time_t m_tMetadataTime = 0;
    timeval m_tvSpeedTime{0, 0};
    int m_iHeadingCode = 0;
    double m_dHeadingAngle = 0;
    int m_iSpeed = 0;
    unsigned char m_ucProfileLongCounter = 0;
    unsigned char m_ucProfileShortCounter = 0;
    mutable std::mutex m_mtxTrace;
    HP_PASS_TRACE m_stTrace;
};

// The process-wide provider, created on first use (which reads the DBC file).
HPHorizonProvider* GetSingleton4HorizonProvider();
