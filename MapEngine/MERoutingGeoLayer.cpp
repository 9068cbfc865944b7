#include "MapEngine/MERoutingGeoLayer.h"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "Common/log/CMLog.h"
#include "MapEngine/MELink.h"
#include "MapEngine/MENode.h"
#include "MapEngine/METile.h"
#include "NDSReader/NDSCurvature.h"
#include "NDSReader/NDSGeoLine.h"
#include "NDSReader/NDSGuideAttr.h"
#include "NDSReader/NDSGuideAttrFts.h"
#include "NDSReader/NDSLaneWidth.h"
#include "NDSReader/NDSLink.h"
#include "NDSReader/NDSNode.h"
#include "NDSReader/NDSSlope.h"
#include "NDSReader/NDSTileImpl.h"

namespace {

log4cplus::Logger Logger()
{
    return GetSubLogger("MapEngine");
}

// The points of one shape, gathered before they go into the line at once.
typedef std::vector<OGRRawPoint> ShapePoints;

// Appends the position of the node's NDS node (NDS units) and keeps it in
// last; false, nothing appended, for a missing node or one without an NDS node.
bool AppendNode(ShapePoints& shape, const MENode* pNode, OGRRawPoint& last)
{
    const NDSNode* pNdsNode = pNode == nullptr ? nullptr : pNode->GetNDSNode();
    if (pNdsNode == nullptr)
        return false;
    const CMPoint& position = pNdsNode->GetPosition();
    last = OGRRawPoint(position.getX(), position.getY());
    shape.push_back(last);
    return true;
}

// Appends, from `from` on, each step added to the point before it.
void AppendSteps(ShapePoints& shape, const OGRRawPoint& from, const std::vector<CMSize>& steps)
{
    double x = from.x;
    double y = from.y;
    for (const CMSize& step : steps)
    {
        x += step.Width();
        y += step.Height();
        shape.emplace_back(x, y);
    }
}

// Appends the points to the line (x and y; an empty 2D line takes them in
// one allocation).
void AddPoints(CMLine& line, const ShapePoints& points)
{
    if (points.empty())
        return;
    if (line.getNumPoints() == 0 && !line.Is3D())
    {
        line.setPoints(static_cast<int>(points.size()), points.data());
        return;
    }
    for (const OGRRawPoint& point : points)
        line.addPoint(point.x, point.y);
}

// Attaches every record of kind T in the vectors to the link its key names.
template <class T>
void AttachAll(METile& tile, const NDSTileImpl::AttributeVectorMap& store)
{
    for (const auto& entry : store)
    {
        if (entry.second == nullptr)
            continue;
        MELink* pLink = tile.GetReferenceLink(entry.first);
        if (pLink == nullptr)
            continue;
        for (DMAttribute* pAttr : *entry.second)
        {
            if (dynamic_cast<T*>(pAttr) != nullptr)
                pLink->InsertAttribute(pAttr);
        }
    }
}

// Attaches the records of kind T of the store storeOf gives of the tile
// container (none: nothing); -1 without a tile or tile container, else 0.
template <class T, class StoreOf>
int AttachKind(METile* pTile, const NDSTileImpl* pImpl, StoreOf storeOf)
{
    if (pTile == nullptr || pImpl == nullptr)
        return -1;
    const NDSTileImpl::AttributeVectorMap* pStore = storeOf(*pImpl);
    if (pStore != nullptr)
        AttachAll<T>(*pTile, *pStore);
    return 0;
}

}  // namespace

MERoutingGeoLayer::MERoutingGeoLayer(METile* pTile) : MEMapLayer(pTile) {}

MERoutingGeoLayer::~MERoutingGeoLayer()
{
    m_stLinks.Free();
    m_stNodes.Free();
}

int MERoutingGeoLayer::InsertLink(std::unique_ptr<MELink> pLink)
{
    return KeepLink(std::move(pLink)) == nullptr ? -1 : 0;
}

int MERoutingGeoLayer::InsertNode(std::unique_ptr<MENode> pNode)
{
    return KeepNode(std::move(pNode)) == nullptr ? -1 : 0;
}

MELink* MERoutingGeoLayer::KeepLink(std::unique_ptr<MELink> pLink)
{
    const GeoLineKey key = pLink ? pLink->GetKey() : GeoLineKey();
    return m_stLinks.Keep(key, std::move(pLink));
}

MENode* MERoutingGeoLayer::KeepNode(std::unique_ptr<MENode> pNode)
{
    const ME_NODE_KEY key = pNode ? pNode->GetKey() : ME_NODE_KEY();
    return m_stNodes.Keep(key, std::move(pNode));
}

