#include "MapEngine/MEBmdLayer.h"

#include <memory>
#include <utility>

#include "Common/log/CMLog.h"
#include "MapEngine/MELink.h"
#include "MapEngine/MERoutingGeoLayer.h"
#include "MapEngine/METile.h"
#include "MapModel/DMAttribute.h"
#include "NDSReader/NDSLinktoMapLineRef.h"
#include "NDSReader/NDSMapline.h"
#include "NDSReader/NDSMaplineAttr.h"
#include "NDSReader/NDSTileImpl.h"

namespace {

// Link index of the virtual links made from map lines.
const unsigned short MAP_LINE_INDEX = 0xFFFF;

// The first reference of the record to a map line of this tile, or null.
const MapLine* FirstMapLineOfTile(const NDSLinktoMapLineRef& ref, int iTileId)
{
    for (const auto& entry : ref.GetMapLines())
    {
        if (entry.second.m_iTileId == iTileId)
            return &entry.second;
    }
    return nullptr;
}

}  // namespace

void MEBmdLayer::AppendShape(MELink& link, const NDSMapline& line, double dCentreX, double dCentreY)
{
    CMLine& shape = *link.GetShapePoints();
    double x = dCentreX;
    double y = dCentreY;
    for (const CMSize& step : line.m_vecSteps)
    {
        x += step.Width();
        y += step.Height();
        shape.addPoint(x, y);
    }
}

void MEBmdLayer::CopyAttributes(MELink& link, const NDSMaplineAttr& attr)
{
    link.SetPriorityRoadClass(attr.GetPriorityRoadClass());
    link.SetLinkType(attr.GetLinkType());
    link.SetTravelDirection(attr.GetTravelDirection());
    link.SetFunctionalRoadClass(0);
    link.SetToll(attr.GetToll());
    link.SetFerry(attr.GetFerry() != 0);
    link.SetTunnel(attr.GetTunnel() != 0);
    link.SetBridge(attr.GetBridge() != 0);
    link.SetControlledAccess(attr.GetControlledAccess() != 0);
    link.SetSeviceArea(attr.GetServiceArea() != 0);
    link.SetUrban(false);
    link.SetComplexIntesection(false);
    link.SetPluralJunction(false);
    link.SetMotorway(false);
}

int MEBmdLayer::Transform(MAP_APPLICATION /*app*/)
{
    NDSTileImpl* pImpl = GetTileImpl();
    if (pImpl == nullptr)
        return 0;
    const int iTile = m_pTile->GetKey();
    const CMPoint centre = m_pTile->Center();

    // Route links take the shape of the first map line of this tile they
    // name; that line is then drawn by the link and makes no link of its own.
    // A link that has a shape from its geo line already keeps it: matching,
    // routing, the horizon and the drive simulation follow that shape, and
    // the map line's points after it would lead the road back to its start
    // and along it a second time.
    for (const auto& entry : pImpl->GetRouteLinkMapLineReferenceList())
    {
        if (entry.second == nullptr)
            continue;
        MELink* pLink = FindLink(GeoLineKey(entry.first.m_iTileId, entry.first.m_usIndex, 0));
        if (pLink == nullptr)
            continue;
        const MapLine* pRef = FirstMapLineOfTile(*entry.second, iTile);
        if (pRef == nullptr)
            continue;
        NDSMapline* pLine = pImpl->FindMapline(LinkKey(iTile, pRef->m_usMapLineId));
        if (pLine == nullptr)
            continue;
        pLine->SetExternal(false);
        if (pLink->GetShapePoints()->getNumPoints() == 0)
            AppendShape(*pLink, *pLine, centre.getX(), centre.getY());
        // A link that carries its routing tile's fixed road attribute set
        // keeps it: the display set knows no motorway, urban or functional
        // class, and the link reads the same whichever client loaded the
        // tile first.
        if (pLink->GetAttribute(ROAD_FIXED_ATTR) != nullptr)
            continue;
        const NDSMaplineAttr* pAttr = pImpl->FindMaplineAttr(RoadFixedAttrKey(iTile, pLine->GetMaplineAttrIndex()));
        if (pAttr != nullptr)
            CopyAttributes(*pLink, *pAttr);
    }

    // Every other map line becomes a virtual link of its own.
    MERoutingGeoLayer* pGeoLayer = m_pTile->GetRoutingGeoLayer();
    for (const auto& entry : pImpl->GetMaplines())
    {
        const NDSMapline* pLine = entry.second;
        if (pLine == nullptr || !pLine->IsExternal())
            continue;
        const GeoLineKey key(iTile, MAP_LINE_INDEX, entry.first.m_usIndex);
        if (m_pTile->FindLink(key) != nullptr || pGeoLayer->FindLink(key) != nullptr)
        {
            LOG4CPLUS_WARN_FMT(GetSubLogger("MapEngine"),
                               "tile %d: a link keyed like map line %u is held already; the map line is not drawn",
                               iTile, static_cast<unsigned>(entry.first.m_usIndex));
            continue;
        }
        std::unique_ptr<MELink> pLink(new MELink());
        pLink->SetTile(m_pTile);
        pLink->SetKey(key);
        pLink->SetVirtual(true);
        pLink->SetRoutLink(true);
        pLink->SetInternalLink(false);
        AppendShape(*pLink, *pLine, centre.getX(), centre.getY());
        const NDSMaplineAttr* pAttr = pImpl->FindMaplineAttr(RoadFixedAttrKey(iTile, pLine->GetMaplineAttrIndex()));
        if (pAttr != nullptr)
            CopyAttributes(*pLink, *pAttr);
        m_pTile->InsertLink(std::move(pLink));
    }
    return 0;
}
