#pragma once

// The values of flexible attributes that the map reader reads: profiles
// along a feature (curvature, slope, lane widths), guidance values (speed
// limits, lane counts, lane arrows and masks) and the conditions and links
// of turn rules. Codes and values keep the map's encoding; the readers
// convert them.

#include <cstdint>
#include <tuple>
#include <vector>

#include "NDSReader/kit/nds/LinePosition.h"
#include "NDSReader/kit/nds/LinkReference.h"
#include "NDSReader/kit/nds/LinkReferenceEquality.h"

namespace nds {
namespace common {
namespace flexattr {
namespace attrdefs {

// Attribute type codes the map reader knows. An attribute map lists its
// codes as this type; other values occur and are kept as they are.
enum class AttributeTypeCode : std::uint16_t
{
    VALIDITY_RANGE = 0,
    TRANSITION_MASK_2_4_VAL = 8,
    TRANSITION_MASK_5_VAL = 9,
    TRANSITION_MASK_6_8_VAL = 10,
    TRANSITION_MASK_9_16_VAL = 11,
    SIGN_POSITION = 17,
    SPEED_LIMIT = 34,
    MINIMUM_SPEED = 35,
    NUM_LANES = 88,
    LANE_MARKING = 91,
    PHYSICAL_WIDTH_METRIC = 96,
    CURVATURE = 97,
    SLOPE_ARRAY = 101,
    BACKWARDS_CONTINUED_TURN_RESTRICTION = 154,
    CONTINUED_TURN_RESTRICTION = 155,
    IS_RACE_TRACK = 191,
    SHOULDER_LANE_TYPE = 238,
    LANE_GROUP = 1006,
    LANE_RANGE_MASK = 1007,
    LANE_GROUP_FEATURE_REFERENCE = 1009,
    INTERMEDIATE_DOWNLINKS = 1040,
    LANE_WIDTH_ARRAY = 1051,
    LANDMARK_SIGN = 1070,
    LANDMARK_POLE = 1071,
    LANDMARK_MARKING = 1072,
    LANDMARK_TRAFFIC_LIGHT = 1073,
    LANDMARK_WALL = 1074
};

// The curvature at one shape point, the code as the map stores it.
struct CurvaturePoint
{
    nds::common::LinePosition point;
    std::uint16_t curvature = 0;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("point", point);
        v("curvature", curvature);
    }
    bool operator==(const CurvaturePoint& o) const
    {
        return std::tie(point, curvature) == std::tie(o.point, o.curvature);
    }
};

// A curvature profile along a feature.
struct CurvaturePointList
{
    std::vector<CurvaturePoint> curvaturePoint;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("curvaturePoint", curvaturePoint);
    }
    bool operator==(const CurvaturePointList& o) const { return curvaturePoint == o.curvaturePoint; }
};

// The slope at one shape point, the code as the map stores it.
struct SlopePoint
{
    nds::common::LinePosition point;
    std::int8_t slope = 0;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("point", point);
        v("slope", slope);
    }
    bool operator==(const SlopePoint& o) const { return std::tie(point, slope) == std::tie(o.point, o.slope); }
};

// A slope profile along a feature.
struct SlopeArray
{
    std::vector<SlopePoint> slopePoint;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("slopePoint", slopePoint);
    }
    bool operator==(const SlopeArray& o) const { return slopePoint == o.slopePoint; }
};

// The width of a lane from one shape point on, the code as the map stores it.
struct LaneWidthPoint
{
    nds::common::LinePosition point;
    std::uint8_t laneWidth = 0;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("point", point);
        v("laneWidth", laneWidth);
    }
    bool operator==(const LaneWidthPoint& o) const
    {
        return std::tie(point, laneWidth) == std::tie(o.point, o.laneWidth);
    }
};

// The widths of one lane along a feature.
struct LaneWidthProfile
{
    std::vector<LaneWidthPoint> laneWidthPoint;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("laneWidthPoint", laneWidthPoint);
    }
    bool operator==(const LaneWidthProfile& o) const { return laneWidthPoint == o.laneWidthPoint; }
};