MELink* MERoutingGeoLayer::MakePiece(const NDSGeoLine& line)
{
    NDSTileImpl* pImpl = GetTileImpl();
    const GeoLineKey& key = line.GetKey();
    std::unique_ptr<MELink> pLink(new MELink());
    pLink->SetTile(m_pTile);
    pLink->SetVirtual(true);
    pLink->SetRoutLink(true);
    pLink->SetKey(key);
    const bool bInternal = key.m_iTileId == m_pTile->GetKey();
    pLink->SetInternalLink(bInternal);
    if (bInternal)
        pLink->SetNDSLink(pImpl->FindLink(LinkKey(key.m_iTileId, key.m_usIndex)));
    pLink->SetLength(static_cast<float>(static_cast<double>(line.GetLength()) / 100.0));
    m_pTile->InsertLink(std::move(pLink));
    return m_stLinks.Find(key);
}

int MERoutingGeoLayer::TransformShape()
{
    NDSTileImpl* pImpl = GetTileImpl();
    if (m_pTile == nullptr || pImpl == nullptr)
        return 0;
    const CMPoint tileCentre = pImpl->Center();
    const OGRRawPoint centre(tileCentre.getX(), tileCentre.getY());
    std::size_t withoutLink = 0;
    ShapePoints points;
    // Geo lines and the tile's links share the key order: one walk along the
    // links finds each line's link. The walk holds a position, not an
    // iterator: within the tile's transform the pieces made on the way join
    // the links at the end of the step, but called on its own the layer
    // files each piece at once, before the walk's position or at it, and
    // the walk then steps over it.
    const DMFlatMap<GeoLineKey, MELink*>& links = m_pTile->GetLinks();
    std::size_t uiWalk = 0;
    for (const auto& entry : pImpl->GetGeoLines())
    {
        const NDSGeoLine* pLine = entry.second;
        if (pLine == nullptr)
            continue;
        const unsigned char ucType = pLine->m_ucShapePointType;
        const GeoLineKey& lineKey = pLine->GetKey();
        MELink* pLink = nullptr;
        if (lineKey < entry.first || entry.first < lineKey)
        {
            pLink = m_pTile->FindLink(lineKey);
        }
        else
        {
            while (uiWalk < links.size() && links.begin()[uiWalk].first < lineKey)
                ++uiWalk;
            if (uiWalk < links.size() && !(lineKey < links.begin()[uiWalk].first))
                pLink = links.begin()[uiWalk].second;
        }
        if (pLink == nullptr)
        {
            // Only route-link pieces make links; the shape of a base link
            // whose link is missing has nothing to go on.
            if (ucType != ROUTE_LINK)
            {
                ++withoutLink;
                continue;
            }
            pLink = MakePiece(*pLine);
        }
        ShapePoints& shape = points;
        shape.clear();
        OGRRawPoint last;
        switch (ucType)
        {
            case BASE_LINK_NO_GEOMETRY:
                AppendNode(shape, pLink->GetStartNode(), last);
                AppendNode(shape, pLink->GetEndNode(), last);
                break;
            case BASE_LINK_WITH_GEOMETRY:
                if (AppendNode(shape, pLink->GetStartNode(), last))
                    AppendSteps(shape, last, pLine->m_vecSteps);
                AppendNode(shape, pLink->GetEndNode(), last);
                break;
            case ROUTE_LINK:
                AppendSteps(shape, centre, pLine->m_vecSteps);
                break;
            default:
                break;
        }
        AddPoints(*pLink->GetShapePoints(), points);
    }
    if (withoutLink > 0)
        LOG4CPLUS_WARN_FMT(Logger(), "tile %d: %zu base-link shapes name no link of the tile; skipped",
                           m_pTile->GetKey(), withoutLink);
    return 0;
}

int MERoutingGeoLayer::TransAdasAttr()
{
    TransformCurvature();
    TransformSlope();
    TransformLaneWidth();
    return 0;
}

int MERoutingGeoLayer::TransformCurvature()
{
    return AttachKind<NDSCurvature>(m_pTile, GetTileImpl(), [](const NDSTileImpl& impl) {
        return impl.GetCurvatures(METile::IsContainsHAD());
    });
}

int MERoutingGeoLayer::TransformSlope()
{
    return AttachKind<NDSSlope>(m_pTile, GetTileImpl(),
                                [](const NDSTileImpl& impl) { return impl.GetSlops(METile::IsContainsHAD()); });
}

int MERoutingGeoLayer::TransformLaneWidth()
{
    return AttachKind<NDSLaneWidth>(m_pTile, GetTileImpl(),
                                    [](const NDSTileImpl& impl) { return impl.GetLaneWidths(); });
}

int MERoutingGeoLayer::TransGuideAttr()
{
    const NDSTileImpl* pImpl = GetTileImpl();
    if (m_pTile == nullptr || pImpl == nullptr)
        return 0;
    for (const auto& entry : pImpl->GetGuideAttr())
    {
        MELink* pLink = m_pTile->GetReferenceLink(entry.first);
        if (pLink != nullptr)
            pLink->InsertAttribute(entry.second);
    }
    for (const auto& entry : pImpl->GetGuideAttrFts())
    {
        MELink* pLink = m_pTile->GetReferenceLink(entry.first);
        if (pLink != nullptr)
            pLink->InsertAttribute(entry.second);
    }
    return 0;
}
