#include "MapEngine/MELandmarkLists.h"

#include <algorithm>

#include "NDSReader/NDSLandMarkMarking.h"
#include "NDSReader/NDSLandMarkSign.h"
#include "NDSReader/NDSLandmarkPole.h"
#include "NDSReader/NDSLandmarkTrafficLight.h"
#include "NDSReader/NDSLandmarkWall.h"

namespace melandmark {

namespace {

bool IsLandmarkCode(AttributeTypeCode code)
{
    return code >= LANDMARK_SIGN && code <= LANDMARK_WALL;
}

template <class T>
AppendResult AppendAs(AttributeStore& store, unsigned char& ucOwned, DMAttribute* pAttr)
{
    T* pRecord = dynamic_cast<T*>(pAttr);
    if (pRecord == nullptr)
        return WRONG_KIND;
    const AttributeTypeCode code = pAttr->GetATC();
    if (DMAttribute* pHeld = store.Find(code))
    {
        // Another record under a landmark code is no list of ours: leave it.
        // A record the list holds already stays once (the lane links of one
        // road link each hand the same landmark on to it).
        auto* pList = dynamic_cast<DMAttributeVectorT<T>*>(pHeld);
        if (pList != nullptr && std::find(pList->begin(), pList->end(), pRecord) == pList->end())
            pList->push_back(pRecord);
        return APPENDED;
    }
    auto* pList = new DMAttributeVectorT<T>();
    pList->SetATC(code);
    pList->push_back(pRecord);
    store.Insert(code, pList);
    ucOwned = static_cast<unsigned char>(ucOwned | (1u << (code - LANDMARK_SIGN)));
    return APPENDED;
}

}  // namespace

AppendResult Append(AttributeStore& store, unsigned char& ucOwned, DMAttribute* pAttr)
{
    if (pAttr == nullptr || !IsLandmarkCode(pAttr->GetATC()))
        return NOT_LANDMARK;
    switch (pAttr->GetATC())
    {
        case LANDMARK_SIGN:
            return AppendAs<NDSLandMarkSign>(store, ucOwned, pAttr);
        case LANDMARK_POLE:
            return AppendAs<NDSLandmarkPole>(store, ucOwned, pAttr);
        case LANDMARK_MARKING:
            return AppendAs<NDSLandMarkMarking>(store, ucOwned, pAttr);
        case LANDMARK_TRAFFIC_LIGHT:
            return AppendAs<NDSLandmarkTrafficLight>(store, ucOwned, pAttr);
        default:
            return AppendAs<NDSLandmarkWall>(store, ucOwned, pAttr);
    }
}

void FreeOwned(AttributeStore& store, unsigned char ucOwned)
{
    for (int code = LANDMARK_SIGN; code <= LANDMARK_WALL; ++code)
    {
        if ((ucOwned & (1u << (code - LANDMARK_SIGN))) != 0)
            delete store.Find(static_cast<AttributeTypeCode>(code));
    }
    store.Clear();
}

}  // namespace melandmark
