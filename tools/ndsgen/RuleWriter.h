#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "NDSReader/kit/nds/AttributeMap.h"
#include "NDSReader/kit/nds/RoutingTile.h"

namespace ndsgen {

// Building blocks for the flexible attribute maps of routing tiles: turn
// rules (transition masks and continued turn restrictions with their
// conditions) and intermediate down links.

namespace attrmaps = nds::common::flexattr::attrmaps;
namespace attrdefs = nds::common::flexattr::attrdefs;

// The codes the generator gives the eight condition values that follow the
// rule value of a rule map (slots 1 .. 8). The reader takes the conditions by
// their position and looks at no code but the first of a map.
enum class RuleConditionCode : std::uint16_t
{
    TIME_RANGE_OF_DAY = 0xF001,
    DAYS_OF_WEEK = 0xF002,
    DAYS_OF_MONTH = 0xF003,
    MONTHS_OF_YEAR = 0xF004,
    METRIC_WEIGHT = 0xF005,
    FREQUENTLY_USED_VEHICLE_TYPES = 0xF006,
    BIG_VEHICLES = 0xF007,
    PUBLIC_SERVICE_VEHICLES = 0xF008,
};

// The conditions of one rule; a default condition names nothing and is not
// inclusive.
struct RuleConditions
{
    attrdefs::TimeRangeOfDay timeRangeOfDay;
    attrdefs::DaysOfWeek daysOfWeek;
    attrdefs::DaysOfMonth daysOfMonth;
    attrdefs::MonthsOfYear monthsOfYear;
    std::uint16_t usMetricWeight = 0;
    attrdefs::FrequentlyUsedVehicleTypes vehicleTypes;
    attrdefs::BigVehicles bigVehicles;
    attrdefs::PublicServiceVehicles publicServiceVehicles;
};

// A time range of day hh:mm .. hh:mm.
attrdefs::TimeRangeOfDay TimeRange(std::uint8_t ucStartHour, std::uint8_t ucStartMinute, std::uint8_t ucEndHour,
                                   std::uint8_t ucEndMinute, bool bInclusive);
// Conditions from bit masks in the order of the conditions' flags, the
// inclusive flag last: days of the week bit 0 Sunday .. bit 6 Saturday,
// bit 7 inclusive; days of the month bit 0 day 1 .. bit 30 day 31, bit 31
// inclusive; months bit 0 January .. bit 11 December, bit 12 inclusive;
// vehicle types bit 0 motorized vehicle .. bit 6 commercial vehicle, bit 7
// inclusive; big vehicles bit 0 mini van .. bit 5 recreation vehicle, bit 6
// inclusive; public service vehicles bit 0 public bus .. bit 6 mail, bit 7
// inclusive.
attrdefs::DaysOfWeek DaysOfWeekOf(std::uint8_t ucBits);
attrdefs::DaysOfMonth DaysOfMonthOf(std::uint32_t uiBits);
attrdefs::MonthsOfYear MonthsOf(std::uint16_t usBits);
attrdefs::FrequentlyUsedVehicleTypes VehicleTypesOf(std::uint8_t ucBits);
attrdefs::BigVehicles BigVehiclesOf(std::uint8_t ucBits);
attrdefs::PublicServiceVehicles PublicServiceVehiclesOf(std::uint8_t ucBits);

// Rule values (slot 0) by code: transition masks of 2-4 (code 8), 5 (9) and
// 6-8 links (10), and continued turn restrictions forwards (155) and
// backwards (154) over links given as references of the rule's tile.
attrmaps::AttributeValue TransitionMask2_4(std::uint16_t usMask);
attrmaps::AttributeValue TransitionMask5(std::uint32_t uiMask);
attrmaps::AttributeValue TransitionMask6_8(std::uint64_t ullMask);
attrmaps::AttributeValue ContinuedTurnRestriction(const std::vector<nds::common::LinkReferenceChoice>& vecLinks);
attrmaps::AttributeValue BackwardsContinuedTurnRestriction(
    const std::vector<nds::common::LinkReferenceChoice>& vecLinks);
// An intermediate down-link value (code 1040).
attrmaps::AttributeValue IntermediateDownLinks(const std::vector<nds::common::ExternalLinkReference>& vecLinks);

// The nine values of a rule entry: the rule value, then the conditions.
std::vector<attrmaps::AttributeValue> RuleValues(const attrmaps::AttributeValue& rule,
                                                 const RuleConditions& conditions);
// The nine codes of a rule map: the rule's code, then the condition codes.
std::vector<attrdefs::AttributeTypeCode> RuleCodes(attrdefs::AttributeTypeCode eRuleCode);

// The index of a tile in the routing tile's external tile-id list, appended
// when it is not there yet (the list is made when missing).
std::uint16_t ExternalTileIndex(nds::routing::main::RoutingTile& tile, std::int32_t iTileId);

// Appends an attribute map of type VALUES_TO_ONE_FEATURE with the codes and
// reference type given (the list is made when missing); returns its
// position in the tile's attribute maps.
std::size_t AddOneFeatureMap(nds::routing::main::RoutingTile& tile,
                             const std::vector<attrdefs::AttributeTypeCode>& vecCodes,
                             attrmaps::ReferenceType eReference);
// Appends an entry to map iMap of the tile (a VALUES_TO_ONE_FEATURE map),
// keeping its numEntries.
void AddOneFeatureEntry(nds::routing::main::RoutingTile& tile, std::size_t iMap,
                        const attrmaps::FeatureReference& feature, const std::vector<attrmaps::AttributeValue>& values);
// Appends a map of another type with its entries as given, for maps the
// reader leaves alone.
void AddMap(nds::routing::main::RoutingTile& tile, const attrmaps::AttributeTypeRef& type,
            const attrmaps::AttributeMap& map);

}  // namespace ndsgen
