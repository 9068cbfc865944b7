/*
 * Converts the raw routing record of one tile into keyed link, node, attribute and reference
 * records that other code looks up later. SetRawData4RoutingTile has to come before the first
 * Parse, because Parse marks contents as read whether or not a raw record was there. The first
 * Parse builds the map from external tile index to tile id, and the readers after it resolve
 * references into other tiles through that map. Two bit words remember which contents and which
 * applications are done, so a later application adds only what is still unread. After each pass
 * that did some reading, the raw record is dropped if nothing in it is still needed, while the
 * stores keep the results until Free.
 */
#include "NDSReader/NDSRoutingTile.h"

#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "Common/CMBits.h"
#include "Common/CMSize.h"
#include "Common/log/CMLog.h"
#include "NDSReader/NDSReadHelpers.h"
#include "NDSReader/NDSSharedRoadAttr.h"
#include "NDSReader/NDSTileImpl.h"

namespace {

using nds::routing::main::RoutingTile;

log4cplus::Logger Logger()
{
    return GetSubLogger("NDSReader");
}

// Positions in the tile's lists become 16-bit ids; entries beyond are not
// addressable and are left out.
constexpr std::size_t MAX_LIST_POSITIONS = std::numeric_limits<unsigned short>::max() + std::size_t(1);

// The tile in log lines.
std::string Where(int iTile)
{
    return "routing tile " + std::to_string(iTile);
}

// The entries of a list whose positions become ids, at most the 16-bit
// positions; more are logged.
std::size_t Addressable(std::size_t entries, int iTile, const char* szWhat)
{
    // Ids run from 0 to 65535, so 65536 entries still fit and the last one gets id 65535. With
    // 65537 entries the result is 65536 and the final entry gets no record.
    if (entries > MAX_LIST_POSITIONS)
    {
        NDS_REPAIR_WARN_FMT(Logger(), "routing tile %d: %s holds %zu entries; only the first %zu have ids", iTile,
                            szWhat, entries, MAX_LIST_POSITIONS);
        return MAX_LIST_POSITIONS;
    }
    return entries;
}

// Callers count skipped references and report once per list, so a tile with many unresolved
// indices gives one log line instead of one per reference. A count of zero logs nothing.
void LogSkipped(std::size_t skipped, int iTile, const char* szWhat)
{
    if (skipped > 0)
        NDS_REPAIR_WARN_FMT(Logger(),
                            "routing tile %d: %zu %s name an external tile index outside the external tile-id list; "
                            "skipped",
                            iTile, skipped, szWhat);
}

}  // namespace

NDSRoutingTile::NDSRoutingTile(NDSTileImpl* pTile) : NDSBuildingBlock(pTile), m_uiParsedContents(0), m_uiParsedApps(0)
{
}

NDSRoutingTile::~NDSRoutingTile()
{
    Free();
}

int NDSRoutingTile::SetRawData4RoutingTile(RoutingTile tile)
{
    // Only the raw record is replaced. The parsed words keep their bits, so a content that was
    // already read is not read again from the new record.
    m_pRawTile.reset(new RoutingTile(std::move(tile)));
    return 0;
}

bool NDSRoutingTile::IsLoadRoutingTile(MAP_APPLICATION app) const
{
    // The released flag goes along with the pointer because a null pointer alone cannot tell a
    // tile that was never loaded from one whose record was read and dropped.
    return IsLoad(m_pRawTile.get(), app, MAP_CONTENT_LINK, m_bRawReleased);
}

bool NDSRoutingTile::IsParse(MAP_APPLICATION app, MAP_CONTENT content) const
{
    // The enum value is used as a bit position, the same one in the parsed word and in the flags
    // GetMapContentFlags gives for the application.
    const unsigned char bit = static_cast<unsigned char>(content);
    return !GetBit<unsigned int>(m_uiParsedContents, bit) && GetBit<unsigned int>(GetMapContentFlags(app), bit);
}

