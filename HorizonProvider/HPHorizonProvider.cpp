/*
 * Receives matching and route results on the publishers' threads and turns them, on a worker
 * thread, into ADASIS v2 CAN frames, ADASIS v3 steps or both. Update stores a result in a locked
 * holder and flags it; Run copies flagged results into members that belong to the worker, moves
 * the map scene and calls the builders for the configured version. Construction reads the CAN
 * identifiers, which MakeFrame needs for its frames. Initialize loads the configuration and
 * allocates the scene, and has to come before the first pass: without a scene, MoveScene does
 * nothing and FindLink returns null.
 */
#include "HorizonProvider/HPHorizonProvider.h"

#include <cstring>

#include "Common/CMPath.h"
#include "Common/CMSingleton.h"
#include "Common/CMTile.h"
#include "Common/communication/CanProcess/CommonCan.h"
#include "Common/communication/CanProcess/DBCIterator.h"
#include "Common/communication/ZMQ/Publisher.h"
#include "Common/log/CMLog.h"
#include "HorizonProvider/ADASISv2FrameLayout.h"
#include "HorizonProvider/HPFrameLog.h"
#include "HorizonProvider/HPPoolWorker.h"
#include "HorizonProvider/HProvider_V3.h"
#include "HorizonProvider/ProtobufCommunication.h"
#include "HorizonProvider/ProcMessage.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELink.h"
#include "NDSReader/NDSCurvature.h"
#include "NDSReader/NDSSlope.h"

const char* const HP_DBC_FILE_NAME = "200v2.0.3-D2.2-ADASIS_v2_Specification.0.dbc";

namespace {

// The scene's level and size in tiles of that level each way; the worker's
// pause between passes.
const unsigned char kSceneLevel = 13;
const int kSceneTiles = 4;
const unsigned int kPassPauseMS = 100;

// A vehicle point with x and y both below this (degrees) is no position yet.
const double kNoPositionBelow = 1.0;

// The DBC message names of the six ADASIS v2 message types, by type.
struct DbcName
{
    uint32_t uiType;
    const char* szName;
};
// GetDbcId goes through this table to reset, fill and check the identifiers. A type added here
// needs a case in IdMemberOf as well, because that returns a null member pointer for unknown types
// and GetDbcId dereferences the result unchecked.
const DbcName kDbcNames[] = {
    {AV2_MSG_POSITION, "ADAS_Position"},           {AV2_MSG_SEGMENT, "ADAS_Segment"},
    {AV2_MSG_STUB, "ADAS_Stub"},                   {AV2_MSG_PROFILE_SHORT, "ADAS_Profile_Short"},
    {AV2_MSG_PROFILE_LONG, "ADAS_Profile_Long"},   {AV2_MSG_METADATA, "ADAS_Metadata"},
};

log4cplus::Logger Log()
{
    return GetSubLogger("HP");
}

}  // namespace

HPHorizonProvider* GetSingleton4HorizonProvider()
{
    return CMSingleton<HPHorizonProvider>::GetSingletonInstance();
}

HPHorizonProvider::HPHorizonProvider()
{
    SetName("HorizonProvider");
    // MainLoop is static, so the object itself travels as the thread context and comes back as
    // pContext.
    SetThreadProc(&HPHorizonProvider::MainLoop);
    SetThreadContext(this);
    std::string strExeDir;
    GetExePath(strExeDir);
    GetDbcId(strExeDir + "/" + HP_DBC_FILE_NAME);
}

HPHorizonProvider::~HPHorizonProvider()
{
    // The worker ends before anything is freed, since a running pass uses the scene, the v3
    // provider and the route copies.
    HPStopWorker(m_pThread, m_bWorkerRunning);
    // The receive task hands requests to the v3 provider: it goes first.
    DeleteSingletonProtobufCommunication();
    DeleteSingleton4HProviderV3();
    ZMQ::Publisher::releaseInstance();
    if (m_pMapScene != nullptr)
        DM_FreeMapScene(m_pMapScene);
    // The horizon list holds pointers into m_stRCResult, so it is emptied before that route is
    // cleared below.
    BuildData();
    m_sdRCResult.LockW();
    m_sdRCResult.m_Data.clear();
    m_sdRCResult.UnlockW();
    m_stRCResult.clear();
}

