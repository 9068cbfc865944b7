// The lanes of the generator's scenarios on their road networks.

#include "tools/ndsgen/LaneScenarios.h"

#include <string>

#include "tools/ndsgen/RoadScenarios.h"

namespace ndsgen {

namespace {

namespace attrmaps = nds::common::flexattr::attrmaps;
namespace lane = nds::lane::attrdefs;
using Kind = attrmaps::AttributeValue::Kind;
using lane::LaneConnectivityElementType;

std::string Cell(const char* szPrefix, int col, int row)
{
    return szPrefix + std::to_string(col) + std::to_string(row);
}

// n normal lanes; the arrows of the rightmost and leftmost lane when given
// (a single lane takes eRight).
std::vector<LanePlan> Lanes(std::size_t n, LaneArrows eRight = LaneArrows::NONE, LaneArrows eLeft = LaneArrows::NONE,
                            LaneArrows eMiddle = LaneArrows::NONE)
{
    std::vector<LanePlan> lanes(n);
    for (std::size_t i = 0; i < n; ++i)
        lanes[i].eArrows = i == 0 ? eRight : (i + 1 == n ? eLeft : eMiddle);
    return lanes;
}

LaneGroupPlan Group(const std::string& strLink, std::vector<LanePlan> lanes, const std::string& strContinues = "")
{
    LaneGroupPlan group;
    group.strLink = strLink;
    group.vecLanes = std::move(lanes);
    group.strContinues = strContinues;
    return group;
}

// The road network's ids, as BuildRoutingTiles gives them.
bool NetworkIds(const RoadNetwork& network, RoadNetworkIds& ids)
{
    MapPlan scratch;
    std::string strError;
    return BuildRoutingTiles(network, scratch, &ids, strError) == 0;
}

int AddLanes(const RoadNetwork& network, const LaneNetwork& lanes, MapPlan& plan)
{
    RoadNetworkIds ids;
    if (!NetworkIds(network, ids))
        return -1;
    std::string strError;
    return BuildLaneTiles(network, ids, lanes, plan, nullptr, strError);
}

void AddLaneBuildingBlock(MapPlan& plan)
{
    AddBuildingBlock(plan, 18, "Lane", nds::common::BuildingBlockType::LANE, "LANE.NDS");
}

}  // namespace

LaneNetwork GridLaneNetwork()
{
    LaneNetwork network;
    for (int row = 0; row < 5; ++row)
    {
        for (int col = 0; col < 4; ++col)
        {
            // Eastbound col -> col + 1, then westbound col + 1 -> col; each
            // continues the link before it in its direction.
            for (const bool east : {true, false})
            {
                const int from = east ? col : 4 - col;
                const int to = east ? col + 1 : 3 - col;
                const int before = east ? col - 1 : 5 - col;
                const std::string link = Cell("N", from, row) + Cell("N", to, row);
                const std::string continues =
                    col == 0 ? std::string() : Cell("N", before, row) + Cell("N", from, row);
                if (row == 2)
                {
                    LaneGroupPlan motorway = Group(link, Lanes(3), continues);
                    motorway.bDoubleLeftLine = true;
                    motorway.optCurvature = static_cast<std::uint16_t>(100 + col);
                    motorway.optSlope = static_cast<std::int8_t>(east ? 2 : -2);
                    network.vecGroups.push_back(motorway);
                }
                else
                {
                    LaneGroupPlan street =
                        Group(link, Lanes(2, LaneArrows::AHEAD_RIGHT, LaneArrows::AHEAD_LEFT), continues);
                    street.bSolidBeforeJunction = true;
                    network.vecGroups.push_back(street);
                }
            }
        }
    }
    for (int col = 0; col < 5; ++col)
    {
        for (int row = 0; row < 4; ++row)
        {
            for (const bool north : {true, false})
            {
                const int from = north ? row : 4 - row;
                const int to = north ? row + 1 : 3 - row;
                const int before = north ? row - 1 : 5 - row;
                const std::string continues =
                    row == 0 ? std::string() : Cell("N", col, before) + Cell("N", col, from);
                network.vecGroups.push_back(
                    Group(Cell("N", col, from) + Cell("N", col, to), Lanes(1, LaneArrows::AHEAD), continues));
            }
        }
    }
    for (int col = 0; col < 5; ++col)
    {
        for (int row = 0; row < 5; ++row)
        {
            network.vecGroups.push_back(Group(Cell("N", col, row) + Cell("M", col, row), Lanes(1)));
            LaneGroupPlan back = Group(Cell("M", col, row) + Cell("N", col, row), Lanes(1, LaneArrows::U_TURN));
            back.bDummy = col == 2 && row == 2;
            network.vecGroups.push_back(back);
        }
    }
    LaneGroupPlan express = Group("N00N30", Lanes(2));
    express.bRaceTrack = true;
    express.optCurvature = 40;
    network.vecGroups.push_back(express);
    return network;
}

LaneNetwork DemoLaneNetwork()
{
    LaneNetwork network;
    network.bJoinAtNodes = true;
    // Town streets: rows j (east-west), the main street j = 1 two lanes.
    for (int j = 0; j < 3; ++j)
    {
        const std::size_t lanes = j == 1 ? 2 : 1;
        for (int i = 0; i < 3; ++i)
        {
            for (const bool east : {true, false})
            {
                const int from = east ? i : 3 - i;
                const int to = east ? i + 1 : 2 - i;
                const int before = east ? i - 1 : 4 - i;
                const std::string continues = i == 0 ? std::string() : Cell("T", before, j) + Cell("T", from, j);
                LaneGroupPlan street =
                    Group(Cell("T", from, j) + Cell("T", to, j),
                          lanes == 2 ? Lanes(2, LaneArrows::AHEAD_RIGHT, LaneArrows::LEFT) : Lanes(1, LaneArrows::AHEAD),
                          continues);
                street.bSolidBeforeJunction = lanes == 2;
                network.vecGroups.push_back(street);
            }
        }
    }
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 2; ++j)
        {
            for (const bool north : {true, false})
            {
                const int from = north ? j : 2 - j;
                const int to = north ? j + 1 : 1 - j;
                const int before = north ? j - 1 : 3 - j;
                const std::string continues = j == 0 ? std::string() : Cell("T", i, before) + Cell("T", i, from);
                network.vecGroups.push_back(Group(Cell("T", i, from) + Cell("T", i, to), Lanes(1), continues));
            }
        }
    }
    // The motorway: three lanes each way; lane 0 before each exit is an
    // exit-and-entry lane.
    for (int k = 0; k < 4; ++k)
    {
        const std::string e = "E" + std::to_string(k) + "E" + std::to_string(k + 1);
        const std::string w = "W" + std::to_string(4 - k) + "W" + std::to_string(3 - k);
        LaneGroupPlan east = Group(e, Lanes(3), k == 0 ? "" : "E" + std::to_string(k - 1) + "E" + std::to_string(k));
        LaneGroupPlan west =
            Group(w, Lanes(3), k == 0 ? "" : "W" + std::to_string(5 - k) + "W" + std::to_string(4 - k));
        for (LaneGroupPlan* pGroup : {&east, &west})
        {
            pGroup->bDoubleLeftLine = true;
            pGroup->optCurvature = CURVATURE_STRAIGHT;
            pGroup->optSlope = 0;
        }
        if (k == 1)
            east.vecLanes[0].eType = LaneConnectivityElementType::EXIT_AND_ENTRY_LANE;
        if (k == 1)
            west.vecLanes[0].eType = LaneConnectivityElementType::EXIT_AND_ENTRY_LANE;
        network.vecGroups.push_back(east);
        network.vecGroups.push_back(west);
    }
    // Ramps: the exits fork off lane 0 of the motorway. Their lanes run
    // straight and level from node to node, as the town's and the
    // motorway's lanes do: a slope of 0.
    for (const char* szRamp : {"T01E1", "E2T21", "W2T21", "T11W1"})
    {
        const std::string ramp = szRamp;
        LaneGroupPlan group = Group(ramp, Lanes(1));
        if (ramp == "E2T21")
            group.strContinues = "E1E2";
        if (ramp == "W2T21")
            group.strContinues = "W3W2";
        group.optCurvature = CURVATURE_STRAIGHT;
        group.optSlope = 0;
        network.vecGroups.push_back(group);
    }

    // The west quarter, lanes in both directions. Heights in centimetres:
    // the avenue climbs from 20 m at Q0 to 32 m at Q1, the rest lies at 32 m.
    // The ways through the intersection are dummy lanes on Q4Q5; Q3Q4 and
    // the junction link Q1Q2 have no lanes, the lanes meet across them.
    struct Street
    {
        const char* szLink;
        std::size_t nEast;
        std::size_t nWest;
        std::int32_t iWestHeight;
        bool bDummy;
    };
    for (const Street& street : {Street{"Q0Q1", 4, 3, 2000, false}, Street{"Q2Q3", 3, 3, 3200, false},
                                 Street{"Q4Q5", 2, 2, 3200, true}, Street{"Q5Q6", 2, 2, 3200, false}})
    {
        for (const bool bOpposite : {false, true})
        {
            LaneGroupPlan group = Group(street.szLink, Lanes(bOpposite ? street.nWest : street.nEast));
            group.bOpposite = bOpposite;
            group.bDummy = street.bDummy;
            group.iStartHeight = bOpposite ? 3200 : street.iWestHeight;
            group.iEndHeight = bOpposite ? street.iWestHeight : 3200;
            network.vecGroups.push_back(group);
        }
    }
    // Eastbound on the avenue: no change between lanes 0 and 1; lane 3,
    // which ends at Q1, may change into lane 2 but not back.
    LaneGroupPlan& avenue = network.vecGroups[network.vecGroups.size() - 8];
    avenue.vecLanes[0].eLeftLine = LaneLine::SOLID;
    avenue.vecLanes[2].eLeftLine = LaneLine::OPEN_TO_CURB;
    network.vecBridgedLinks = {"Q1Q2", "Q3Q4"};
    return network;
}

