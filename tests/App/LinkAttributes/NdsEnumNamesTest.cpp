// The names of enumerated map codes: every table against the list of
// codes and names the panels show, every other code empty.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "App/LinkAttributes/NdsEnumNames.h"
#include "MapEngine/MELaneBoundary.h"
#include "MapEngine/MELaneLink.h"
#include "NDSReader/NDSLandMarkMarking.h"
#include "NDSReader/NDSLandMarkSign.h"

namespace {

// The parameter is wider than int so that the tests can also pass codes that do not fit into 32
// bits. One signature for all name functions lets a single loop run over every table.
typedef QString (*NameFunction)(long long);

struct NameTable
{
    // Used in failure messages only, to tell which table a code belongs to.
    const char* szName;
    NameFunction name;
    // code -> name; every code not listed has no name.
    std::map<int, std::string> entries;
};

// The warning-sign types as the panels list them: code, then the name.
const char* const kSignTypes =
    R"(0 "GENERAL_HAZARD"; 1 "PASS_LEFT_OR_RIGHT_OF_OBSTACLE"; 2 "PASS_LEFT_OF_OBSTACLE"; )"
    R"(3 "PASS_RIGHT_OF_OBSTACLE"; 4 "CATTLE"; 5 "ANIMALS"; 6 "ROAD_WORKS"; 7 "LIVING_STREET_ENTRY"; )"
    R"(8 "LIVING_STREET_EXIT"; 9 "CURVE_RIGHT"; 10 "CURVE_LEFT"; 11 "TRUCK_ROLLOVER"; 12 "FOG_AREA"; )"
    R"(13 "CURVE_RIGHT_THEN_LEFT"; 14 "CURVE_LEFT_THEN_RIGHT"; 15 "TIRE_CHAINS_MANDATORY"; )"
    R"(16 "HIJACKING_HOTSPOT"; 17 "CURVY_ROAD"; 18 "REVERSE_BENDS"; 19 "ROUNDABOUT_AHEAD"; )"
    R"(20 "NO_OVERTAKING_FOR_TRUCKS"; 21 "NO_OVERTAKING_FOR_TRUCKS_END"; 22 "DANGEROUS_INTERSECTION"; )"
    R"(23 "OVERPASS_AHEAD"; 24 "TUNNEL"; 25 "FERRY_TERMINAL"; 26 "NARROW_BRIDGE"; 27 "NO_IDLING"; )"
    R"(28 "HUMPBACK_BRIDGE"; 29 "EMBANKMENT_ON_THE_RIGHT"; 30 "EMBANKMENT_ON_THE_LEFT"; )"
    R"(31 "LIGHT_SIGNALS"; 32 "YIELD"; 33 "STOP"; 34 "PRIORITY_ROAD"; 35 "INTERSECTION"; )"
    R"(36 "CROSSING_WITH_PRIORITY_OVER_MINOR_ROAD"; 37 "CROSSING_WITH_PRIORITY_TO_THE_RIGHT"; )"
    R"(38 "BRANCH_TO_THE_RIGHT"; 39 "BRANCH_TO_THE_LEFT"; 40 "CARRIAGEWAY_NARROWS"; )"
    R"(41 "CARRIAGEWAY_NARROWS_RIGHT"; 42 "CARRIAGEWAY_NARROWS_LEFT"; 43 "LANE_MERGE_FROM_RIGHT"; )"
    R"(44 "LANE_MERGE_FROM_LEFT"; 45 "LANE_MERGE_CENTER"; 46 "NO_OVERTAKING"; 47 "NO_OVERTAKING_END"; )"
    R"(48 "PROTECTED_PASSING_END"; 49 "PROTECTED_PASSING"; 50 "PEDESTRIANS"; 51 "PEDESTRIAN_CROSSING"; )"
    R"(52 "CHILDREN"; 53 "SCHOOL_ZONE"; 54 "CYCLISTS"; 55 "TWO_WAY_TRAFFIC"; )"
    R"(56 "RAILROAD_CROSSING_WITH_GATES"; 57 "RAILROAD_CROSSING_WITHOUT_GATES"; 58 "RAILROAD_CROSSING"; )"
    R"(59 "TRAMWAY_CROSSING"; 60 "FALLING_ROCKS"; 61 "FALLING_ROCKS_ON_THE_LEFT"; )"
    R"(62 "FALLING_ROCKS_ON_THE_RIGHT"; 63 "STEEP_DROP_ON_LEFT"; 64 "STEEP_DROP_ON_RIGHT"; )"
    R"(66 "SLIPPERY_ROAD"; 67 "STEEP_INCLINE"; 68 "STEEP_DECLINE"; 69 "UNEVEN_ROAD"; 70 "BUMP"; 71 "DIP"; )"
    R"(72 "ROAD_FLOODS"; 73 "ICY_ROAD"; 74 "WIND"; 75 "TRAFFIC_CONGESTION"; 76 "HIGH_ACCIDENT_AREA"; )"
    R"(77 "CITY_ENTRY"; 78 "AUDIBLE_WARNING"; 79 "END_OF_ALL_RESTRICTIONS"; 81 "PRIORITY_OVER_ONCOMING"; )"
    R"(82 "YIELD_TO_ONCOMING"; 83 "CITY_EXIT"; 84 "VILLAGE_AHEAD"; 85 "SPEED_CAMERA"; )"
    R"(86 "TRAFFIC_ENFORCEMENT_CAMERA"; 87 "SPEED_LIMIT"; 88 "SPEED_LIMIT_END"; 89 "MOVABLE_BRIDGE"; )"
    R"(90 "SLOW_DOWN"; 91 "INTERSECTION_T_RIGHT"; 92 "INTERSECTION_T_LEFT"; )"
    R"(93 "INTERSECTION_T_LEFT_RIGHT"; 94 "INTERSECTION_Y"; 95 "PRIORITY_ROAD_END"; 96 "USE_LOW_GEAR"; )"
    R"(97 "NO_COMPRESSION_BRAKING"; 98 "WAITING_LINE"; 99 "DONT_STOP_ZONE"; )"
    R"(100 "LANE_USED_IN_BOTH_DIRECTIONS"; 101 "HONKING_PROHIBITED"; 102 "FASTEN_SEAT_BELT"; )"
    R"(103 "DEAD_END"; 104 "ADVISORY_SPEED_LIMIT"; 105 "SPEED_LIMIT_NIGHT"; 106 "MINIMUM_SPEED"; )"
    R"(107 "VARIABLE_SPEED_LIMIT"; 108 "VARIABLE"; 109 "UNPROTECTED_LEFT_TURN"; 110 "USE_LOW_GEAR_END"; )"
    R"(111 "NO_COMPRESSION_BRAKING_END"; 112 "DOUBLE_HAIRPIN_CURVE"; 113 "TRIPLE_HAIRPIN_CURVE"; )"
    R"(114 "EMBANKMENT"; 115 "HILL"; 116 "PROTECTED_PASSING_LEFT"; 117 "PROTECTED_PASSING_RIGHT"; )"
    R"(118 "RISK_OF_GROUNDING"; 119 "CURVY_ROAD_LEFT"; 120 "CURVY_ROAD_RIGHT"; )"
    R"(122 "ADVISORY_SPEED_LIMIT_END"; 123 "MOTORWAY"; 124 "MOTORWAY_END"; 125 "ONEWAY"; )"
    R"(126 "BICYCLE_PATH"; 127 "BICYCLE_PATH_END"; 128 "HEIGHT_RESTRICTION"; 129 "LENGTH_RESTRICTION"; )"
    R"(130 "WIDTH_RESTRICTION"; 131 "WEIGHT_RESTRICTION"; 132 "PASSING_RESTRICTION"; )"
    R"(133 "TURN_RESTRICTION"; 134 "CARS_PROHIBITED"; 135 "VEHICLES_PROHIBITED"; )"
    R"(136 "PEDESTRIANS_PROHIBITED"; 137 "PEDESTRIAN_ZONE_SIGN"; 138 "PEDESTRIAN_ZONE_SIGN_END"; )"
    R"(139 "DO_NOT_ENTER"; 140 "TRUCK_SPEED_LIMIT"; 141 "TRUCK_SPEED_LIMIT_END"; 142 "MINIMUM_SPEED_END"; )"
    R"(143 "HAMLET_ENTRY"; 144 "HAMLET_EXIT"; 145 "MOTOR_VEHICLE_ROAD"; 146 "MOTOR_VEHICLE_ROAD_END"; )"
    R"(147 "PEDESTRIAN_PATH"; 148 "PEDESTRIAN_PATH_END"; 255 "GOOD_LUCK";)";

// Entries "<code> \"<NAME>\"" separated by ';'.
std::map<int, std::string> ParseEntries(const std::string& strList)
{
    // Splits the text at each semicolon and reads a number and one quoted word from every piece.
    // Reading with >> skips the blanks left at the joints of the string literals, but it also ends
    // the word at a blank, so a name in the list must not contain one.
    std::map<int, std::string> entries;
    std::istringstream list(strList);
    std::string strEntry;
    while (std::getline(list, strEntry, ';'))
    {
        std::istringstream entry(strEntry);
        int iCode = -1;
        std::string strQuoted;
        // A piece without a number or a name is passed over silently, and emplace keeps the first
        // name when a code occurs twice. Neither case is reported here; the count of entries
        // checked further down brings both to light. For the text of STOP with its quotes, six
        // characters, substr takes four from position 1.
        if (entry >> iCode >> strQuoted && strQuoted.size() > 2)
            entries.emplace(iCode, strQuoted.substr(1, strQuoted.size() - 2));
    }
    return entries;
}

std::map<int, std::string> Consecutive(std::initializer_list<const char*> names)
{
    // Gives the names the codes 0, 1, 2 and so on by their place in the list. A null pointer
    // stands for a code without a name.
    std::map<int, std::string> entries;
    int iCode = 0;
    for (const char* szName : names)
    {
        if (szName != nullptr)
            entries.emplace(iCode, szName);
        // The code advances for null as well, otherwise every name behind a gap would move down by
        // one. In the link types, null stands at 7 and PEDESTRIAN_ZONE therefore gets 8.
        ++iCode;
    }
    return entries;
}

std::vector<NameTable> Tables()
{
    // The eleven names take the codes 0 to 10. UNKNOWN is added separately because it sits at 15,
    // which leaves 11 to 14 without a name.
    std::map<int, std::string> colors =
        Consecutive({"WHITE", "LIGHT_GRAY", "GRAY", "DARK_GRAY", "BLACK", "RED", "YELLOW", "GREEN", "CYAN", "BLUE",
                     "ORANGE"});
    colors.emplace(15, "UNKNOWN");
    std::map<int, std::string> boundaryTypes = Consecutive(
        {"NO_MARKING", "LONG_DASHED_LINE", "DOUBLE_SOLID_LINE", "SINGLE_SOLID_LINE", "SOLID_LINE_DASHED_LINE",
         "DASHED_LINE_SOLID_LINE", "SHORT_DASHED_LINE", "SHADED_AREA_MARKING", "DASHED_BLOCKS", "DOUBLE_DASHED_LINE",
         "CROSSING_ALERT", "CURB", "WALL_FLAT", "WALL_TUNNEL", "BARRIER_JERSEY", "BARRIER_SOUND", "BARRIER_CABLE",
         "GUARDRAIL", "FENCE", "CURB_TRAVERSABLE", "END_OF_ROAD", "CLIFF", "DITCH", "GORE", "WALKING_AREA",
         "OFFSET_SPACE"});
    // The consecutive names end at 25, so 26 to 29 stay empty before the last two codes.
    boundaryTypes.emplace(30, "OTHER_BARRIER");
    boundaryTypes.emplace(31, "UNKNOWN");
    return {
        {"link type", LinkTypeName,
         Consecutive({"SPECIAL", "RAMP", "ROUNDABOUT", "PARALLEL", "SERVICE_ROAD", "MAIN_ROAD", "SQUARE", nullptr,
                      "PEDESTRIAN_ZONE", "PEDESTRIAN", "ROUNDABOUT_INTERIOR", "SLIP_ROAD", "SPECIAL_TRAFFIC_FIGURE",
                      "BOUNDARY"})},
        {"travel direction", TravelDirectionName, Consecutive({"NO_DIRECTION", "POSITIVE", "NEGATIVE", "BOTH"})},
        {"sign position", SignPositionName, Consecutive({"RIGHT_SIDE", "LEFT_SIDE", "OVERHEAD", "ROAD_SURFACE"})},
        {"marking type", MarkingTypeName,
         Consecutive({"TEXT", "ARROW_STRAIGHT", "ARROW_LEFT", "ARROW_RIGHT", "ARROW_STRAIGHT_AND_LEFT",
                      "ARROW_STRAIGHT_AND_RIGHT", "ARROW_LEFT_AND_RIGHT", "LINE_ELEMENT", "STOP_LINE", "CROSSWALK",
                      "SIGN", "DASHED_LINE_ELEMENT"})},
        {"lane link type", LaneLinkTypeName,
         Consecutive({"NORMAL_LANE", "ENTRY_LANE", "EXIT_LANE", "EXIT_AND_ENTRY_LANE", "EXIT_OR_ENTRY_LANE",
                      "TRAIN_TRACK", "PUBLIC_TRANSPORT_STOP", "WAITING_AREA"})},
        {"boundary colour", BoundaryColorName, colors},
        {"boundary material", BoundaryMaterialName,
         Consecutive({"UNKNOWN", "METAL", "CONCRETE", "STONE", "WOOD", "PLASTIC", "TRANSPARENT", "VIBRATION_MARKINGS",
                      "PAINTED_VIBRATION_DIVIDER"})},
        {"boundary type", BoundaryTypeName, boundaryTypes},
        {"sign type", SignTypeName, ParseEntries(kSignTypes)},
    };
}

// Compares each name function with its table in both directions: a listed code must give exactly
// its name, and a code that is not listed must give an empty text. A name added to a function
// therefore has to be added to the table too.
TEST(NdsEnumNamesTest, EveryCodeGivesItsListedNameAndEveryOtherCodeNothing)
{
    for (const NameTable& table : Tables())
    {
        // The range goes past both ends of a byte. Were a code cut to eight bits, -1 would turn
        // into 255 and show GOOD_LUCK for signs, and 256 would turn into 0 and show the first name
        // of the table.
        for (long long code = -2; code <= 300; ++code)
        {
            // The cast loses nothing, since the loop stays between -2 and 300.
            const auto it = table.entries.find(static_cast<int>(code));
            const std::string strExpected = it == table.entries.end() ? std::string() : it->second;
            EXPECT_EQ(table.name(code).toStdString(), strExpected) << table.szName << " " << code;
        }
        // The lower 32 bits of this number are all zero. A function that narrowed it to int would
        // look up code 0, which has a name in every table, so the empty result proves that the
        // full value is compared.
        EXPECT_EQ(table.name(1LL << 32).toStdString(), "") << table.szName;
    }
}

struct NamedCode
{
    NameFunction name;
    long long code;
    const char* szName;
};

// Repeats chosen codes with their names written out directly, so these checks do not depend on the
// tables being parsed or counted correctly. Most of them sit at the edges of gaps, where a shift
// by one shows first, such as 14 and 15 of the colours.
TEST(NdsEnumNamesTest, TheCasesTheNamesAreKnownBy)
{
    // The codes 0 to 148 are 149 numbers; without 65, 80 and 121 there remain 146, and 255 makes
    // 147. A lost, unreadable or doubled entry changes the count.
    EXPECT_EQ(ParseEntries(kSignTypes).size(), 147u);
    const NamedCode cases[] = {
        {SignTypeName, 255, "GOOD_LUCK"},
        {SignTypeName, 65, ""},
        {SignTypeName, 80, ""},
        {SignTypeName, 121, ""},
        {SignTypeName, 149, ""},
        {SignTypeName, 254, ""},
        {SignTypeName, 137, "PEDESTRIAN_ZONE_SIGN"},
        {SignTypeName, 138, "PEDESTRIAN_ZONE_SIGN_END"},
        {SignTypeName, 148, "PEDESTRIAN_PATH_END"},
        {BoundaryColorName, 11, ""},
        {BoundaryColorName, 14, ""},
        {BoundaryColorName, 15, "UNKNOWN"},
        {BoundaryTypeName, 26, ""},
        {BoundaryTypeName, 29, ""},
        {BoundaryTypeName, 30, "OTHER_BARRIER"},
        {LinkTypeName, 7, ""},
        {LinkTypeName, 14, ""},
        {TravelDirectionName, 4, ""},
    };
    for (const NamedCode& c : cases)
        EXPECT_EQ(c.name(c.code).toStdString(), c.szName) << c.code;
}

// The functions tested here take a record, read its code and return the name for it, so each is
// checked with a code whose name is known from the tables.
TEST(NdsEnumNamesTest, RecordsGiveTheNamesOfTheirCodes)
{
    NDSLandMarkSign sign;
    // A new sign has no type set and already gives the name of code 255. Null, further down, gives
    // an empty text instead, so the two cases stay distinguishable.
    EXPECT_EQ(GetSignTypeName(&sign).toStdString(), "GOOD_LUCK");  // a sign without meaning
    sign.SetSignType(33);
    EXPECT_EQ(GetSignTypeName(&sign).toStdString(), "STOP");
    NDSLandMarkMarking marking;
    marking.SetMarkingType(8);
    EXPECT_EQ(GetLandmarkTypeName(&marking).toStdString(), "STOP_LINE");
    MELaneLink lane;
    lane.SetType(2);
    EXPECT_EQ(GetLaneLinkTypeName(&lane).toStdString(), "EXIT_LANE");
    MEGridBoundary element;
    // The three codes differ, and each one names something else in the other two tables, so a
    // getter that read the wrong field would return a wrong name: 3 is SINGLE_SOLID_LINE as a type
    // but STONE as a material.
    element.SetType(3);
    element.SetMaterial(1);
    element.SetColor(6);
    EXPECT_EQ(GetLaneBoundaryType(&element).toStdString(), "SINGLE_SOLID_LINE");
    EXPECT_EQ(GetLaneBoundaryMaterial(&element).toStdString(), "METAL");
    EXPECT_EQ(GetLaneBoundaryColor(&element).toStdString(), "YELLOW");

    // Each function accepts null and answers with an empty text, so a caller can put the result
    // into a row without checking the record first.
    EXPECT_TRUE(GetSignTypeName(nullptr).isEmpty());
    EXPECT_TRUE(GetLandmarkTypeName(nullptr).isEmpty());
    EXPECT_TRUE(GetLaneLinkTypeName(nullptr).isEmpty());
    EXPECT_TRUE(GetLaneBoundaryType(nullptr).isEmpty());
    EXPECT_TRUE(GetLaneBoundaryMaterial(nullptr).isEmpty());
    EXPECT_TRUE(GetLaneBoundaryColor(nullptr).isEmpty());
}

}  // namespace