// The width profiles of the lanes of a feature, one per lane, and of its
// exit lanes on the right and on the left.
struct LaneWidthArray
{
    std::vector<LaneWidthProfile> laneWidthProfile;
    std::vector<LaneWidthProfile> exitLaneWidthProfileRight;
    std::vector<LaneWidthProfile> exitLaneWidthProfileLeft;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("laneWidthProfile", laneWidthProfile);
        v("exitLaneWidthProfileRight", exitLaneWidthProfileRight);
        v("exitLaneWidthProfileLeft", exitLaneWidthProfileLeft);
    }
    bool operator==(const LaneWidthArray& o) const
    {
        return std::tie(laneWidthProfile, exitLaneWidthProfileRight, exitLaneWidthProfileLeft) ==
               std::tie(o.laneWidthProfile, o.exitLaneWidthProfileRight, o.exitLaneWidthProfileLeft);
    }
};

// The lane counts of a feature.
struct NumLanes
{
    std::uint8_t normalLanes = 0;
    std::uint8_t exitLanesRight = 0;
    std::uint8_t exitLanesLeft = 0;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("normalLanes", normalLanes);
        v("exitLanesRight", exitLanesRight);
        v("exitLanesLeft", exitLanesLeft);
    }
    bool operator==(const NumLanes& o) const
    {
        return std::tie(normalLanes, exitLanesRight, exitLanesLeft) ==
               std::tie(o.normalLanes, o.exitLanesRight, o.exitLanesLeft);
    }
};

// The arrows painted on a lane.
struct LaneMarking
{
    bool isUTurn = false;
    bool isRightOne = false;
    bool isRightTwo = false;
    bool isRightThree = false;
    bool isAhead = false;
    bool isLeftThree = false;
    bool isLeftTwo = false;
    bool isLeftOne = false;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("isUTurn", isUTurn);
        v("isRightOne", isRightOne);
        v("isRightTwo", isRightTwo);
        v("isRightThree", isRightThree);
        v("isAhead", isAhead);
        v("isLeftThree", isLeftThree);
        v("isLeftTwo", isLeftTwo);
        v("isLeftOne", isLeftOne);
    }
    bool operator==(const LaneMarking& o) const
    {
        return std::tie(isUTurn, isRightOne, isRightTwo, isRightThree, isAhead, isLeftThree, isLeftTwo, isLeftOne) ==
               std::tie(o.isUTurn, o.isRightOne, o.isRightTwo, o.isRightThree, o.isAhead, o.isLeftThree, o.isLeftTwo,
                        o.isLeftOne);
    }
};

// The lanes of a road an attribute holds for, counted from the first lane.
struct LaneMask
{
    bool isFirstLane = false;
    bool isSecondLane = false;
    bool isThirdLane = false;
    bool isFourthLane = false;
    bool isFifthLane = false;
    bool isSixthLane = false;
    bool isSeventhLane = false;
    bool isEighthLane = false;
    bool isNinthLane = false;
    bool isTenthLane = false;
    bool isEleventhLane = false;
    bool isTwelfthLane = false;
    bool isThirteenthLane = false;
    bool isFourteenthLane = false;
    bool isFifteenthLane = false;
    bool notUsed = false;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("isFirstLane", isFirstLane);
        v("isSecondLane", isSecondLane);
        v("isThirdLane", isThirdLane);
        v("isFourthLane", isFourthLane);
        v("isFifthLane", isFifthLane);
        v("isSixthLane", isSixthLane);
        v("isSeventhLane", isSeventhLane);
        v("isEighthLane", isEighthLane);
        v("isNinthLane", isNinthLane);
        v("isTenthLane", isTenthLane);
        v("isEleventhLane", isEleventhLane);
        v("isTwelfthLane", isTwelfthLane);
        v("isThirteenthLane", isThirteenthLane);
        v("isFourteenthLane", isFourteenthLane);
        v("isFifteenthLane", isFifteenthLane);
        v("notUsed", notUsed);
    }
    bool operator==(const LaneMask& o) const
    {
        return std::tie(isFirstLane, isSecondLane, isThirdLane, isFourthLane, isFifthLane, isSixthLane, isSeventhLane,
                        isEighthLane, isNinthLane, isTenthLane, isEleventhLane, isTwelfthLane, isThirteenthLane,
                        isFourteenthLane, isFifteenthLane, notUsed) ==
               std::tie(o.isFirstLane, o.isSecondLane, o.isThirdLane, o.isFourthLane, o.isFifthLane, o.isSixthLane,
                        o.isSeventhLane, o.isEighthLane, o.isNinthLane, o.isTenthLane, o.isEleventhLane,
                        o.isTwelfthLane, o.isThirteenthLane, o.isFourteenthLane, o.isFifteenthLane, o.notUsed);
    }
};

