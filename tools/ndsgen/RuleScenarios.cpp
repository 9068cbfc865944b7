/*
 * Extends the grid network by two coarse nodes and links, has BuildRoutingTiles place it in the
 * plan, and then attaches rules to the placed tiles. The ids filled by that call link the two
 * halves: RuleBuilder turns node and link names into a tile and an index with them and appends
 * attribute maps through the functions of RuleWriter.h. Placement must therefore come first, and
 * the order of the rule calls sets the order of the maps in a tile. A name the ids lack makes at()
 * throw instead of returning -1.
 */
#include "tools/ndsgen/RuleScenarios.h"

#include <map>
#include <tuple>
#include <utility>

#include "tools/ndsgen/RoadScenarios.h"
#include "tools/ndsgen/RuleWriter.h"

namespace ndsgen {

namespace {

// Origin handed to GridPoint for the coarse nodes. They line up with the grid network's nodes only
// while that network starts from the same point.
constexpr double BASE_LON = 116.3;
constexpr double BASE_LAT = 39.9;

using attrdefs::AttributeTypeCode;
using attrmaps::AttributeValue;
using attrmaps::FeatureReference;
using attrmaps::ReferenceType;
using nds::routing::main::RoutingTile;

// Bits of the conditions, in the order of RuleWriter.h.
constexpr std::uint8_t MONDAY_TO_FRIDAY = 0x3E;
// Sunday is bit 0 and Saturday bit 6, so the weekend is 0x01 + 0x40 = 0x41, and the working days
// are bits 1 to 5, 0x3E.
constexpr std::uint8_t SATURDAY_SUNDAY = 0x41;
constexpr std::uint8_t WEEK_INCLUSIVE = 0x80;
// Day d is bit d - 1, which leaves bit 31 for the inclusive flag.
constexpr std::uint32_t DAYS_1_AND_15 = (1u << 0) | (1u << 14);
constexpr std::uint32_t DAYS_INCLUSIVE = 1u << 31;
// January is bit 0, so June, July and August are bits 5, 6 and 7: 0x20 + 0x40 + 0x80 = 0xE0.
constexpr std::uint16_t JUNE_TO_AUGUST = 0x00E0;
constexpr std::uint16_t ALL_MONTHS = 0x0FFF;
constexpr std::uint16_t MONTHS_INCLUSIVE = 0x1000;
// The vehicle constants belong to three separate flag sets. BUS, TANKER and TAXI are all 0x10, so
// a constant handed to the wrong ...Of function still compiles but sets a different flag.
constexpr std::uint8_t MOTORIZED = 0x01;
constexpr std::uint8_t PERSONAL_CAR = 0x02;
constexpr std::uint8_t TRUCK = 0x04;
constexpr std::uint8_t BUS = 0x10;
constexpr std::uint8_t COMMERCIAL = 0x40;
constexpr std::uint8_t VEHICLES_INCLUSIVE = 0x80;
constexpr std::uint8_t TANKER = 0x10;
// This set has seven flags, so its inclusive bit is 6 and not 7 as in the other two vehicle sets.
constexpr std::uint8_t BIG_INCLUSIVE = 0x40;
constexpr std::uint8_t TAXI = 0x10;
constexpr std::uint8_t EMERGENCY = 0x20;

RoadNode CoarseNode(const std::string& strName, int col, int row)
{
    RoadNode node;
    node.strName = strName;
    GridPoint(BASE_LON, BASE_LAT, col, row, 0.5, 0.5, node.dLon, node.dLat);
    node.cLevel = 11;
    return node;
}

// The link name is the two node names joined, X00 and X20 giving X00X20; rules look the link up
// under that name. vecDown lists the finer links in the order they are driven from strFrom to
// strTo.
RoadLink CoarseLink(const std::string& strFrom, const std::string& strTo, const std::vector<LevelLink>& vecDown)
{
    RoadLink link;
    link.strName = strFrom + strTo;
    link.strFrom = strFrom;
    link.strTo = strTo;
    link.attributes = StreetAttributes(4);
    link.ucAverageSpeed = 60;
    link.vecDownLinks = vecDown;
    return link;
}

// Puts the attribute maps into the routing tiles of the network by the
// names of its nodes and links. Maps are made in a tile on their first use.
class RuleBuilder
{
public:
    // Both arguments are kept as references and must outlive the builder. The ids must come from
    // the BuildRoutingTiles call that filled this plan, or the indices would point at other
    // elements.
    RuleBuilder(MapPlan& plan, const RoadNetworkIds& ids) : m_plan(plan), m_ids(ids) {}