long HPHorizonProvider::Initialize(bool bStartWorker)
{
    if (m_bInitialized)
        return -1;
    std::string strExeDir;
    GetExePath(strExeDir);
    m_config.LoadConfig(strExeDir + "/config/hpconfig.ini");
    // The extent follows from the level: four tile widths by four tile heights, so changing
    // kSceneLevel also changes the area covered.
    m_sizeScene = CMSize(kSceneTiles * GetTileWidth(kSceneLevel), kSceneTiles * GetTileHeight(kSceneLevel));
    m_pMapScene = DM_AllocMapScene(MAP_APP_HP, kSceneLevel, m_sizeScene);
    // Set before the worker is started, so a failed start is final too: another call returns -1
    // and does not allocate a second scene.
    m_bInitialized = true;
    // Without a worker the caller drives the passes by calling Run; neither the send queue nor the
    // v3 parts are started here.
    if (!bStartWorker)
        return 0;
    // The send queue is started ahead of the provider's worker, whose passes put frames into it.
    GetSingleton4ProcMessage()->Start();
    const int iVersion = m_config.GetAdasisVersion();
    // The v3 provider binds its publisher and then gives subscribers 500 ms
    // to connect: that wait is taken here, before the worker runs, so that
    // the first matched cycle goes out at once in both versions.
    if (iVersion == 1 || iVersion == 3)
        GetSingleton4HProviderV3();
    const long lResult = HPStartWorker(this, m_pThread, m_bWorkerRunning);
    // The receive task starts last, when the v3 provider it hands requests to exists. It starts
    // even if the worker did not; lResult still reports that failure.
    if (iVersion == 1 || iVersion == 3)
        GetSingletonProtobufCommunication()->Initialize();
    return lResult;
}

void HPHorizonProvider::Update(CMObservable* pPublisher, void* pRecord)
{
    if (pPublisher == nullptr)
        return;
    // pRecord carries no type of its own, so the publisher's type alone decides the cast; a
    // publisher has to pass the record that belongs to its type.
    switch (pPublisher->GetType())
    {
    case CM_OBSERVABLE_MM_RESULT:
        UpdateMapMatchingResult(static_cast<const _MM_MAP_MATCHING_RESULT*>(pRecord));
        break;
    case CM_OBSERVABLE_RC_RESULT:
        TakeRouteResult(static_cast<const RC_ROUT_CALCULATION_RESULT*>(pRecord), true);
        break;
    // A most probable path has the same record type as a planned route and shares its holder; only
    // the false flag tells them apart for the replacement rule.
    case CM_OBSERVABLE_MPP_RESULT:
        TakeRouteResult(static_cast<const RC_ROUT_CALCULATION_RESULT*>(pRecord), false);
        break;
    default:
        break;
    }
}

long HPHorizonProvider::UpdateMapMatchingResult(const _MM_MAP_MATCHING_RESULT* pResult)
{
    if (pResult == nullptr)
        return 0;
    // Value and flag change under one lock, so Run cannot see the flag without its value. Only the
    // newest result is kept: of two that arrive between passes, the first is overwritten.
    m_sdMMResult.LockW();
    m_sdMMResult.m_Data = *pResult;
    m_bMMResultUpdated = true;
    m_sdMMResult.UnlockW();
    return 0;
}

long HPHorizonProvider::UpdateRouteCalculationResult(const RC_ROUT_CALCULATION_RESULT* pResult)
{
    if (pResult == nullptr)
        return 0;
    // Stores the route without consulting m_heldRoute; that rule applies only to results that come
    // through Update.
    m_sdRCResult.LockW();
    m_sdRCResult.m_Data.AssignClone(*pResult);
    m_bRCResultUpdated = true;
    m_sdRCResult.UnlockW();
    return 0;
}

void HPHorizonProvider::TakeRouteResult(const RC_ROUT_CALCULATION_RESULT* pResult, bool bRouteService)
{
    if (pResult == nullptr)
        return;
    m_sdRCResult.LockW();
    // The rule is asked under the lock that also covers the copy, so no other publisher can change
    // the held route between decision and assignment.
    if (!m_heldRoute.Replaces(*pResult, bRouteService))
    {
        // Unlocked before logging, so that the worker does not wait for the log; the message reads
        // only pResult.
        m_sdRCResult.UnlockW();
        LOG4CPLUS_INFO_FMT(GetSubLogger("HP"), "a most probable path (%u legs) left aside: a planned route is held",
                           static_cast<unsigned>(pResult->m_vecResult.size()));
        return;
    }
    m_sdRCResult.m_Data.AssignClone(*pResult);
    m_bRCResultUpdated = true;
    m_sdRCResult.UnlockW();
}