// The kind of a shoulder lane, the value as the map stores it.
using ShoulderLaneType = std::uint8_t;

// Where a sign stands relative to the road.
enum class SignPosition : std::uint8_t
{
    RIGHT_SIDE = 0,
    LEFT_SIDE = 1,
    OVERHEAD = 2,
    ROAD_SURFACE = 3
};

// A time of day.
struct TimeOfDay
{
    std::uint8_t hours = 0;
    std::uint8_t minutes = 0;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("hours", hours);
        v("minutes", minutes);
    }
    bool operator==(const TimeOfDay& o) const { return std::tie(hours, minutes) == std::tie(o.hours, o.minutes); }
};

// The hours of the day a condition names; isInclusive says whether it holds
// within them or outside them.
struct TimeRangeOfDay
{
    TimeOfDay startTime;
    TimeOfDay endTime;
    bool isInclusive = false;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("startTime", startTime);
        v("endTime", endTime);
        v("isInclusive", isInclusive);
    }
    bool operator==(const TimeRangeOfDay& o) const
    {
        return std::tie(startTime, endTime, isInclusive) == std::tie(o.startTime, o.endTime, o.isInclusive);
    }
};

// Days of the week a condition names; isInclusive says whether it holds on them or on the others.
struct DaysOfWeek
{
    bool isSunday = false;
    bool isMonday = false;
    bool isTuesday = false;
    bool isWednesday = false;
    bool isThursday = false;
    bool isFriday = false;
    bool isSaturday = false;
    bool isInclusive = false;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("isSunday", isSunday);
        v("isMonday", isMonday);
        v("isTuesday", isTuesday);
        v("isWednesday", isWednesday);
        v("isThursday", isThursday);
        v("isFriday", isFriday);
        v("isSaturday", isSaturday);
        v("isInclusive", isInclusive);
    }
    bool operator==(const DaysOfWeek& o) const
    {
        return std::tie(isSunday, isMonday, isTuesday, isWednesday, isThursday, isFriday, isSaturday, isInclusive) ==
               std::tie(o.isSunday, o.isMonday, o.isTuesday, o.isWednesday, o.isThursday, o.isFriday, o.isSaturday,
                        o.isInclusive);
    }
};