    // A rule on an intersection (code 8, 9, 10, 11) or a link (154, 155).
    void NodeRule(const std::string& strNode, AttributeTypeCode eCode, const AttributeValue& rule,
                  const RuleConditions& conditions)
    {
        const RoadElementId& node = m_ids.mapNodes.at(strNode);
        // The map's codes and the entry's values are parallel lists, the rule first and then the
        // conditions, so RuleCodes and RuleValues must keep the same order.
        const std::size_t iMap = Map(node.iTileId, RuleCodes(eCode), ReferenceType::ROUTING_SIMPLE_INTERSECTION);
        AddOneFeatureEntry(Tile(node.iTileId), iMap, FeatureReference::IntersectionRef(node.usIndex),
                           RuleValues(rule, conditions));
    }
    void LinkRule(const std::string& strLink, AttributeTypeCode eCode, const AttributeValue& rule,
                  const RuleConditions& conditions)
    {
        const RoadElementId& link = m_ids.mapLinks.at(strLink);
        // The reference type is part of the map key, so link rules and node rules never share a
        // map.
        const std::size_t iMap = Map(link.iTileId, RuleCodes(eCode), ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS);
        AddOneFeatureEntry(Tile(link.iTileId), iMap, FeatureReference::LinkId(link.usIndex),
                           RuleValues(rule, conditions));
    }
    // Intermediate down links of a coarse link.
    void IntermediateDownLinks(const std::string& strLink, const std::vector<std::string>& vecLinks)
    {
        const RoadElementId& link = m_ids.mapLinks.at(strLink);
        std::vector<nds::common::ExternalLinkReference> refs;
        for (const std::string& name : vecLinks)
        {
            const RoadElementId& down = m_ids.mapLinks.at(name);
            nds::common::ExternalLinkReference ref;
            // Down links are named through the external tile list in every case, without the
            // internal form Ref has. The call may extend the list of the coarse link's tile.
            ref.extTileIdx = ExternalTileIndex(Tile(link.iTileId), down.iTileId);
            ref.tileExternalLinkReference = nds::common::TileExternalLinkReference{true, down.usIndex};
            refs.push_back(ref);
        }
        // The map has one code, so its entry holds one value, the whole list of links, and no
        // conditions.
        AddOneFeatureEntry(Tile(link.iTileId),
                           Map(link.iTileId, {AttributeTypeCode::INTERMEDIATE_DOWNLINKS},
                               ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS),
                           FeatureReference::LinkId(link.usIndex), {ndsgen::IntermediateDownLinks(refs)});
    }
    // A reference, from the tile of strFeature, to a link taken in its
    // positive direction: internal in the same tile, external otherwise.
    nds::common::LinkReferenceChoice Ref(const std::string& strFeature, const std::string& strLink)
    {
        // A link index counts only within its tile, so the choice of form depends on the tile of
        // strFeature. The external form can add a tile id to that tile's list, so this is more
        // than a lookup.
        const int iTile = m_ids.mapLinks.at(strFeature).iTileId;
        const RoadElementId& link = m_ids.mapLinks.at(strLink);
        if (link.iTileId == iTile)
            return nds::common::LinkReferenceChoice::Internal(link.usIndex, true);
        return nds::common::LinkReferenceChoice::External(ExternalTileIndex(Tile(iTile), link.iTileId),
                                                          link.usIndex, true);
    }
    RoutingTile& Tile(int iTileId) { return m_plan.mapRoutingTiles.at(iTileId); }
    const RoadElementId& NodeId(const std::string& strNode) const { return m_ids.mapNodes.at(strNode); }
    const RoadElementId& LinkId(const std::string& strLink) const { return m_ids.mapLinks.at(strLink); }

private:
    std::size_t Map(int iTileId, const std::vector<AttributeTypeCode>& vecCodes, ReferenceType eReference)
    {
        // Only the first code enters the key: a second list starting with the same code would land
        // in the first list's map. Rules on N11 with codes 9 and 10 get two maps, while two rules
        // of one code in one tile share a map.
        const auto key = std::make_tuple(iTileId, vecCodes.front(), eReference);
        const auto it = m_mapMaps.find(key);
        if (it != m_mapMaps.end())
            return it->second;
        const std::size_t index = AddOneFeatureMap(Tile(iTileId), vecCodes, eReference);
        // The index stays valid because maps are only ever appended to a tile here. Maps added
        // past this function, as AddFullRules does twice, are unknown to the cache and are not
        // reused.
        m_mapMaps[key] = index;
        return index;
    }