int NDSRoutingTile::Parse(MAP_APPLICATION app)
{
    if (GetFlag(m_uiParsedApps, app))
        return 0;
    // Has to run before the other readers: up links, down links, crossed tiles and nodes resolve
    // external tile indices through this map, and with an empty map every such reference would be
    // skipped. Later applications reuse the map.
    if (m_uiParsedApps == 0)
        ParseExternalTileIdList();
    // One content bit covers four readers, so links and their cross-tile references are read
    // together or not at all. Their results are ignored, since a tile may lack the optional lists
    // and -1 then just means there was nothing to read.
    if (IsParse(app, MAP_CONTENT_LINK))
    {
        ParseLinks();
        ParseLink2TileList();
        ParseUpLinks();
        ParseDownLinks();
        if (m_pTile != nullptr)
            m_pTile->InsertLink(m_stLinks.GetData());
    }
    if (IsParse(app, MAP_CONTENT_NODE))
    {
        ParseNodes();
        if (m_pTile != nullptr)
            m_pTile->InsertNode(m_stNodes.GetData());
    }
    if (IsParse(app, MAP_CONTENT_FIXED_ROAD_ATTR))
        ParseFixedRoadAttributes();
    // Comes after the link block because the rule pass lengthens down-link references, which
    // ParseDownLinks stores when the same call reads links.
    if (IsParse(app, MAP_CONTENT_RULE_ATTR))
        ParseRuleTurnAttrs();
    m_uiParsedContents |= GetMapContentFlags(app);
    SetFlag(m_uiParsedApps, app);
    // Must follow the update of the parsed contents, because the release test looks at those bits.
    // Run earlier, it would miss what this call has just read and keep the raw record longer than
    // needed.
    ReleaseRawWhenRead();
    return 0;
}

void NDSRoutingTile::ReleaseRawWhenRead()
{
    if (!m_pRawTile)
        return;
    const RoutingTile& raw = *m_pRawTile;
    const auto read = [this](MAP_CONTENT content) {
        return GetBit<unsigned int>(m_uiParsedContents, static_cast<unsigned char>(content));
    };
    // A list the record lacks never delays the release. For example, a tile with links and simple
    // intersections but no other lists keeps its record after an application that wants links
    // only, and drops it once a second one has had the nodes read.
    if (!read(MAP_CONTENT_LINK) || (raw.simpleIntersection && !read(MAP_CONTENT_NODE)) ||
        (raw.fixedRoadAttributeSetList && !read(MAP_CONTENT_FIXED_ROAD_ATTR)) ||
        (raw.attributeMaps && !read(MAP_CONTENT_RULE_ATTR)))
        return;
    // The flag for intermediate links is set by the rule pass. It can be relied on here because
    // the test above has already returned if there are attribute maps whose rules are unread.
    if (raw.attributeMaps && m_bMapsHoldIntermediate && !m_bIntermediateRead)
        return;
    // Taken before the reset, since raw refers into the record that is about to be destroyed.
    m_bReleasedWithMaps = raw.attributeMaps.has_value();
    m_pRawTile.reset();
    m_bRawReleased = true;
}

int NDSRoutingTile::ParseExternalTileIdList()
{
    if (!m_pRawTile || !m_pRawTile->externalTileIdList)
        return -1;
    const std::vector<std::int32_t>& ids = m_pRawTile->externalTileIdList->tileId;
    const std::size_t n = Addressable(ids.size(), GetKey(), "externalTileIdList");
    // The position in the list is the index that references use. With tile ids 500 and 700, index
    // 1 maps to 700 and index 2 is not found.
    for (std::size_t i = 0; i < n; ++i)
        m_mapExternalTiles.insert(std::make_pair(static_cast<unsigned short>(i), ids[i]));
    return 0;
}

bool NDSRoutingTile::MapExternalTile(unsigned short usIndex, int& iTile) const
{
    // On a miss iTile keeps the caller's value, so callers must test the result before using it.
    const ExternalTileMap::const_iterator it = m_mapExternalTiles.find(usIndex);
    if (it == m_mapExternalTiles.end())
        return false;
    iTile = it->second;
    return true;
}