void* HPHorizonProvider::MainLoop(void* pContext)
{
    HPHorizonProvider* pThis = static_cast<HPHorizonProvider*>(pContext);
    if (pThis != nullptr)
        HPWorkerLoop(pThis->m_pThread, pThis->m_bWorkerRunning, kPassPauseMS, [pThis] { pThis->Run(); });
    return nullptr;
}

long HPHorizonProvider::Run()
{
    bool bNewResult = false;
    m_sdMMResult.LockW();
    if (m_bMMResultUpdated)
    {
        m_stMMResult = m_sdMMResult.m_Data;
        m_bMMResultUpdated = false;
        bNewResult = true;
    }
    m_sdMMResult.UnlockW();

    bool bNewRoute = false;
    m_sdRCResult.LockW();
    // The deep copy gives the worker legs of its own, so a publisher may replace the holder's
    // route while the pass is still building from this one.
    if (m_bRCResultUpdated)
    {
        // The horizon list points into the old route: the builder rebuilds
        // it in this pass, which took a new route.
        m_stRCResult.AssignClone(m_sdRCResult.m_Data);
        m_bRCResultUpdated = false;
        bNewRoute = true;
    }
    m_sdRCResult.UnlockW();

    // Written on idle passes too, so the flag does not stay true after the pass that took the
    // route.
    m_bNewRoutePass = bNewRoute;
    // Either input is enough for a pass. A new route alone is built with the matching result kept
    // from an earlier pass, or with the default one if none has come yet.
    if (!bNewResult && !bNewRoute)
        return 0;

    {
        // The build list is emptied here and the builders append to it, so it describes this pass
        // only.
        std::lock_guard<std::mutex> guard(m_mtxTrace);
        ++m_stTrace.ulActivePasses;
        m_stTrace.vecLastBuilds.clear();
        m_stTrace.bLastNewRoute = bNewRoute;
        m_stTrace.stLastPoint = m_stMMResult.GetPoint();
    }

    MoveScene();

    // Version 1 builds v2 first and adds v3 only when DM_IsContainsHAD is true, which leaves 2, 3
    // in the trace; version 3 builds v3 without asking. Any other number moves the scene but
    // builds nothing.
    switch (m_config.GetAdasisVersion())
    {
    case 1:
        BuildEHorizon();
        if (DM_IsContainsHAD())
            BuildEHorizonV3();
        break;
    case 2:
        BuildEHorizon();
        break;
    case 3:
        BuildEHorizonV3();
        break;
    default:
        break;
    }
    return 0;
}

void HPHorizonProvider::MoveScene()
{
    if (m_pMapScene == nullptr)
        return;
    const CMPoint point = m_stMMResult.GetPoint();
    // Both coordinates have to be below the limit: (0, 0) counts as no position, while (0.5, 45)
    // is used as a real one.
    if (point.getX() < kNoPositionBelow && point.getY() < kNoPositionBelow)
    {
        if (m_stRCResult.IsExistRoute() && m_stRCResult.m_vecResult.front() != nullptr)
            m_pMapScene->MoveTo(m_stRCResult.m_vecResult.front()->m_stStart.m_stPoint);
        return;
    }
    m_pMapScene->MoveTo(point);
}

long HPHorizonProvider::BuildEHorizonV3()
{
    {
        // The trace lock is released before the step, so GetPassTrace does not wait for a build.
        std::lock_guard<std::mutex> guard(m_mtxTrace);
        ++m_stTrace.ulV3Builds;
        m_stTrace.vecLastBuilds.push_back(3);
    }
    // Initialize normally has created the provider by now. When it ran without a worker, the first
    // pass creates it here and takes the wait for subscribers.
    GetSingleton4HProviderV3()->Step(m_stRCResult, m_bNewRoutePass, m_stMMResult);
    return 0;
}

// Only clears, and builds nothing. The offsets, indexes and counters of the v2 horizon keep their
// values, so a caller that starts a new path has to reset those itself.
long HPHorizonProvider::BuildData()
{
    m_vecLocation.clear();
    m_mapProfileWait.clear();
    return 0;
}