    MapPlan& m_plan;
    const RoadNetworkIds& m_ids;
    std::map<std::tuple<int, AttributeTypeCode, ReferenceType>, std::size_t> m_mapMaps;
};

// Sets the vehicle types only. The other conditions keep their defaults, and RuleValues still
// writes a value for each of them.
RuleConditions Conditions(std::uint8_t ucVehicleTypes)
{
    RuleConditions c;
    c.vehicleTypes = VehicleTypesOf(ucVehicleTypes);
    return c;
}

}  // namespace

RoadNetwork RuleRoadNetwork()
{
    RoadNetwork network = GridRoadNetwork();
    network.vecNodes.push_back(CoarseNode("X00", 0, 0));
    network.vecNodes.push_back(CoarseNode("X20", 2, 0));
    // The return link lists its down links in its own driving order, N20N10 before N10N00, not in
    // the order of X00X20.
    network.vecLinks.push_back(CoarseLink("X00", "X20", {LevelLink{"N00N10", true}, LevelLink{"N10N20", true}}));
    network.vecLinks.push_back(CoarseLink("X20", "X00", {LevelLink{"N20N10", true}, LevelLink{"N10N00", true}}));
    return network;
}

int AddFullRules(MapPlan& plan, std::string& strError)
{
    RoadNetworkIds ids;
    // On failure no rule has been added yet, and strError carries the reason from
    // BuildRoutingTiles.
    if (BuildRoutingTiles(RuleRoadNetwork(), plan, &ids, strError) != 0)
        return -1;
    RuleBuilder b(plan, ids);

    // Transition masks on intersections.
    RuleConditions morning = Conditions(MOTORIZED | VEHICLES_INCLUSIVE);
    morning.timeRangeOfDay = TimeRange(7, 30, 9, 0, true);
    morning.daysOfWeek = DaysOfWeekOf(MONDAY_TO_FRIDAY | WEEK_INCLUSIVE);
    b.NodeRule("N00", AttributeTypeCode::TRANSITION_MASK_2_4_VAL, TransitionMask2_4(0xFEEE), morning);
    RuleConditions summer = Conditions(TRUCK | VEHICLES_INCLUSIVE);
    // The bits combine to 0x80004001: bit 0 for day 1, bit 14 for day 15 and bit 31 for inclusive.
    summer.daysOfMonth = DaysOfMonthOf(DAYS_1_AND_15 | DAYS_INCLUSIVE);
    summer.monthsOfYear = MonthsOf(JUNE_TO_AUGUST | MONTHS_INCLUSIVE);
    b.NodeRule("N20", AttributeTypeCode::TRANSITION_MASK_2_4_VAL, TransitionMask2_4(0xFFFF), summer);

    RuleConditions weekendNight = Conditions(BUS | VEHICLES_INCLUSIVE);
    // The end lies before the start because the range runs over midnight; TimeRange stores both
    // times as given.
    weekendNight.timeRangeOfDay = TimeRange(22, 0, 6, 0, true);
    weekendNight.daysOfWeek = DaysOfWeekOf(SATURDAY_SUNDAY | WEEK_INCLUSIVE);
    b.NodeRule("N11", AttributeTypeCode::TRANSITION_MASK_5_VAL, TransitionMask5(0xFEFBEFBEu), weekendNight);

    // Starts from plain defaults instead of Conditions(), so its vehicle types stay at their
    // default while the big and public service vehicles are set.
    RuleConditions heavy;
    heavy.usMetricWeight = 350;
    heavy.bigVehicles = BigVehiclesOf(TANKER | BIG_INCLUSIVE);
    heavy.publicServiceVehicles = PublicServiceVehiclesOf(TAXI | EMERGENCY);
    b.NodeRule("N11", AttributeTypeCode::TRANSITION_MASK_6_8_VAL, TransitionMask6_8(0xFFFFFFFFFEFBEFBEull), heavy);
    RuleConditions always = Conditions(MOTORIZED | VEHICLES_INCLUSIVE);
    // 65535 is the largest value 16 bits can hold.
    always.usMetricWeight = 65535;
    always.monthsOfYear = MonthsOf(ALL_MONTHS | MONTHS_INCLUSIVE);
    b.NodeRule("N33", AttributeTypeCode::TRANSITION_MASK_6_8_VAL, TransitionMask6_8(0xF0FFFFFFFFFFFFFFull), always);

    // Continued turn restrictions on links.
    RuleConditions evening = Conditions(MOTORIZED | VEHICLES_INCLUSIVE);
    evening.timeRangeOfDay = TimeRange(16, 0, 19, 0, true);
    evening.daysOfWeek = DaysOfWeekOf(MONDAY_TO_FRIDAY | WEEK_INCLUSIVE);
    // The first name given to Ref must be the link that carries the rule: an external tile index
    // has a meaning only in the tile whose list it points into.
    b.LinkRule("N11N12", AttributeTypeCode::CONTINUED_TURN_RESTRICTION,
               ContinuedTurnRestriction({b.Ref("N11N12", "N12N22"), b.Ref("N11N12", "N22N23")}), evening);
    b.LinkRule("N11M11", AttributeTypeCode::CONTINUED_TURN_RESTRICTION,
               ContinuedTurnRestriction({b.Ref("N11M11", "M11N11"), b.Ref("N11M11", "N11N01")}),
               Conditions(PERSONAL_CAR | VEHICLES_INCLUSIVE));
    // N13N12 ends at N12, where N12N11 starts, so this list leads backwards from the rule's link.
    b.LinkRule("N12N11", AttributeTypeCode::BACKWARDS_CONTINUED_TURN_RESTRICTION,
               BackwardsContinuedTurnRestriction({b.Ref("N12N11", "N13N12")}),
               Conditions(COMMERCIAL | VEHICLES_INCLUSIVE));

    // Maps the reader leaves alone. Values for many features:
    {
        // Built by hand because AddOneFeatureEntry writes the one-feature form of the entries.
        // Both intersections are named by index alone, so they must lie in the tile the map goes
        // to.
        attrmaps::AttributeTypeRef type;
        type.attributeTypeCodes = RuleCodes(AttributeTypeCode::TRANSITION_MASK_2_4_VAL);
        type.numAttrCodes = static_cast<std::uint8_t>(type.attributeTypeCodes.size());
        type.referenceType = ReferenceType::ROUTING_SIMPLE_INTERSECTION;
        attrmaps::AttrValues4ManyFeatures entry;
        entry.feature = {FeatureReference::IntersectionRef(b.NodeId("N11").usIndex),
                         FeatureReference::IntersectionRef(b.NodeId("M11").usIndex)};
        entry.attrValList.values = RuleValues(TransitionMask2_4(0), Conditions(MOTORIZED | VEHICLES_INCLUSIVE));
        attrmaps::AttributeMap map;
        map.entries = std::vector<attrmaps::AttrValues4ManyFeatures>{entry};
        // AddMap leaves this count alone and copies the map, so it has to be set beforehand.
        map.numEntries = 1;
        AddMap(b.Tile(b.NodeId("N11").iTileId), type, map);
    }
    // a continued turn restriction behind a speed limit,
    {
        attrmaps::AttributeTypeRef type;
        type.attributeTypeCodes = {AttributeTypeCode::SPEED_LIMIT, AttributeTypeCode::CONTINUED_TURN_RESTRICTION};
        type.numAttrCodes = 2;
        type.referenceType = ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS;
        const int iTile = b.LinkId("N11N21").iTileId;
        const std::size_t iMap = AddOneFeatureMap(b.Tile(iTile), type.attributeTypeCodes, type.referenceType);
        // The values follow the order of the two type codes: the speed of 50 first, then the
        // restriction.
        AddOneFeatureEntry(b.Tile(iTile), iMap, FeatureReference::LinkId(b.LinkId("N11N21").usIndex),
                           {AttributeValue::Make<AttributeValue::Kind::SPEED_LIMIT>(std::uint8_t{50}),
                            ContinuedTurnRestriction({b.Ref("N11N21", "N21N22")})});
    }
    // and a transition mask of 9 to 16 links.
    b.NodeRule("N22", AttributeTypeCode::TRANSITION_MASK_9_16_VAL, TransitionMask6_8(0xFFFFFFFFFFFFFFFFull),
               Conditions(MOTORIZED | VEHICLES_INCLUSIVE));

    // Intermediate down links of the coarse links.
    b.IntermediateDownLinks("X00X20", {"N10M10", "M10N10"});
    // X02X42 comes with the grid network. The pair leaves N32 and returns to it, so it fits
    // between down links that meet at N32.
    b.IntermediateDownLinks("X02X42", {"N32M32", "M32N32"});
    return 0;
}

}  // namespace ndsgen