int NDSRoutingTile::ParseLinks()
{
    if (!m_pRawTile)
        return -1;
    const std::vector<nds::routing::main::Link>& links = m_pRawTile->links.link;
    const std::size_t n = Addressable(links.size(), GetKey(), "the link list");
    m_stLinks.Reserve(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        const nds::routing::main::Link& raw = links[i];
        // The position in the list is the link id within the tile, the number that linkId fields
        // in the other lists refer to. A skipped entry therefore leaves a gap and does not shift
        // the ids after it.
        const LinkKey key(GetKey(), static_cast<unsigned short>(i));
        NDSLink* pLink = m_stLinks.Make(key);
        if (pLink == nullptr)
            continue;
        pLink->SetKey(key);
        // The attribute info holds a set index only when the source is INDEXED. For other sources
        // no index is set on the link here.
        if (raw.attrSource == nds::routing::main::AttributeSource::INDEXED)
            pLink->SetFixedRoadAttrIndex(raw.attrInfo.fixedRoadAttributeSetListIndex);
        pLink->SetLength(raw.length);
        pLink->SetAverageSpeed(raw.averageSpeed);
        pLink->SetStartAngle(raw.startAngle);
        pLink->SetEndAngle(raw.endAngle);
    }
    return 0;
}

int NDSRoutingTile::ParseLink2TileList()
{
    if (!m_pRawTile || !m_pRawTile->link2TileList)
        return -1;
    const nds::routing::main::Link2TileList& list = *m_pRawTile->link2TileList;
    const std::size_t n = BoundedCount(list.numLinks, list.tileRef.size(), Where(GetKey()), "link2TileList");
    std::size_t skipped = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const nds::routing::main::Link2TileRef& ref = list.tileRef[i];
        const LinkKey key(GetKey(), ref.linkId);
        std::unique_ptr<NDSLinkToTile> pRecord(new NDSLinkToTile(key));
        // The tile's name is formatted only for a mismatch to log.
        const std::size_t tiles = static_cast<std::size_t>(ref.numExtTileIds) == ref.extTileColl.size()
                                      ? ref.extTileColl.size()
                                      : BoundedCount(ref.numExtTileIds, ref.extTileColl.size(), Where(GetKey()),
                                                     "a link2TileList entry");
        for (std::size_t k = 0; k < tiles; ++k)
        {
            int iTile = 0;
            // Tiles are added in list order, which matters because GetEndTileId reports the last
            // one. If the indices are 0, 1, 9 and 9 is not in the external list, the record gets
            // the tiles of 0 and 1 and one skip is counted.
            if (MapExternalTile(ref.extTileColl[k], iTile))
                pRecord->AddTile(iTile);
            else
                ++skipped;
        }
        // Inserted even when no tile could be resolved, so IsRouteLink still recognises the link
        // and GetEndTileId then yields 0.
        m_stLinkToTiles.Insert(key, std::move(pRecord));
    }
    LogSkipped(skipped, GetKey(), "crossed tiles of route links");
    return 0;
}

int NDSRoutingTile::ParseUpLinks()
{
    if (!m_pRawTile || !m_pRawTile->routeUpLinks)
        return -1;
    const nds::routing::main::RouteUpLinkList& list = *m_pRawTile->routeUpLinks;
    const std::size_t n = BoundedCount(list.numRefs, list.routeUpLinkRef.size(), Where(GetKey()), "routeUpLinks");
    std::size_t skipped = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const nds::routing::main::RouteUpLinkRef& ref = list.routeUpLinkRef[i];
        int iUpTile = 0;
        // Resolved before a record is created, so a reference to an unknown tile leaves no up-link
        // record behind.
        if (!MapExternalTile(ref.toLink.extTileIdx, iUpTile))
        {
            ++skipped;
            continue;
        }
        const LinkKey key(GetKey(), ref.fromLink.linkId);
        std::unique_ptr<NDSUpLinkRef> pRecord(new NDSUpLinkRef(key));
        pRecord->SetUpLink(iUpTile, ref.toLink.tileExternalLinkReference.linkId);
        pRecord->SetPositiveLinkDirection(ref.fromLink.positiveLinkDirection);
        pRecord->SetPositiveUpLinkDirection(ref.toLink.tileExternalLinkReference.positiveLinkDirection);
        m_stUpLinks.Insert(key, std::move(pRecord));
    }
    LogSkipped(skipped, GetKey(), "up-link references");
    return 0;
}

