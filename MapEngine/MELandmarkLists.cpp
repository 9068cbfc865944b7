#include "MapEngine/MELandmarkLists.h"

#include <algorithm>
#include <memory>
#include <utility>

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
AppendResult AppendAs(AttributeStore& store, OwnedLists& owned, DMAttribute* pAttr)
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
    std::unique_ptr<DMAttributeVectorT<T>> pList(new DMAttributeVectorT<T>());
    pList->SetATC(code);
    pList->push_back(pRecord);
    // The store had nothing under the code, so neither has owned.
    store.Insert(code, owned.Insert(code, std::move(pList)));
    return APPENDED;
}

}  // namespace

AppendResult Append(AttributeStore& store, OwnedLists& owned, DMAttribute* pAttr)
{
    if (pAttr == nullptr || !IsLandmarkCode(pAttr->GetATC()))
        return NOT_LANDMARK;
    switch (pAttr->GetATC())
    {
        case LANDMARK_SIGN:
            return AppendAs<NDSLandMarkSign>(store, owned, pAttr);
        case LANDMARK_POLE:
            return AppendAs<NDSLandmarkPole>(store, owned, pAttr);
        case LANDMARK_MARKING:
            return AppendAs<NDSLandMarkMarking>(store, owned, pAttr);
        case LANDMARK_TRAFFIC_LIGHT:
            return AppendAs<NDSLandmarkTrafficLight>(store, owned, pAttr);
        default:
            return AppendAs<NDSLandmarkWall>(store, owned, pAttr);
    }
}

}  // namespace melandmark