// Days of the month a condition names (isDay1 is the first); isInclusive as for DaysOfWeek.
struct DaysOfMonth
{
    bool isDay1 = false;
    bool isDay2 = false;
    bool isDay3 = false;
    bool isDay4 = false;
    bool isDay5 = false;
    bool isDay6 = false;
    bool isDay7 = false;
    bool isDay8 = false;
    bool isDay9 = false;
    bool isDay10 = false;
    bool isDay11 = false;
    bool isDay12 = false;
    bool isDay13 = false;
    bool isDay14 = false;
    bool isDay15 = false;
    bool isDay16 = false;
    bool isDay17 = false;
    bool isDay18 = false;
    bool isDay19 = false;
    bool isDay20 = false;
    bool isDay21 = false;
    bool isDay22 = false;
    bool isDay23 = false;
    bool isDay24 = false;
    bool isDay25 = false;
    bool isDay26 = false;
    bool isDay27 = false;
    bool isDay28 = false;
    bool isDay29 = false;
    bool isDay30 = false;
    bool isDay31 = false;
    bool isInclusive = false;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("isDay1", isDay1);
        v("isDay2", isDay2);
        v("isDay3", isDay3);
        v("isDay4", isDay4);
        v("isDay5", isDay5);
        v("isDay6", isDay6);
        v("isDay7", isDay7);
        v("isDay8", isDay8);
        v("isDay9", isDay9);
        v("isDay10", isDay10);
        v("isDay11", isDay11);
        v("isDay12", isDay12);
        v("isDay13", isDay13);
        v("isDay14", isDay14);
        v("isDay15", isDay15);
        v("isDay16", isDay16);
        v("isDay17", isDay17);
        v("isDay18", isDay18);
        v("isDay19", isDay19);
        v("isDay20", isDay20);
        v("isDay21", isDay21);
        v("isDay22", isDay22);
        v("isDay23", isDay23);
        v("isDay24", isDay24);
        v("isDay25", isDay25);
        v("isDay26", isDay26);
        v("isDay27", isDay27);
        v("isDay28", isDay28);
        v("isDay29", isDay29);
        v("isDay30", isDay30);
        v("isDay31", isDay31);
        v("isInclusive", isInclusive);
    }
    bool operator==(const DaysOfMonth& o) const
    {
        return std::tie(isDay1, isDay2, isDay3, isDay4, isDay5, isDay6, isDay7, isDay8, isDay9, isDay10, isDay11,
                        isDay12, isDay13, isDay14, isDay15, isDay16, isDay17, isDay18, isDay19, isDay20, isDay21,
                        isDay22, isDay23, isDay24, isDay25, isDay26, isDay27, isDay28, isDay29, isDay30, isDay31,
                        isInclusive) ==
               std::tie(o.isDay1, o.isDay2, o.isDay3, o.isDay4, o.isDay5, o.isDay6, o.isDay7, o.isDay8, o.isDay9,
                        o.isDay10, o.isDay11, o.isDay12, o.isDay13, o.isDay14, o.isDay15, o.isDay16, o.isDay17,
                        o.isDay18, o.isDay19, o.isDay20, o.isDay21, o.isDay22, o.isDay23, o.isDay24, o.isDay25,
                        o.isDay26, o.isDay27, o.isDay28, o.isDay29, o.isDay30, o.isDay31, o.isInclusive);
    }
};

// Months a condition names; isInclusive as for DaysOfWeek.
struct MonthsOfYear
{
    bool january = false;
    bool february = false;
    bool march = false;
    bool april = false;
    bool may = false;
    bool june = false;
    bool july = false;
    bool august = false;
    bool september = false;
    bool october = false;
    bool november = false;
    bool december = false;
    bool isInclusive = false;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("january", january);
        v("february", february);
        v("march", march);
        v("april", april);
        v("may", may);
        v("june", june);
        v("july", july);
        v("august", august);
        v("september", september);
        v("october", october);
        v("november", november);
        v("december", december);
        v("isInclusive", isInclusive);
    }
    bool operator==(const MonthsOfYear& o) const
    {
        return std::tie(january, february, march, april, may, june, july, august, september, october, november,
                        december, isInclusive) == std::tie(o.january, o.february, o.march, o.april, o.may, o.june,
                                                           o.july, o.august, o.september, o.october, o.november,
                                                           o.december, o.isInclusive);
    }
};

// Vehicle types a condition names; isInclusive as for DaysOfWeek.
struct FrequentlyUsedVehicleTypes
{
    bool isMotorizedVehicle = false;
    bool isPersonalCar = false;
    bool isTruck = false;
    bool isMotorcycle = false;
    bool isBus = false;
    bool isNotLightMotorizedVehicle = false;
    bool isCommercialVehicle = false;
    bool isInclusive = false;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("isMotorizedVehicle", isMotorizedVehicle);
        v("isPersonalCar", isPersonalCar);
        v("isTruck", isTruck);
        v("isMotorcycle", isMotorcycle);
        v("isBus", isBus);
        v("isNotLightMotorizedVehicle", isNotLightMotorizedVehicle);
        v("isCommercialVehicle", isCommercialVehicle);
        v("isInclusive", isInclusive);
    }
    bool operator==(const FrequentlyUsedVehicleTypes& o) const
    {
        return std::tie(isMotorizedVehicle, isPersonalCar, isTruck, isMotorcycle, isBus, isNotLightMotorizedVehicle,
                        isCommercialVehicle, isInclusive) ==
               std::tie(o.isMotorizedVehicle, o.isPersonalCar, o.isTruck, o.isMotorcycle, o.isBus,
                        o.isNotLightMotorizedVehicle, o.isCommercialVehicle, o.isInclusive);
    }
};