int NDSRoutingTile::ParseDownLinks()
{
    if (!m_pRawTile || !m_pRawTile->routeDownLinks)
        return -1;
    const nds::routing::main::RouteDownLinkList& list = *m_pRawTile->routeDownLinks;
    std::size_t n =
        BoundedCount(list.numRouteLinks, list.routeDownLinkElement.size(), Where(GetKey()), "routeDownLinks");
    // The position becomes the link id, so the count is capped before the cast below. Without the
    // cap, position 65536 would wrap to 0 and take the key of link 0.
    n = Addressable(n, GetKey(), "routeDownLinks");
    std::size_t skipped = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const nds::routing::main::RouteDownLinkElement& element = list.routeDownLinkElement[i];
        const LinkKey key(GetKey(), static_cast<unsigned short>(i));
        std::unique_ptr<NDSDownLinkRef> pRecord(new NDSDownLinkRef(key));
        const std::size_t refs = static_cast<std::size_t>(element.numRefs) == element.toLink.size()
                                     ? element.toLink.size()
                                     : BoundedCount(element.numRefs, element.toLink.size(), Where(GetKey()),
                                                    "a routeDownLinks element");
        for (std::size_t j = 0; j < refs; ++j)
        {
            const nds::common::ExternalLinkReference& to = element.toLink[j];
            int iTile = 0;
            if (!MapExternalTile(to.extTileIdx, iTile))
            {
                ++skipped;
                continue;
            }
            pRecord->GetDownLinks().push_back(DownLink(iTile, to.tileExternalLinkReference.linkId,
                                                       to.tileExternalLinkReference.positiveLinkDirection ? 1 : 0));
        }
        // An element whose references were all skipped, or that had none, still gets a record with
        // an empty list. Here a record shows that the element exists, not that the link has down
        // links.
        m_stDownLinks.Insert(key, std::move(pRecord));
    }
    LogSkipped(skipped, GetKey(), "down links");
    return 0;
}