MELink* HPHorizonProvider::FindLink(const RC_LINK_KEY& key, CMPoint* pPoint)
{
    if (m_pMapScene == nullptr)
        return nullptr;
    MELink* pLink = m_pMapScene->FindLink(key.m_stKey);
    // A caller that passes no point gets null without an error line and without a scene move.
    if (pLink != nullptr || pPoint == nullptr)
        return pLink;
    // The scene stays at this point afterwards; it is not moved back, so later lookups in the same
    // pass search around the new place.
    m_pMapScene->MoveTo(*pPoint);
    pLink = m_pMapScene->FindLink(key.m_stKey);
    if (pLink == nullptr)
    {
        LOG4CPLUS_ERROR_FMT(Log(), "horizon provider: link %d/%u/%u not in the scene, also after moving it to (%.7f, %.7f)",
                            key.m_stKey.m_iTileId, static_cast<unsigned>(key.m_stKey.m_usIndex),
                            static_cast<unsigned>(key.m_stKey.m_usOrdinal), pPoint->getX(), pPoint->getY());
    }
    return pLink;
}

uint32_t HPHorizonProvider::GetAdasValue(_LOCATION& location, std::vector<MELink*>& vecPieces)
{
    location.m_bHasSlopeCurvature = false;
    for (MELink* pPiece : vecPieces)
    {
        if (pPiece == nullptr || !pPiece->HasAdasAttr())
            continue;
        const CMLine* pShape = pPiece->GetShapePoints();
        const int nPoints = pShape->getNumPoints();
        if (nPoints == 2)
            continue;
        // Only inner points are tested: a piece of five points tries indexes 1, 2 and 3. A
        // location on an end point of the piece finds no match there.
        for (int i = 1; i + 1 < nPoints; ++i)
        {
            OGRPoint shapePoint;
            pShape->getPoint(i, &shapePoint);
            // The coordinates are compared exactly, with no tolerance, so the location must carry
            // the shape point's own values; a rounded or recomputed point does not match.
            if (shapePoint.getX() != location.m_point.getX() || shapePoint.getY() != location.m_point.getY())
                continue;
            const NDSCurvature* pCurvature = pPiece->GetCurvature();
            const NDSSlope* pSlope = pPiece->GetSlope();
            // Both tables must be present before either is read. They are keyed by shape index: if
            // index 2 has curvature 40 and no slope entry, the location gets 40 and 0 and is
            // marked as having values.
            if (pCurvature != nullptr && pSlope != nullptr)
            {
                // A value that only one table has: the other one reads 0.
                const auto itCurve = pCurvature->GetCurvaturePoints().find(static_cast<unsigned short>(i));
                const auto itSlope = pSlope->GetSlopePoints().find(static_cast<unsigned short>(i));
                const bool bCurve = itCurve != pCurvature->GetCurvaturePoints().end();
                const bool bSlope = itSlope != pSlope->GetSlopePoints().end();
                if (bCurve || bSlope)
                {
                    location.m_bHasSlopeCurvature = true;
                    location.m_sCurvature = bCurve ? static_cast<int16_t>(itCurve->second) : 0;
                    location.m_sSlope = bSlope ? static_cast<int16_t>(itSlope->second) : 0;
                }
            }
            // The first match ends the search, even when the tables had nothing for it. The result
            // is then 1 with m_bHasSlopeCurvature still false, so callers have to check that flag
            // before using the values.
            location.m_usPieceOrdinal = static_cast<int16_t>(pPiece->GetKey().m_usOrdinal);
            location.m_sShapeIndex = static_cast<int16_t>(i);
            return 1;
        }
    }
    return 0;
}

double HPHorizonProvider::zevra_get_distance_in_meter(const CMPoint& a, const CMPoint& b)
{
    return a.Distance(b);
}