// Big vehicle kinds a condition names; isInclusive as for DaysOfWeek.
struct BigVehicles
{
    bool isMiniVan = false;
    bool isOneBoxTypeVehicle = false;
    bool isLightTruck = false;
    bool isNormalTruck = false;
    bool isTanker = false;
    bool isRecreationVehicle = false;
    bool isInclusive = false;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("isMiniVan", isMiniVan);
        v("isOneBoxTypeVehicle", isOneBoxTypeVehicle);
        v("isLightTruck", isLightTruck);
        v("isNormalTruck", isNormalTruck);
        v("isTanker", isTanker);
        v("isRecreationVehicle", isRecreationVehicle);
        v("isInclusive", isInclusive);
    }
    bool operator==(const BigVehicles& o) const
    {
        return std::tie(isMiniVan, isOneBoxTypeVehicle, isLightTruck, isNormalTruck, isTanker, isRecreationVehicle,
                        isInclusive) == std::tie(o.isMiniVan, o.isOneBoxTypeVehicle, o.isLightTruck, o.isNormalTruck,
                                                 o.isTanker, o.isRecreationVehicle, o.isInclusive);
    }
};

// Public service vehicles a condition names; isInclusive as for DaysOfWeek.
struct PublicServiceVehicles
{
    bool isPublicBus = false;
    bool isSchoolBus = false;
    bool isTrolley = false;
    bool isTram = false;
    bool isTaxi = false;
    bool isEmergency = false;
    bool isMail = false;
    bool isInclusive = false;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("isPublicBus", isPublicBus);
        v("isSchoolBus", isSchoolBus);
        v("isTrolley", isTrolley);
        v("isTram", isTram);
        v("isTaxi", isTaxi);
        v("isEmergency", isEmergency);
        v("isMail", isMail);
        v("isInclusive", isInclusive);
    }
    bool operator==(const PublicServiceVehicles& o) const
    {
        return std::tie(isPublicBus, isSchoolBus, isTrolley, isTram, isTaxi, isEmergency, isMail, isInclusive) ==
               std::tie(o.isPublicBus, o.isSchoolBus, o.isTrolley, o.isTram, o.isTaxi, o.isEmergency, o.isMail,
                        o.isInclusive);
    }
};
// A turn restriction that continues over further links: the links after
// the feature, in driving order. numOfLinks is the count the map gives; a
// reader bounds it by the list.
struct ContinuedTurnRestriction
{
    std::uint8_t numOfLinks = 0;
    std::vector<nds::common::LinkReferenceChoice> baseRouteLinkReference;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("numOfLinks", numOfLinks);
        v("baseRouteLinkReference", baseRouteLinkReference);
    }
    bool operator==(const ContinuedTurnRestriction& o) const
    {
        return std::tie(numOfLinks, baseRouteLinkReference) == std::tie(o.numOfLinks, o.baseRouteLinkReference);
    }
};

// Links on a finer level that lie between the down links of a route link.
// numRefs is the count the map gives; a reader bounds it by the list.
struct RouteIntermediateDownLinkElement
{
    std::uint8_t numRefs = 0;
    std::vector<nds::common::ExternalLinkReference> toLink;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("numRefs", numRefs);
        v("toLink", toLink);
    }
    bool operator==(const RouteIntermediateDownLinkElement& o) const
    {
        return std::tie(numRefs, toLink) == std::tie(o.numRefs, o.toLink);
    }
};

}  // namespace attrdefs
}  // namespace flexattr
}  // namespace common
}  // namespace nds