int NDSRoutingTile::ParseNodes()
{
    if (!m_pRawTile || !m_pRawTile->simpleIntersection)
        return -1;
    const std::vector<nds::routing::main::SimpleIntersection>& intersections = *m_pRawTile->simpleIntersection;
    const std::size_t n = Addressable(intersections.size(), GetKey(), "simpleIntersection");
    m_stNodes.Reserve(n);
    std::size_t skipped = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const nds::routing::main::SimpleIntersection& raw = intersections[i];
        const NodeKey key(GetKey(), static_cast<unsigned short>(i));
        NDSNode* pNode = m_stNodes.Make(key);
        if (pNode == nullptr)
            continue;
        pNode->SetKey(key);
        pNode->SetPosition(GetCoordViaOffset(
            CMSize(static_cast<double>(raw.position.dx), static_cast<double>(raw.position.dy))));
        // Counts the positive references first so that both vectors can be reserved once. With
        // five connected links, three of them positive, the reserves are 3 and 2. The subtraction
        // cannot go below zero, and skipped external links only leave spare capacity.
        std::size_t nOutgoing = 0;
        for (const nds::common::LinkReferenceChoice& choice : raw.connectedLinks)
            nOutgoing += choice.positiveLinkDirection() ? 1 : 0;
        pNode->m_vecOutgoingLinks.reserve(nOutgoing);
        pNode->m_vecIncomingLinks.reserve(raw.connectedLinks.size() - nOutgoing);
        for (const nds::common::LinkReferenceChoice& choice : raw.connectedLinks)
        {
            LinkReference ref;
            ref.m_bPositiveDirection = choice.positiveLinkDirection();
            // An internal reference carries just a link id and belongs to this tile. An external
            // one names its tile by index, which must be resolved before a key can be formed.
            if (!choice.isExternalLinkReference())
            {
                ref.m_stLinkKey = LinkKey(GetKey(), choice.internalLinkReference().linkId);
            }
            else
            {
                const nds::common::ExternalLinkReference& external = choice.externalLinkReference();
                int iTile = 0;
                if (!MapExternalTile(external.extTileIdx, iTile))
                {
                    ++skipped;
                    continue;
                }
                ref.m_stLinkKey = LinkKey(iTile, external.tileExternalLinkReference.linkId);
            }
            // Direction decides the list: a link referenced in its positive direction is outgoing
            // at this node, any other is incoming. The key itself does not carry the direction, so
            // the choice of list is what preserves it.
            if (ref.m_bPositiveDirection)
                pNode->m_vecOutgoingLinks.push_back(ref.m_stLinkKey);
            else
                pNode->m_vecIncomingLinks.push_back(ref.m_stLinkKey);
        }
    }
    LogSkipped(skipped, GetKey(), "connected links of simple intersections");
    return 0;
}

int NDSRoutingTile::ParseFixedRoadAttributes()
{
    if (!m_pRawTile || !m_pRawTile->fixedRoadAttributeSetList)
        return -1;
    const std::vector<nds::routing::main::FixedRoadAttributeSet>& sets = *m_pRawTile->fixedRoadAttributeSetList;
    const std::size_t n = Addressable(sets.size(), GetKey(), "fixedRoadAttributeSetList");
    for (std::size_t i = 0; i < n; ++i)
    {
        const nds::routing::main::SharedRoadAttributes& shared = sets[i].sharedAttr;
        const nds::routing::main::RoutingRoadAttributes& routing = sets[i].routingAttr;
        // The position in the list is the index that ParseLinks stores on links with an INDEXED
        // source, so the order of the sets must be kept for those links to find their attributes.
        const RoadFixedAttrKey key(GetKey(), static_cast<unsigned short>(i));
        std::unique_ptr<NDSRoadFixedAttr> pAttr(new NDSRoadFixedAttr(key));
        CopySharedRoadAttributes(shared, *pAttr);
        pAttr->SetFunctionalRoadClass(routing.functionalRoadClass);
        pAttr->SetUrban(routing.urban ? 1 : 0);
        pAttr->SetComplexIntersection(routing.complexIntersection ? 1 : 0);
        pAttr->SetPluralJunction(routing.pluralJunction ? 1 : 0);
        pAttr->SetMotorway(routing.motorway ? 1 : 0);
        m_stFixedAttrs.Insert(key, std::move(pAttr));
    }
    return 0;
}

int NDSRoutingTile::GetEndTileId(const LinkKey& key, int& iTile) const
{
    const NDSLinkToTile* pRecord = m_stLinkToTiles.Find(key);
    if (pRecord == nullptr)
        return -1;
    iTile = pRecord->GetLastTileKey();
    return 0;
}

// Pointers obtained earlier from the Find methods or the store getters are invalid after this
// call. The external tile map is not cleared.
int NDSRoutingTile::Free()
{
    m_stLinks.Free();
    m_stNodes.Free();
    m_stFixedAttrs.Free();
    m_stLinkToTiles.Free();
    m_stUpLinks.Free();
    m_stDownLinks.Free();
    m_stIntermediateDownLinks.Free();
    m_stRules.Free();
    m_pRawTile.reset();
    m_pRawAttributeLayer.reset();
    m_bRawReleased = false;
    return 0;
}