// Returning a pointer to member lets the reset, the fill and the lookup share one mapping from
// type to identifier; it is applied to an object with ->*.
int HPHorizonProvider::* HPHorizonProvider::IdMemberOf(uint32_t uiMessageType)
{
    switch (uiMessageType)
    {
    case AV2_MSG_POSITION: return &HPHorizonProvider::m_iPositionId;
    case AV2_MSG_SEGMENT: return &HPHorizonProvider::m_iSegmentId;
    case AV2_MSG_STUB: return &HPHorizonProvider::m_iStubId;
    case AV2_MSG_PROFILE_SHORT: return &HPHorizonProvider::m_iProfileShortId;
    case AV2_MSG_PROFILE_LONG: return &HPHorizonProvider::m_iProfileLongId;
    case AV2_MSG_METADATA: return &HPHorizonProvider::m_iMetadataId;
    default: return nullptr;
    }
}

long HPHorizonProvider::GetDbcId(const std::string& strDbcFile)
{
    // Reset before the file is checked, so an unreadable file leaves all six at -1 and a second
    // read keeps nothing from the first.
    for (const DbcName& name : kDbcNames)
        this->*IdMemberOf(name.uiType) = -1;
    // Only a regular file is read: a FIFO or device could block start-up.
    if (!IsRegularFile(strDbcFile))
    {
        LOG4CPLUS_ERROR_FMT(Log(), "horizon provider: cannot read the DBC file %s; no ADASIS v2 frame is sent",
                            strDbcFile.c_str());
        return 0;
    }
    const DBCIterator dbc(strDbcFile);
    for (const Message& message : dbc)
    {
        const std::string strName = message.getName();
        for (const DbcName& name : kDbcNames)
        {
            if (strName == name.szName)
                this->*IdMemberOf(name.uiType) = static_cast<int>(message.getId());
        }
    }
    for (const DbcName& name : kDbcNames)
    {
        // Still -1 means that no message had this name. Without ADAS_Stub, for example, m_iStubId
        // stays -1 and MakeFrame refuses STUB frames while the other kinds go out.
        if (this->*IdMemberOf(name.uiType) < 0)
            LOG4CPLUS_ERROR_FMT(Log(), "horizon provider: the DBC file %s names no %s; no such frame is sent",
                                strDbcFile.c_str(), name.szName);
    }
    return 0;
}

int HPHorizonProvider::GetDbcIdOf(uint32_t uiMessageType) const
{
    int HPHorizonProvider::*pMember = IdMemberOf(uiMessageType);
    return pMember != nullptr ? this->*pMember : -1;
}

bool HPHorizonProvider::MakeFrame(uint32_t uiMessageType, const unsigned char* pData, canBusElem& elem) const
{
    const int iId = GetDbcIdOf(uiMessageType);
    // Checked before elem is written, so the caller's element is unchanged when the result is
    // false.
    if (iId < 0 || pData == nullptr)
        return false;
    elem = canBusElem();
    elem.frame.can_id = static_cast<canid_t>(iId);
    elem.frame.can_dlc = 8;
    // Eight bytes are copied whatever the message type, so pData must point to at least that many.
    std::memcpy(elem.frame.data, pData, 8);
    return true;
}

bool HPHorizonProvider::SendFrameDirect(uint32_t uiMessageType, const unsigned char* pData) const
{
    canBusElem elem;
    if (!MakeFrame(uiMessageType, pData, elem))
        return false;
    // Bypasses the send queue, so this frame does not wait behind the ones queued earlier.
    GetSingleton4CommonCan()->zevra_CANPutMessage(elem);
    return true;
}

bool HPHorizonProvider::QueueFrame(uint32_t uiMessageType, const unsigned char* pData) const
{
    canBusElem elem;
    if (!MakeFrame(uiMessageType, pData, elem))
        return false;
    GetSingleton4ProcMessage()->PutMessage(elem);
    return true;
}

std::string HPHorizonProvider::OpenRouteLogs()
{
    std::string strExeDir;
    GetExePath(strExeDir);
    return HPOpenRouteLogs(strExeDir + "/log", std::time(nullptr));
}

void HPHorizonProvider::ADDLOGFile(const can_frame& frame, const std::string& strLoggerName)
{
    HPLogFrame(frame, strLoggerName);
}

void HPHorizonProvider::ADDLOGFile(const av2_profile_long_t& profile, const std::string& strLoggerName)
{
    HPLogProfile(profile, strLoggerName);
}

HP_PASS_TRACE HPHorizonProvider::GetPassTrace() const
{
    // The copy is made under the lock, so the caller's list of builds cannot change while a pass
    // appends to the original.
    std::lock_guard<std::mutex> guard(m_mtxTrace);
    return m_stTrace;
}
