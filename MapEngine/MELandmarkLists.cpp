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
        if (auto* pList = dynamic_cast<DMAttributeVectorT<T>*>(pHeld))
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

template <class T>
bool HoldsAs(const AttributeStore& store, const DMAttribute* pAttr)
{
    const auto* pList = dynamic_cast<const DMAttributeVectorT<T>*>(store.Find(pAttr->GetATC()));
    return pList != nullptr && std::find(pList->begin(), pList->end(), pAttr) != pList->end();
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

bool Holds(const AttributeStore& store, const DMAttribute* pAttr)
{
    if (pAttr == nullptr)
        return false;
    switch (pAttr->GetATC())
    {
        case LANDMARK_SIGN:
            return HoldsAs<NDSLandMarkSign>(store, pAttr);
        case LANDMARK_POLE:
            return HoldsAs<NDSLandmarkPole>(store, pAttr);
        case LANDMARK_MARKING:
            return HoldsAs<NDSLandMarkMarking>(store, pAttr);
        case LANDMARK_TRAFFIC_LIGHT:
            return HoldsAs<NDSLandmarkTrafficLight>(store, pAttr);
        case LANDMARK_WALL:
            return HoldsAs<NDSLandmarkWall>(store, pAttr);
        default:
            return false;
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
