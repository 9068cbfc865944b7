/*
 * Holds the newest matching result and route for readers on other threads and owns the scene the
 * views draw from. Publishers enter through Update, which picks the store by publisher type and
 * copies the record in under that store's write lock; readers copy it out under the read lock, so
 * neither side keeps a pointer into the other's data. A flag beside each store marks news that has
 * not been fetched. Scene calls are handed to the scene once Initialize has allocated it.
 */
#include "MapDisplay/MDMapDisplay.h"

#include <string>

#include "Common/CMPath.h"
#include "Common/CMPoint.h"
#include "Common/CMRect.h"
#include "Common/CMSingleton.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/DMMapScene.h"

namespace
{
const unsigned char kDisplayLevel = 13;
}

MDMapDisplay::MDMapDisplay() = default;

MDMapDisplay::~MDMapDisplay()
{
    if (m_pMapScene != nullptr)
        DM_FreeMapScene(m_pMapScene);
    m_sharedRCResult.m_Data.clear();
    m_refreshRCResult.clear();
}

int MDMapDisplay::Initialize()
{
    // Allocating again would lose the first scene, whose pointer callers may hold.
    if (m_pMapScene != nullptr)
        return 0;
    std::string strExeDir;
    GetExePath(strExeDir);
    // The result is not needed: a missing file leaves the settings at 0 and the scene is allocated
    // all the same.
    m_config.LoadConfig(strExeDir + "/config/mdconfig.ini");
    // The configured size is kept but not used: the views size the scene.
    m_pMapScene = DM_AllocMapScene(MAP_APP_DISPLAY, kDisplayLevel, m_sizeViewport);
    return 0;
}

int MDMapDisplay::SetMMResult(const _MM_MAP_MATCHING_RESULT& result)
{
    UpdateMapMatchingResult(&result);
    return 0;
}

int MDMapDisplay::GetMMResult(_MM_MAP_MATCHING_RESULT& out)
{
    m_sharedMMResult.LockR();
    out = m_sharedMMResult.m_Data;
    m_sharedMMResult.UnlockR();
    return 0;
}

int MDMapDisplay::SetRCResult(const RC_ROUT_CALCULATION_RESULT& result)
{
    TakeRouteResult(&result, true);
    return 0;
}

int MDMapDisplay::GetRCResult(RC_ROUT_CALCULATION_RESULT& out)
{
    // Done before locking, so that freeing the caller's old legs does not hold up a publisher.
    out.clear();
    m_sharedRCResult.LockR();
    out.AssignClone(m_sharedRCResult.m_Data);
    // Cleared while the read lock still keeps writers out. After the unlock, a route stored right
    // behind this copy would have its flag wiped and go unnoticed.
    m_bRCResultChanged.store(false);
    m_sharedRCResult.UnlockR();
    return 0;
}

void MDMapDisplay::Update(CMObservable* pObservable, void* pRecord)
{
    if (pObservable == nullptr)
        return;
    // The record arrives untyped, so the publisher's type alone decides the cast. A publisher must
    // report the type that matches the record it sends.
    switch (pObservable->GetType())
    {
    case CM_OBSERVABLE_MM_RESULT:
        UpdateMapMatchingResult(static_cast<const _MM_MAP_MATCHING_RESULT*>(pRecord));
        break;
    case CM_OBSERVABLE_RC_RESULT:
        TakeRouteResult(static_cast<const RC_ROUT_CALCULATION_RESULT*>(pRecord), true);
        break;
    case CM_OBSERVABLE_MPP_RESULT:
        TakeRouteResult(static_cast<const RC_ROUT_CALCULATION_RESULT*>(pRecord), false);
        break;
    default:
        break;
    }
}

void MDMapDisplay::UpdateMapMatchingResult(const _MM_MAP_MATCHING_RESULT* pResult)
{
    if (pResult == nullptr)
        return;
    m_sharedMMResult.LockW();
    m_sharedMMResult.m_Data = *pResult;
    m_bMMResultNew.store(true);
    m_sharedMMResult.UnlockW();
}

// Stores without asking m_heldRoute, unlike TakeRouteResult.
void MDMapDisplay::UpdateRouteCalculationResult(const RC_ROUT_CALCULATION_RESULT* pResult)
{
    if (pResult == nullptr)
        return;
    m_sharedRCResult.LockW();
    // The publisher keeps its record: store a copy that owns its legs.
    m_sharedRCResult.m_Data.AssignClone(*pResult);
    m_bRCResultChanged.store(true);
    m_sharedRCResult.UnlockW();
}

void MDMapDisplay::TakeRouteResult(const RC_ROUT_CALCULATION_RESULT* pResult, bool bRouteService)
{
    if (pResult == nullptr)
        return;
    m_sharedRCResult.LockW();
    // Asked under the write lock, so that the decision and the store are one step and no other
    // publisher's result can come between them. When a most probable path arrives while a planned
    // route is held, the answer is false: the stored route and the flag stay as they are and the
    // windows see no change.
    if (m_heldRoute.Replaces(*pResult, bRouteService))
    {
        m_sharedRCResult.m_Data.AssignClone(*pResult);
        m_bRCResultChanged.store(true);
    }
    m_sharedRCResult.UnlockW();
}

int MDMapDisplay::SetLevel(signed char level)
{
    if (m_pMapScene != nullptr)
        m_pMapScene->SetLevel(level);
    return 0;
}

int MDMapDisplay::SetViewport(const CMRect& rect)
{
    if (m_pMapScene != nullptr)
        m_pMapScene->SetViewport(rect.GetSize());
    return 0;
}

int MDMapDisplay::MoveTo(const CMPoint& point)
{
    if (m_pMapScene != nullptr)
        m_pMapScene->MoveTo(point);
    return 0;
}

int MDMapDisplay::Refresh()
{
    if (!m_bNeedRefresh)
        return 0;
    // Tested without the lock, which spares taking it when nothing is new; the copy and the
    // clearing of the flag then happen together under it.
    if (m_bMMResultNew.load())
    {
        m_sharedMMResult.LockR();
        m_refreshMMResult = m_sharedMMResult.m_Data;
        m_bMMResultNew.store(false);
        m_sharedMMResult.UnlockR();
    }
    if (m_bRCResultChanged.load())
    {
        m_sharedRCResult.LockR();
        m_refreshRCResult.AssignClone(m_sharedRCResult.m_Data);
        m_bRCResultChanged.store(false);
        m_sharedRCResult.UnlockR();
    }
    // Works from the refresh copy, so no lock is held while the move loads tiles. Without a new
    // match this is the last point copied.
    MoveTo(m_refreshMMResult.GetPoint());
    Draw();
    return 0;
}

MDMapDisplay* GetSingleton4MapDisplay()
{
    return CMSingleton<MDMapDisplay>::GetSingletonInstance();
}
