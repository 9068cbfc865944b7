/*
 * Converts the landmarks of the tile's parsed NDS data to degrees and links them to the road
 * model. Five steps, one per landmark kind, each fetch their store and pass it to the shared
 * template TransformKind, which converts a record first and then attaches it. With lane data a
 * record goes through its lane range mask to the lane links; without it, signs and markings go to
 * the road link they refer to. The lane sections and road links are looked up here, not made, so
 * they have to exist before this layer runs.
 */
#include "MapEngine/MELandmarkLayer.h"

#include "Common/log/CMLog.h"
#include "MapEngine/MELaneLayer.h"
#include "MapEngine/MELaneLink.h"
#include "MapEngine/MELaneSection.h"
#include "MapEngine/MELink.h"
#include "MapEngine/METile.h"
#include "NDSReader/NDSLandMarkMarking.h"
#include "NDSReader/NDSLandMarkSign.h"
#include "NDSReader/NDSLandmarkPole.h"
#include "NDSReader/NDSLandmarkTrafficLight.h"
#include "NDSReader/NDSLandmarkWall.h"
#include "NDSReader/NDSLaneRange.h"
#include "NDSReader/NDSTileImpl.h"

int MELandmarkLayer::Transform(MAP_APPLICATION app)
{
    TransformSign(app);
    TransformMarking(app);
    TransformTrafficLight(app);
    TransformPole(app);
    TransformWall(app);
    return 0;
}

int MELandmarkLayer::TransformSign(MAP_APPLICATION /*app*/)
{
    const NDSTileImpl* pImpl = GetTileImpl();
    return pImpl == nullptr ? 0 : TransformKind(pImpl->GetSigns(), true);
}

int MELandmarkLayer::TransformMarking(MAP_APPLICATION /*app*/)
{
    const NDSTileImpl* pImpl = GetTileImpl();
    return pImpl == nullptr ? 0 : TransformKind(pImpl->GetLandmarks(), true);
}

int MELandmarkLayer::TransformTrafficLight(MAP_APPLICATION /*app*/)
{
    const NDSTileImpl* pImpl = GetTileImpl();
    return pImpl == nullptr ? 0 : TransformKind(pImpl->GetTrafficLights(), false);
}

int MELandmarkLayer::TransformPole(MAP_APPLICATION /*app*/)
{
    const NDSTileImpl* pImpl = GetTileImpl();
    return pImpl == nullptr ? 0 : TransformKind(pImpl->GetPoles(), false);
}

int MELandmarkLayer::TransformWall(MAP_APPLICATION /*app*/)
{
    const NDSTileImpl* pImpl = GetTileImpl();
    return pImpl == nullptr ? 0 : TransformKind(pImpl->GetWalls(), false);
}

// The lane data test holds for the whole map, so one call sends its records down one route and
// does not mix the two. Null records are passed over.
template <class Key, class Record>
int MELandmarkLayer::TransformKind(const DMFlatMap<Key, Record*>& records, bool bOnRoadLink)
{
    const bool bLaneData = METile::IsContainsHAD();
    for (const auto& entry : records)
    {
        Record* pRecord = entry.second;
        if (pRecord == nullptr)
            continue;
        // Conversion comes before the lookups, so a record that finds no lane or link is in
        // degrees as well. A second pass would convert degrees again.
        pRecord->NDS2WGS();
        if (bLaneData)
        {
            AttachToLaneLinks(pRecord, pRecord->GetLaneRangeMask());
        }
        else if (bOnRoadLink)
        {
            MELink* pLink = m_pTile->GetReferenceLink(pRecord->GetLinkReference());
            if (pLink != nullptr)
                pLink->InsertAttributeElement(pRecord);
        }
    }
    return 0;
}

int MELandmarkLayer::AttachToLaneLinks(DMAttribute* pLandmark, const NDSLaneRangeMask* pMask)
{
    if (pLandmark == nullptr || pMask == nullptr || m_pTile == nullptr)
        return 0;
    MELaneSection* pSection = m_pTile->FindLaneSection(pMask->GetLaneGroupId());
    if (pSection == nullptr)
        return 0;
    // One landmark may go to several lanes: complete ranges at positions 0 and 2 insert the same
    // pointer into lane links 0 and 2.
    for (unsigned char ucLane : MELaneLayer::CoveredLanes(*pMask))
        InsertIntoLaneLink(pSection, ucLane, pLandmark);
    return 0;
}

int MELandmarkLayer::InsertIntoLaneLink(MELaneSection* pSection, unsigned char ucLane, DMAttribute* pLandmark)
{
    MELaneLink* pLane = pSection == nullptr ? nullptr : pSection->GetLaneLink(ucLane);
    if (pLane != nullptr)
        pLane->InsertAttributeElement(pLandmark);
    return 0;
}