int AddGridLanes(MapPlan& plan)
{
    return AddLanes(GridRoadNetwork(), GridLaneNetwork(), plan);
}

int AddDemoLanes(MapPlan& plan)
{
    AddLaneBuildingBlock(plan);
    return AddLanes(DemoRoadNetwork(), DemoLaneNetwork(), plan);
}

int AddHostileLanes(MapPlan& plan)
{
    AddLaneBuildingBlock(plan);
    const RoadNetwork roads = GridRoadNetwork();
    RoadNetworkIds ids;
    if (!NetworkIds(roads, ids))
        return -1;
    LaneNetwork lanes;
    for (const LaneGroupPlan& group : GridLaneNetwork().vecGroups)
    {
        const bool row1 = group.strLink.size() == 6 && group.strLink[2] == '1' && group.strLink[5] == '1';
        // N44's tile keeps only its cut routing tile.
        const bool toM = group.strLink.find('M') != std::string::npos && group.strLink.find("44") == std::string::npos;
        if (row1 || toM)
            lanes.vecGroups.push_back(group);
    }
    for (LaneGroupPlan& group : lanes.vecGroups)
    {
        if (!group.strContinues.empty() && group.strContinues[2] != '1')
            group.strContinues.clear();
    }
    std::string strError;
    if (BuildLaneTiles(roads, ids, lanes, plan, nullptr, strError) != 0)
        return -1;

    // The tile of N11.
    nds::lane::main::LaneTile& tile = plan.mapLaneTiles[ids.mapNodes["N11"].iTileId];
    attrmaps::AttributeMapList& list = *tile.attributeMaps;
    // Map 0 holds the lane groups (LANE_GROUP, VALIDITY_RANGE).
    attrmaps::AttributeMap& groups = list.attrMap[0];
    auto& entries = *std::get_if<0>(&groups.entries);
    lane::LaneGroup& first = *std::get_if<static_cast<std::size_t>(Kind::LANE_GROUP)>(&entries[0].attrValList.values[0].value);
    // Boundary counts above the elements held.
    lane::LaneBoundaryInternal& internal = *std::get_if<lane::LaneBoundaryInternal>(&(*first.boundaryElements)[0].boundary);
    internal.numParallelElements = static_cast<std::uint8_t>(internal.parallelElements.size() + 1);
    internal.parallelElements[0].numSequentialElements =
        static_cast<std::uint8_t>(internal.parallelElements[0].sequentialElements.size() + 3);
    // A source reference to an external tile index outside the list, and
    // a sequential element whose lane range is a percentage of 0 bits.
    first.reference->sourceGuidanceFeatureReference.push_back(
        lane::GuidanceFeatureReference{nds::common::LinkReferenceChoice::External(999, 0, true)});
    lane::PercentageRange percentage;
    percentage.startPosition.numBits = 0;
    percentage.startPosition.positionVal = 7;
    percentage.endPosition.numBits = 8;
    percentage.endPosition.positionVal = 255;
    internal.parallelElements[0].sequentialElements[0].laneRange.range = percentage;
    // Lane group 0 given twice: the second copy has no lanes and comes
    // with a validity range of its own.
    lane::LaneGroup twin = first;
    twin.laneConnectivityElements.clear();
    nds::common::ValidityRange validity;
    validity.startPosition.numVx4 = 3;
    validity.endPosition.numVx4 = 4;
    entries.push_back(attrmaps::AttrValues4OneFeature{
        entries[0].feature,
        attrmaps::AttributeValueList{{attrmaps::AttributeValue::Make<Kind::LANE_GROUP>(twin),
                                      attrmaps::AttributeValue::Make<Kind::VALIDITY_RANGE>(validity)}}});
    // The map claims one entry and one type code more than it holds; the
    // first entry carries a value beyond the type codes.
    groups.numEntries = static_cast<std::uint16_t>(entries.size() + 1);
    list.attrTypeRef[0].numAttrCodes = 3;
    entries[0].attrValList.values.push_back(attrmaps::AttributeValue::Make<Kind::IS_RACE_TRACK>(true));
    // A feature reference naming external tile index 888, and a curvature
    // code holding a slope value.
    lane::LaneGroupFeatureReference lost;
    lost.reference = nds::common::LinkReferenceChoice::External(888, 1, true);
    lost.id = 77;
    attrmaps::AttributeTypeRef featureType;
    featureType.numAttrCodes = 1;
    featureType.attributeTypeCodes = {nds::common::flexattr::attrdefs::AttributeTypeCode::LANE_GROUP_FEATURE_REFERENCE};
    featureType.referenceType = attrmaps::ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS;
    attrmaps::AttributeTypeRef curvatureType;
    curvatureType.numAttrCodes = 1;
    curvatureType.attributeTypeCodes = {nds::common::flexattr::attrdefs::AttributeTypeCode::CURVATURE};
    curvatureType.referenceType = attrmaps::ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS;
    for (const auto& added :
         {std::make_pair(featureType, attrmaps::AttributeValue::Make<Kind::FEATURE_REFERENCE>(lost)),
          std::make_pair(curvatureType,
                         attrmaps::AttributeValue::Make<Kind::SLOPE_ARRAY>(nds::common::flexattr::attrdefs::SlopeArray()))})
    {
        attrmaps::AttributeMap map;
        map.numEntries = 1;
        map.entries = std::vector<attrmaps::AttrValues4OneFeature>{attrmaps::AttrValues4OneFeature{
            attrmaps::FeatureReference::LinkId(0), attrmaps::AttributeValueList{{added.second}}}};
        list.attrTypeRef.push_back(added.first);
        list.attrMap.push_back(map);
    }
    // The list claims two maps more than it holds.
    list.numMaps = static_cast<std::uint16_t>(list.attrMap.size() + 2);

    // The tile of N31: its lane tile BLOB is cut.
    plan.mapLaneBlobSizes[ids.mapNodes["N31"].iTileId] = 30;
    return 0;
}

}  // namespace ndsgen
