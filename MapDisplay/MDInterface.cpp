/*
 * Passes plain function calls on to the one map display object, so that callers need not know its
 * class. No state is kept here: results, flags, scene and settings live in that object, and
 * MD_Destroy ends it. Scene calls have an effect only between MD_Initialize and MD_Destroy.
 */
#include "MapDisplay/MDInterface.h"

#include "Common/CMSingleton.h"
#include "MapDisplay/MDMapDisplay.h"

me_int MD_Initialize()
{
    return GetSingleton4MapDisplay()->Initialize();
}

me_int MD_Destroy()
{
    // The observer, scene and settings pointers handed out below dangle after this, so callers
    // must drop them first.
    CMSingleton<MDMapDisplay>::DestroySingletonInstance();
    return 0;
}

CMObserver* MD_GetObserver4MMResult()
{
    return GetSingleton4MapDisplay()->GetObserver4MMResult();
}

CMObserver* MD_GetObserver4RCResult()
{
    // The same object as MD_GetObserver4MMResult returns; its Update tells the records apart by
    // the type of the publisher.
    return GetSingleton4MapDisplay()->GetObserver4RCResult();
}

me_int MD_SetMMResult(const _MM_MAP_MATCHING_RESULT& result)
{
    return GetSingleton4MapDisplay()->SetMMResult(result);
}

me_int MD_SetRCResult(const RC_ROUT_CALCULATION_RESULT& result)
{
    return GetSingleton4MapDisplay()->SetRCResult(result);
}

me_int MD_GetMMResult(_MM_MAP_MATCHING_RESULT& out)
{
    return GetSingleton4MapDisplay()->GetMMResult(out);
}

me_int MD_GetRCResult(RC_ROUT_CALCULATION_RESULT& out)
{
    return GetSingleton4MapDisplay()->GetRCResult(out);
}

bool MD_IsRCResultChanged()
{
    // The flag is shared by all callers: once one has fetched the route, the others read false
    // here until another route is stored.
    return GetSingleton4MapDisplay()->IsRCResultChanged();
}

me_int MD_SetLevel(signed char level)
{
    return GetSingleton4MapDisplay()->SetLevel(level);
}

me_int MD_SetViewport(CMRect& rect)
{
    // Just the size of the rectangle counts; its position does not move the scene.
    return GetSingleton4MapDisplay()->SetViewport(rect);
}

me_int MD_MoveTo(CMPoint& point)
{
    return GetSingleton4MapDisplay()->MoveTo(point);
}

me_int MD_SetScale(int scale)
{
    return GetSingleton4MapDisplay()->SetScale(scale);
}

me_int MD_GetScale()
{
    return GetSingleton4MapDisplay()->GetScale();
}

me_int MD_ZoomIn()
{
    return GetSingleton4MapDisplay()->ZoomIn();
}

me_int MD_ZoomOut()
{
    return GetSingleton4MapDisplay()->ZoomOut();
}

me_int MD_Refresh()
{
    return GetSingleton4MapDisplay()->Refresh();
}

DMMapScene* GetMapScene()
{
    return GetSingleton4MapDisplay()->GetMapScene();
}

const MDConfig* GetMDConfig()
{
    return &GetSingleton4MapDisplay()->GetConfig();
}
