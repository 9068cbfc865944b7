/*
 * Collects a small road network with lanes, landmarks and turn bans in memory, writes it as a map
 * in one step, and reads routing rows of such a map back. Link names tie the parts together: a
 * link from A to B is called AB, and Resolve turns AB or BA into an index and a direction. Write
 * first has the routing tiles built, which yields the tile and index of nodes and links, and then
 * adds lanes, landmarks and turn bans by those ids. The key lookups therefore answer for the last
 * Write, while PointAlong, PointOf and DrawnLength need only the described network.
 */
#include "tests/support/RoadMapBuilder.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>
#include <vector>

#include "Common/CMPoint.h"
#include "NDSReader/NdsParameterListener.h"
#include "NDSReader/kit/datascript/SqlStatement.h"
#include "NDSReader/kit/nds/RoutingDatabase.h"
#include "tests/support/RoadSketch.h"
#include "tools/ndsgen/LandmarkWriter.h"
#include "tools/ndsgen/RoadNetwork.h"
#include "tools/ndsgen/RoutingGeoBuilder.h"
#include "tools/ndsgen/RuleWriter.h"

namespace testsupport {

namespace {
// Origin handed to GridPoint by both Node and GridLonLat, so the same column, row and fractions
// give the same place in either.
constexpr double BASE_LON = 116.3;
constexpr double BASE_LAT = 39.9;

constexpr double PI = 3.14159265358979323846;
// WGS84.
constexpr double SEMI_MAJOR_AXIS = 6378137.0;
constexpr double FLATTENING = 1.0 / 298.257223563;

// Looks a name up and turns a miss into an exception that says what was sought. The result refers
// into the map itself, so a reference passed on to a caller, as LaneGroupOf does, ends when the
// next Write clears that map.
template <class Map>
const typename Map::mapped_type& Find(const Map& map, const std::string& name, const char* szWhat)
{
    const auto it = map.find(name);
    if (it == map.end())
        throw std::out_of_range(std::string("no ") + szWhat + " named \"" + name + "\" was written");
    return it->second;
}

// Names separated by '-' ("A-B-C").
std::vector<std::string> SplitPath(const std::string& strPath)
{
    // Empty parts are kept: "A--D" gives A, an empty name and D, and an empty path gives one empty
    // name. NoTurn relies on this to refuse malformed turns.
    std::vector<std::string> names;
    std::string current;
    for (char c : strPath)
    {
        if (c == '-')
        {
            names.push_back(current);
            current.clear();
        }
        else
        {
            current += c;
        }
    }
    names.push_back(current);
    return names;
}

// The point dEast metres east and dSouth metres south of the anchor, with
// the ellipsoid's radii of curvature at the anchor's latitude.
LonLat Offset(const LonLat& anchor, double dEast, double dSouth)
{
    // The two radii differ, and a degree of longitude also shrinks with the cosine of the
    // latitude. At latitude 39.9, 1000 m come to about 0.0117 degrees of longitude but about
    // 0.0090 degrees of latitude. South is subtracted because sketch rows grow downwards while
    // latitude grows northwards.
    const double e2 = FLATTENING * (2.0 - FLATTENING);
    const double lat = anchor.dLat * PI / 180.0;
    const double w = std::sqrt(1.0 - e2 * std::sin(lat) * std::sin(lat));
    const double meridian = SEMI_MAJOR_AXIS * (1.0 - e2) / (w * w * w);
    const double primeVertical = SEMI_MAJOR_AXIS / w;
    LonLat point;
    point.dLat = anchor.dLat - dSouth / meridian * 180.0 / PI;
    point.dLon = anchor.dLon + dEast / (primeVertical * std::cos(lat)) * 180.0 / PI;
    return point;
}

double Metres(const ndsgen::RoadNode& a, const ndsgen::RoadNode& b)
{
    return CMPoint(a.dLon, a.dLat).Distance(CMPoint(b.dLon, b.dLat));
}

}  // namespace

RoadMapBuilder& RoadMapBuilder::Node(const std::string& strName, int col, int row, double fx, double fy,
                                     signed char cLevel)
{
    double lon = 0.0;
    double lat = 0.0;
    ndsgen::GridPoint(BASE_LON, BASE_LAT, col, row, fx, fy, lon, lat);
    return NodeAt(strName, lon, lat, cLevel);
}

RoadMapBuilder& RoadMapBuilder::NodeAt(const std::string& strName, double dLon, double dLat, signed char cLevel)
{
    ndsgen::RoadNode node;
    node.strName = strName;
    node.dLon = dLon;
    node.dLat = dLat;
    node.cLevel = cLevel;
    m_network.vecNodes.push_back(node);
    return *this;
}

// Names the link by joining its node names, so A and B make AB. The nodes are not looked up here
// and may be added later, before Write. The returned reference lets the caller adjust the link,
// but it points into vecLinks, so the next link added may invalidate it.
ndsgen::RoadLink& RoadMapBuilder::Link(const std::string& strFrom, const std::string& strTo)
{
    ndsgen::RoadLink link;
    link.strName = strFrom + strTo;
    link.strFrom = strFrom;
    link.strTo = strTo;
    link.attributes = ndsgen::StreetAttributes(5);
    link.ucAverageSpeed = 50;
    m_network.vecLinks.push_back(link);
    return m_network.vecLinks.back();
}

RoadMapBuilder& RoadMapBuilder::Road(const std::string& strPath)
{
    const std::vector<std::string> names = SplitPath(strPath);
    // Each neighbouring pair becomes a link: "A-B-C" makes AB and BC, and a single name makes
    // none.
    for (std::size_t i = 0; i + 1 < names.size(); ++i)
        Link(names[i], names[i + 1]);
    return *this;
}

RoadMapBuilder& RoadMapBuilder::Sketch(const std::string& strDrawing, double dMetresPerCell, const LonLat& anchor)
{
    // Written as a negation so that a NaN scale is refused as well as zero and negative ones.
    if (!(dMetresPerCell > 0.0))
        throw std::invalid_argument("road sketch: the scale must be above 0 metres a cell");
    if (!IsValidCoord(anchor.dLon, anchor.dLat))
        throw std::invalid_argument("road sketch: the anchor lies outside longitude 73.66 .. 135.05, latitude 3.86 .. 53.55");
    const RoadSketch sketch = ParseRoadSketch(strDrawing);
    // Points into sketch.vecNodes, which stays unchanged for the rest of the method.
    std::map<std::string, const RoadSketch::Node*> cells;
    for (const RoadSketch::Node& node : sketch.vecNodes)
    {
        const LonLat point = Offset(anchor, node.iColumn * dMetresPerCell, node.iRow * dMetresPerCell);
        NodeAt(node.strName, point.dLon, point.dLat);
        cells[node.strName] = &node;
    }
    for (const RoadSketch::Road& road : sketch.vecRoads)
    {
        const RoadSketch::Node& from = *cells.at(road.strFrom);
        const RoadSketch::Node& to = *cells.at(road.strTo);
        // The drawn length comes from the cell counts, not from the coordinates computed above.
        // Nodes 3 columns and 4 rows apart at 10 m a cell give sqrt(9 + 16) * 10 = 50 m. It is
        // stored under the link's name as made, which is the name DrawnLength looks up.
        const double cells2 = std::pow(to.iColumn - from.iColumn, 2) + std::pow(to.iRow - from.iRow, 2);
        m_mapDrawnLengths[Link(road.strFrom, road.strTo).strName] = std::sqrt(cells2) * dMetresPerCell;
    }
    return *this;
}

// Finds a link by its name in either direction and returns its index and whether the name follows
// the link as made. With a link from A to B, "AB" gives true and "BA" gives false. The index stays
// right as long as links are only appended.
std::pair<std::size_t, bool> RoadMapBuilder::Resolve(const std::string& strLink) const
{
    const std::vector<ndsgen::RoadLink>& links = m_network.vecLinks;
    // Names as made are searched through the whole list before reversed ones. If links AB and BA
    // both exist, "BA" must find its own link forwards, even though AB comes earlier and matches
    // when reversed.
    for (std::size_t i = 0; i < links.size(); ++i)
    {
        if (links[i].strName == strLink)
            return {i, true};
    }
    for (std::size_t i = 0; i < links.size(); ++i)
    {
        if (links[i].strTo + links[i].strFrom == strLink)
            return {i, false};
    }
    throw std::out_of_range("no link named \"" + strLink + "\" either way");
}

const ndsgen::RoadNode& RoadMapBuilder::NodeNamed(const std::string& strName) const
{
    for (const ndsgen::RoadNode& node : m_network.vecNodes)
    {
        if (node.strName == strName)
            return node;
    }
    throw std::out_of_range("no node named \"" + strName + "\"");
}

// The direction is that of the name given, not of the link as made: for a link AB, OneWay("BA")
// allows travel from B to A only.
RoadMapBuilder& RoadMapBuilder::OneWay(const std::string& strLink)
{
    return Travel(strLink, nds::common::Direction::IN_POSITIVE_DIRECTION);
}

RoadMapBuilder& RoadMapBuilder::Travel(const std::string& strLink, nds::common::Direction eDirection)
{
    using nds::common::Direction;
    const auto [index, bForwards] = Resolve(strLink);
    // The caller's direction is relative to the name used, the stored one relative to the link as
    // made, so a reversed name swaps positive and negative. Other values do not depend on the way
    // round and pass unchanged.
    if (!bForwards && eDirection == Direction::IN_POSITIVE_DIRECTION)
        eDirection = Direction::IN_NEGATIVE_DIRECTION;
    else if (!bForwards && eDirection == Direction::IN_NEGATIVE_DIRECTION)
        eDirection = Direction::IN_POSITIVE_DIRECTION;
    m_network.vecLinks[index].attributes.sharedAttr.travelDirection = eDirection;
    return *this;
}

RoadMapBuilder& RoadMapBuilder::RoadClass(const std::string& strLink, std::uint8_t ucPriorityRoadClass)
{
    ndsgen::RoadLink& link = LinkNamed(strLink);
    link.attributes.sharedAttr.priorityRoadClass = ucPriorityRoadClass;
    // The functional class is capped at 7 while the priority class keeps the given value: 9 is
    // stored as priority 9 and functional 7.
    link.attributes.routingAttr.functionalRoadClass = ucPriorityRoadClass > 7 ? 7 : ucPriorityRoadClass;
    return *this;
}

RoadMapBuilder& RoadMapBuilder::Speed(const std::string& strLink, std::uint8_t ucKmh)
{
    LinkNamed(strLink).ucAverageSpeed = ucKmh;
    return *this;
}

ndsgen::RoadLink& RoadMapBuilder::LinkNamed(const std::string& strLink)
{
    return m_network.vecLinks[Resolve(strLink).first];
}

// Plans one lane group for a link. A reversed name is refused rather than turned round, because
// the group carries no direction of its own. The link named in strContinues may be given either
// way and is stored under its name as made; an empty string means that nothing is continued.
RoadMapBuilder& RoadMapBuilder::Lanes(const std::string& strLink, int iLanes, const std::string& strContinues)
{
    const auto [index, bForwards] = Resolve(strLink);
    const std::string& strName = m_network.vecLinks[index].strName;
    if (!bForwards)
        throw std::invalid_argument("lanes run in their link's direction: name link \"" + strName + "\" as made");
    if (iLanes < 1)
        throw std::invalid_argument("link \"" + strName + "\" needs at least one lane");
    ndsgen::LaneGroupPlan group;
    group.strLink = strName;
    group.vecLanes.resize(static_cast<std::size_t>(iLanes));
    if (!strContinues.empty())
        group.strContinues = m_network.vecLinks[Resolve(strContinues).first].strName;
    m_lanes.vecGroups.push_back(group);
    return *this;
}

// Lanes must have been called for the link before, since this only marks a group that is already
// planned. The link may be named either way.
RoadMapBuilder& RoadMapBuilder::DummyLanes(const std::string& strLink)
{
    const std::string& strName = m_network.vecLinks[Resolve(strLink).first].strName;
    for (ndsgen::LaneGroupPlan& group : m_lanes.vecGroups)
    {
        if (group.strLink == strName)
        {
            group.bDummy = true;
            return *this;
        }
    }
    throw std::out_of_range("link \"" + strName + "\" has no lanes");
}

RoadMapBuilder& RoadMapBuilder::Sign(const std::string& strName, const std::string& strLink, double dOffset,
                                     std::uint16_t usMeaning)
{
    // Called only for its exception, so that an unknown link fails here. The offset is not checked
    // until Write, when AddLandmarks works out the point.
    Resolve(strLink);
    // Signs and lights share this list, so a name must be unique across both kinds.
    for (const LandmarkPlan& plan : m_vecLandmarks)
    {
        if (plan.strName == strName)
            throw std::invalid_argument("landmark name \"" + strName + "\" is given twice");
    }
    m_vecLandmarks.push_back(LandmarkPlan{strName, false, strLink, dOffset, usMeaning});
    return *this;
}

// Goes through Sign for the link and name checks, then turns the new entry into a light. The
// entry's meaning is not used for lights, because AddLandmarks builds a sign object only for
// signs.
RoadMapBuilder& RoadMapBuilder::Light(const std::string& strName, const std::string& strLink, double dOffset)
{
    Sign(strName, strLink, dOffset);
    m_vecLandmarks.back().bLight = true;
    return *this;
}

RoadMapBuilder& RoadMapBuilder::NoTurn(const std::string& strPath)
{
    const std::vector<std::string> names = SplitPath(strPath);
    // Only the form is checked: "A-B" and "A--D" are refused here, whereas nodes that no link
    // joins are found out by AddTurnBans during Write.
    if (names.size() != 3 || names[0].empty() || names[1].empty() || names[2].empty())
        throw std::invalid_argument("a turn names three nodes, as \"A-B-D\"; not \"" + strPath + "\"");
    m_vecTurnBans.push_back(TurnBan{names[0], names[1], names[2], std::nullopt});
    return *this;
}

RoadMapBuilder& RoadMapBuilder::NoTurn(const std::string& strPath, const ndsgen::RuleConditions& conditions)
{
    // The plain overload appends the ban or throws, so the last entry is the one these conditions
    // belong to.
    NoTurn(strPath);
    m_vecTurnBans.back().optConditions = conditions;
    return *this;
}

RoadMapBuilder& RoadMapBuilder::Pedestrian(const std::string& strLink)
{
    LinkNamed(strLink).attributes.sharedAttr.linkType = nds::common::LinkType::PEDESTRIAN;
    return *this;
}

std::unique_ptr<NdsTestMap> RoadMapBuilder::Write(const NdsTestMap::Tweak& tweak)
{
    // Results of an earlier Write are dropped, so that the lookups cannot return lane groups or
    // landmarks from a previous map.
    m_ids = ndsgen::RoadNetworkIds();
    m_mapLaneGroups.clear();
    m_mapLandmarks.clear();
    // The lambda runs inside the NdsTestMap constructor, before the files are written and before
    // this call returns, so capturing by reference is sound. An exception from it leaves the
    // caller without a map.
    return std::make_unique<NdsTestMap>("empty", [&](ndsgen::MapPlan& plan) {
        std::string strError;
        // The order matters: the first call fills m_ids, and the geometry, lanes, landmarks and
        // turn bans all read it. The caller's tweak comes last and so sees the finished plan.
        if (ndsgen::BuildRoutingTiles(m_network, plan, &m_ids, strError) != 0 ||
            ndsgen::BuildRoutingGeoTiles(m_network, m_ids, plan, strError) != 0)
            throw std::runtime_error("road network refused: " + strError);
        AddLanes(plan);
        AddLandmarks(plan);
        AddTurnBans(plan);
        if (tweak)
            tweak(plan);
    });
}

void RoadMapBuilder::AddLanes(ndsgen::MapPlan& plan)
{
    // Without planned lanes the Lane building block is not added either.
    if (m_lanes.vecGroups.empty())
        return;
    std::vector<ndsgen::LaneGroupId> groups;
    std::string strError;
    if (ndsgen::BuildLaneTiles(m_network, m_ids, m_lanes, plan, &groups, strError) != 0)
        throw std::runtime_error("lanes refused: " + strError);
    ndsgen::AddBuildingBlock(plan, 18, "Lane", nds::common::BuildingBlockType::LANE, "LANE.NDS");
    // The ids are matched to the planned groups by position, and each is filed under its link's
    // name.
    for (std::size_t i = 0; i < groups.size() && i < m_lanes.vecGroups.size(); ++i)
        m_mapLaneGroups[m_lanes.vecGroups[i].strLink] = groups[i];
}

// Works in two passes. The first places each landmark and gathers landmarks by tile, by kind and
// by directed link; the second builds one landmark tile per tile and kind and numbers the
// landmarks as it goes. The numbers can only be given in the second pass, because they follow the
// grouped order rather than the order in which the test added them.
void RoadMapBuilder::AddLandmarks(ndsgen::MapPlan& plan)
{
    using nds::common::flexattr::attrmaps::FeatureReference;
    using nds::common::flexattr::attrmaps::ReferenceType;
    using Code = ndsgen::LandmarkTileBuilder::Code;
    // Per tile and kind, the directed links in order of first use with
    // their landmarks in order.
    struct Entry
    {
        std::uint16_t usLink;
        bool bPositive;
        std::vector<const LandmarkPlan*> vecPlans;
    };
    std::map<std::pair<int, bool>, std::vector<Entry>> tiles;
    for (const LandmarkPlan& landmark : m_vecLandmarks)
    {
        const auto [index, bForwards] = Resolve(landmark.strLink);
        const ndsgen::RoadLink& link = m_network.vecLinks[index];
        PlacedLandmark placed;
        // The landmark goes into its link's tile, even where its point falls outside that tile,
        // because the entry refers to the link by its index in that tile.
        placed.iTileId = m_ids.mapLinks.at(link.strName).iTileId;
        try
        {
            placed.point = PointAlong(landmark.strLink, landmark.dOffset);
        }
        catch (const std::out_of_range& e)
        {
            // Adds the landmark's name, as the message from PointAlong knows only the link and the
            // offset.
            throw std::runtime_error("landmark \"" + landmark.strName + "\": " + e.what());
        }
        m_mapLandmarks[landmark.strName] = placed;

        std::vector<Entry>& entries = tiles[{placed.iTileId, landmark.bLight}];
        const std::uint16_t usLink = m_ids.mapLinks.at(link.strName).usIndex;
        const bool bPositive = bForwards;
        // One link can have two entries, one for each direction, because the entry's reference
        // names a directed link.
        auto it = std::find_if(entries.begin(), entries.end(),
                               [&](const Entry& e) { return e.usLink == usLink && e.bPositive == bPositive; });
        if (it == entries.end())
            it = entries.insert(entries.end(), Entry{usLink, bPositive, {}});
        it->vecPlans.push_back(&landmark);
    }
    for (const auto& tile : tiles)
    {
        const int iTileId = tile.first.first;
        const bool bLights = tile.first.second;
        ndsgen::LandmarkTileBuilder builder(bLights ? Code::LANDMARK_TRAFFIC_LIGHT : Code::LANDMARK_SIGN);
        // Counts on across the entries of a tile but restarts for each kind. Signs S1 on AB, S2 on
        // BC and S3 on AB in one tile get 0, 2 and 1, since S3 joins the entry of S1. A light in
        // the same tile can also have index 0.
        std::uint16_t usIndex = 0;
        for (const Entry& entry : tile.second)
        {
            std::vector<nds::landmark::main::Landmark> list;
            for (const LandmarkPlan* pPlan : entry.vecPlans)
            {
                PlacedLandmark& placed = m_mapLandmarks[pPlan->strName];
                placed.usIndex = usIndex++;
                std::optional<nds::landmark::main::LandmarkObject> object;
                if (!bLights)
                    object = ndsgen::SignObject(1, pPlan->usMeaning, {});
                list.push_back(ndsgen::MakeLandmark(
                    ndsgen::VectorInTile(iTileId, placed.point.dLon, placed.point.dLat), 80, object));
            }
            builder.Entry(ReferenceType::ROUTING_LINK_DIRECTED, FeatureReference::DirectedLinkRef(entry.usLink, entry.bPositive))
                .List(list);
        }
        ndsgen::LandmarkTiles& kinds = plan.mapLandmarkTiles[iTileId];
        (bLights ? kinds.trafficLight : kinds.sign) = builder.Build();
    }
}

// Turns each banned move into a cleared bit of a transition mask. For each junction it lists the
// bearings of the links that meet there and sorts them; a link's position in that list is its row
// or column in the mask. Bans without conditions at one junction are merged into a single rule,
// while each ban with conditions gets a rule of its own.
void RoadMapBuilder::AddTurnBans(ndsgen::MapPlan& plan) const
{
    using nds::common::flexattr::attrdefs::AttributeTypeCode;
    using nds::common::flexattr::attrmaps::FeatureReference;
    using nds::common::flexattr::attrmaps::ReferenceType;
    // The bans by junction: (bearing of the link in, bearing of the link out).
    std::map<std::string, std::vector<std::pair<int, int>>> bans;
    // Bans with conditions of their own: one rule each.
    struct ConditionedBan
    {
        std::string strVia;
        std::pair<int, int> move;
        const ndsgen::RuleConditions* pConditions;
    };
    // The condition pointers refer into m_vecTurnBans, which this const method leaves unchanged.
    std::vector<ConditionedBan> conditioned;
    std::map<std::string, std::vector<int>> bearings;
    for (const TurnBan& ban : m_vecTurnBans)
    {
        const std::string strTurn = ban.strFrom + "-" + ban.strVia + "-" + ban.strTo;
        // The bearings in which the links at the junction leave it, in the
        // order the links come (links ending there first), one per bearing.
        std::vector<int>& at = bearings[ban.strVia];
        // Worked out at the first ban of a junction and reused for the later ones.
        if (at.empty())
        {
            std::vector<std::pair<int, std::string>> found;
            for (const bool bEnding : {true, false})
            {
                for (const ndsgen::RoadLink& link : m_network.vecLinks)
                {
                    if ((bEnding ? link.strTo : link.strFrom) != ban.strVia)
                        continue;
                    const ndsgen::RoadNode& from = NodeNamed(link.strFrom);
                    const ndsgen::RoadNode& to = NodeNamed(link.strTo);
                    const int heading = bEnding ? (link.optEndAngle ? *link.optEndAngle : ndsgen::NdsAngle(from, to))
                                                : (link.optStartAngle ? *link.optStartAngle : ndsgen::NdsAngle(from, to));
                    // Angles count 64 steps to the full circle, and the end angle points into the
                    // junction. Half a turn gives the bearing in which the link leaves it: a
                    // heading of 40 becomes (40 + 32) % 64 = 8.
                    found.emplace_back(bEnding ? (heading + 32) % 64 : heading, bEnding ? link.strFrom : link.strTo);
                }
            }
            std::set<int> seen;
            for (const auto& f : found)
            {
                // A link is identified only by its bearing, so two equal bearings would share one
                // position in the mask.
                if (!seen.insert(f.first).second)
                    throw std::runtime_error("turn " + strTurn + ": two links leave " + ban.strVia +
                                             " in the same bearing, so the turn cannot be told apart");
                at.push_back(f.first);
            }
            // Positions follow ascending bearing, whatever order the links were found in: 48, 0
            // and 16 become 0, 16 and 48, and the link at 48 has position 2.
            std::sort(at.begin(), at.end());
        }
        // The bearing of the link between the junction and a neighbour.
        auto bearingTo = [&](const std::string& strOther) {
            // The angle must be worked out just as for the list above, because position then finds
            // it there by equality. The first link that joins the two nodes, whichever way it was
            // made, decides.
            for (const ndsgen::RoadLink& link : m_network.vecLinks)
            {
                if (link.strFrom == ban.strVia && link.strTo == strOther)
                    return static_cast<int>(link.optStartAngle ? *link.optStartAngle
                                                                : ndsgen::NdsAngle(NodeNamed(ban.strVia), NodeNamed(strOther)));
                if (link.strTo == ban.strVia && link.strFrom == strOther)
                    return (static_cast<int>(link.optEndAngle ? *link.optEndAngle
                                                               : ndsgen::NdsAngle(NodeNamed(strOther), NodeNamed(ban.strVia))) +
                            32) %
                           64;
            }
            throw std::runtime_error("turn " + strTurn + ": no link joins " + ban.strVia + " and " + strOther);
        };
        const auto position = [&](int bearing) {
            return static_cast<int>(std::find(at.begin(), at.end(), bearing) - at.begin());
        };
        // First the link the move comes in by, then the one it goes out by, both as positions in
        // the sorted list. A U-turn such as A-B-A has the same position twice.
        const std::pair<int, int> move(position(bearingTo(ban.strFrom)), position(bearingTo(ban.strTo)));
        if (ban.optConditions)
            conditioned.push_back(ConditionedBan{ban.strVia, move, &*ban.optConditions});
        else
            bans[ban.strVia].emplace_back(move);
    }

    // Bans given without conditions still get this pair: the whole day and the vehicle types
    // below.
    ndsgen::RuleConditions always;
    always.timeRangeOfDay = ndsgen::TimeRange(0, 0, 24, 0, true);
    always.vehicleTypes = ndsgen::VehicleTypesOf(0x81);  // motorised vehicles, inclusive
    // The map of each mask code in each tile.
    std::map<std::pair<int, AttributeTypeCode>, std::size_t> maps;
    // One rule on the junction: every move allowed but the banned ones.
    const auto addRule = [&](const std::string& strVia, const std::vector<std::pair<int, int>>& moves,
                             const ndsgen::RuleConditions& conditions) {
        const std::size_t n = bearings[strVia].size();
        // The mask needs n * n bits, and 8 links already fill all 64.
        if (n > 8)
            throw std::runtime_error("turns at " + strVia + ": " + std::to_string(n) +
                                     " links meet there, a transition mask holds at most 8");
        // Starts with every move allowed. With 3 links that is (1 << 9) - 1 = 511; banning move
        // (0, 2) clears bit 0 * 3 + 2 = 2 and leaves 507. Eight links are handled apart because
        // shifting a 64-bit value by 64 is undefined.
        std::uint64_t mask = n * n >= 64 ? ~0ull : (1ull << (n * n)) - 1;
        for (const auto& move : moves)
            mask &= ~(1ull << (move.first * n + move.second));
        // The code and the value below must choose the same width. Up to 4 links need at most 16
        // bits, 5 links need 25, and 6 to 8 need up to 64, so the narrowing casts lose nothing.
        const AttributeTypeCode code = n <= 4   ? AttributeTypeCode::TRANSITION_MASK_2_4_VAL
                                       : n == 5 ? AttributeTypeCode::TRANSITION_MASK_5_VAL
                                                : AttributeTypeCode::TRANSITION_MASK_6_8_VAL;
        const nds::common::flexattr::attrmaps::AttributeValue value =
            n <= 4   ? ndsgen::TransitionMask2_4(static_cast<std::uint16_t>(mask))
            : n == 5 ? ndsgen::TransitionMask5(static_cast<std::uint32_t>(mask))
                     : ndsgen::TransitionMask6_8(mask);
        const ndsgen::RoadElementId& node = m_ids.mapNodes.at(strVia);
        nds::routing::main::RoutingTile& tile = plan.mapRoutingTiles[node.iTileId];
        const auto key = std::make_pair(node.iTileId, code);
        // The attribute map is created at the first junction that needs this code in this tile;
        // later ones only add an entry. Junctions of 3 and 4 links therefore share a map, while
        // one of 5 links has another.
        if (maps.find(key) == maps.end())
            maps[key] = ndsgen::AddOneFeatureMap(tile, ndsgen::RuleCodes(code), ReferenceType::ROUTING_SIMPLE_INTERSECTION);
        ndsgen::AddOneFeatureEntry(tile, maps[key], FeatureReference::IntersectionRef(node.usIndex),
                                   ndsgen::RuleValues(value, conditions));
    };
    for (const auto& junction : bans)
        addRule(junction.first, junction.second, always);
    // Each of these masks clears just its one move. A junction that also has unconditional bans
    // gets those as a separate rule, added above.
    for (const ConditionedBan& ban : conditioned)
        addRule(ban.strVia, {ban.move}, *ban.pConditions);
}

// Needs a Write first, since that fills m_ids. The name must be the one the link was made with;
// DirectedLinkOf accepts it reversed.
LinkKey RoadMapBuilder::LinkKeyOf(const std::string& strName) const
{
    const ndsgen::RoadElementId& id = Find(m_ids.mapLinks, strName, "road element");
    return LinkKey(id.iTileId, id.usIndex);
}

NodeKey RoadMapBuilder::NodeKeyOf(const std::string& strName) const
{
    const ndsgen::RoadElementId& id = Find(m_ids.mapNodes, strName, "road element");
    return NodeKey(id.iTileId, id.usIndex);
}

int RoadMapBuilder::TileOf(const std::string& strNodeName) const
{
    return Find(m_ids.mapNodes, strNodeName, "road element").iTileId;
}

DirectedLink RoadMapBuilder::DirectedLinkOf(const std::string& strName) const
{
    const auto [index, bForwards] = Resolve(strName);
    return DirectedLink{LinkKeyOf(m_network.vecLinks[index].strName), bForwards};
}

// Turns a list such as "AB, BC" into directed links, each name read in its own direction. Each
// link must start at the node where the one before ended, otherwise the route is refused. An empty
// list gives an empty route.
std::vector<DirectedLink> RoadMapBuilder::Route(const std::string& strLinks) const
{
    std::vector<std::string> names(1);
    for (char c : strLinks)
    {
        if (c == ',' || c == ' ')
        {
            // A run of separators starts only one new name, so the space after a comma adds
            // nothing. A separator at the end leaves an empty name, which is dropped after the
            // loop.
            if (!names.back().empty())
                names.emplace_back();
        }
        else
        {
            names.back() += c;
        }
    }
    if (names.back().empty())
        names.pop_back();
    std::vector<DirectedLink> route;
    std::string strEnd;
    for (const std::string& name : names)
    {
        const auto [index, bForwards] = Resolve(name);
        const ndsgen::RoadLink& link = m_network.vecLinks[index];
        const std::string& strStart = bForwards ? link.strFrom : link.strTo;
        if (!route.empty() && strStart != strEnd)
            throw std::invalid_argument("route \"" + strLinks + "\": " + name + " does not start at " + strEnd);
        // The end in the direction of travel: for a link AB named as "BA" it is A.
        strEnd = bForwards ? link.strTo : link.strFrom;
        route.push_back(DirectedLinkOf(name));
    }
    return route;
}

LandmarkKey RoadMapBuilder::SignKeyOf(const std::string& strName) const
{
    // Signs and lights are stored together but numbered apart, so the caller must use the lookup
    // that fits the landmark's kind.
    const PlacedLandmark& placed = Find(m_mapLandmarks, strName, "landmark");
    return LandmarkKey(placed.iTileId, placed.usIndex);
}

TileFeatureIndex RoadMapBuilder::LightKeyOf(const std::string& strName) const
{
    const PlacedLandmark& placed = Find(m_mapLandmarks, strName, "landmark");
    return TileFeatureIndex(placed.iTileId, placed.usIndex);
}

LonLat RoadMapBuilder::LandmarkPointOf(const std::string& strName) const
{
    return Find(m_mapLandmarks, strName, "landmark").point;
}

const ndsgen::LaneGroupId& RoadMapBuilder::LaneGroupOf(const std::string& strLink) const
{
    return Find(m_mapLaneGroups, strLink, "lane group on a link");
}

// Measures from the start of the link in the direction named: on a link AB of 100 m, 30 m along
// "BA" lies 70 m along "AB". The point is interpolated on the straight line between the nodes, in
// degrees. It uses only the described network, so it also works before Write.
LonLat RoadMapBuilder::PointAlong(const std::string& strLink, double dOffset) const
{
    const auto [index, bForwards] = Resolve(strLink);
    const ndsgen::RoadLink& link = m_network.vecLinks[index];
    const ndsgen::RoadNode& start = NodeNamed(bForwards ? link.strFrom : link.strTo);
    const ndsgen::RoadNode& end = NodeNamed(bForwards ? link.strTo : link.strFrom);
    const double length = Metres(start, end);
    // Both ends are allowed; the negated form refuses NaN too.
    if (!(dOffset >= 0.0 && dOffset <= length))
        throw std::out_of_range(std::to_string(dOffset) + " m along link \"" + strLink + "\", which is " +
                                std::to_string(length) + " m long");
    // A link of zero length accepts only offset 0, which would otherwise divide zero by zero.
    const double t = length > 0.0 ? dOffset / length : 0.0;
    return LonLat{start.dLon + (end.dLon - start.dLon) * t, start.dLat + (end.dLat - start.dLat) * t};
}

LonLat RoadMapBuilder::PointOf(const std::string& strNodeName) const
{
    const ndsgen::RoadNode& node = NodeNamed(strNodeName);
    return LonLat{node.dLon, node.dLat};
}

// Known only for links drawn by Sketch; one added through Link or Road alone throws. Either
// direction of the name will do.
double RoadMapBuilder::DrawnLength(const std::string& strLink) const
{
    return Find(m_mapDrawnLengths, m_network.vecLinks[Resolve(strLink).first].strName, "drawn link");
}

LonLat GridLonLat(int col, int row, double fx, double fy)
{
    LonLat point;
    ndsgen::GridPoint(BASE_LON, BASE_LAT, col, row, fx, fy, point.dLon, point.dLat);
    return point;
}

int GridTileId(int col, int row)
{
    const LonLat point = GridLonLat(col, row);
    return ndsgen::TileIdAt(point.dLon, point.dLat, 13);
}

// Makes the same routing tile call as Write, but on a scratch plan that is thrown away, to learn
// the ids of a network without writing a map.
ndsgen::RoadNetworkIds PlacedIds(const ndsgen::RoadNetwork& network)
{
    ndsgen::MapPlan scratch;
    ndsgen::RoadNetworkIds ids;
    std::string strError;
    if (ndsgen::BuildRoutingTiles(network, scratch, &ids, strError) != 0)
        throw std::runtime_error("road network refused: " + strError);
    return ids;
}

namespace {

// The tile's row of a table of the map's routing database, or none.
template <class Row, class Table>
std::optional<Row> ReadRoutingRow(const NdsTestMap& map, int iTileId, Table& (nds::all::RoutingDatabase::*table)())
{
    // The table is chosen by a pointer to a member function, so one body serves both routing
    // tables. The database is opened read-only for this call, and the row is returned by value.
    nds::all::RoutingDatabase db;
    db.open(map.BuildingBlockPath("ROUTING.NDS"), datascript::DB_ACCESS_READONLY);
    nds::all::NdsParameterListener listener;
    std::vector<Row> rows;
    (db.*table)().readById(listener, iTileId, rows);
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

}  // namespace

std::optional<nds::routing::main::RoutingTile> ReadRoutingTile(const NdsTestMap& map, int iTileId)
{
    const auto row =
        ReadRoutingRow<nds::all::RoutingTileTableRow>(map, iTileId, &nds::all::RoutingDatabase::getRoutingTileTable);
    if (!row)
        return std::nullopt;
    return row->ndsData;
}

std::optional<nds::all::RoutingAuxTileTableRow> ReadRoutingAuxRow(const NdsTestMap& map, int iTileId)
{
    return ReadRoutingRow<nds::all::RoutingAuxTileTableRow>(map, iTileId,
                                                            &nds::all::RoutingDatabase::getRoutingAuxTileTable);
}

std::vector<int> RoutingTileIds(const NdsTestMap& map)
{
    // Asks the database itself, so the ids are those really written, in ascending order; a table
    // without rows gives an empty vector.
    nds::all::RoutingDatabase db;
    db.open(map.BuildingBlockPath("ROUTING.NDS"), datascript::DB_ACCESS_READONLY);
    datascript::SqlStatement select(db.getConnection(), "SELECT id FROM routingTileTable ORDER BY id");
    std::vector<int> ids;
    while (select.step())
        ids.push_back(static_cast<int>(select.getColumnInt64(0)));
    return ids;
}

std::optional<nds::routing::main::RoutingGeoTile> ReadRoutingGeoTile(const NdsTestMap& map, int iTileId)
{
    // The geometry tile is the ndsData column of the auxiliary row, not a row of its own.
    const std::optional<nds::all::RoutingAuxTileTableRow> row = ReadRoutingAuxRow(map, iTileId);
    if (!row)
        return std::nullopt;
    return row->ndsData;
}

}  // namespace testsupport
