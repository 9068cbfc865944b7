#pragma once

// The landmark building block's attribute values: lists of landmarks, each
// with its position and the details of its kind (sign, road marking,
// traffic light, pole, wall). All geometry is relative to the tile.

#include <cstdint>
#include <optional>
#include <tuple>
#include <variant>
#include <vector>

#include "NDSReader/kit/nds/Geometry3D.h"
#include "NDSReader/kit/nds/LaneAttributes.h"

namespace nds {
namespace landmark {
namespace main {

// The shape of a sign and its meaning, the values as the map stores them.
using LandmarkObjectSignShape = std::uint8_t;
using WarningSign = std::uint16_t;

// What a road marking shows; other values are kept as they are.
enum class LandmarkObjectMarkingType : std::uint8_t
{
    TEXT = 0,
    ARROW_STRAIGHT = 1,
    ARROW_LEFT = 2,
    ARROW_RIGHT = 3,
    ARROW_STRAIGHT_AND_LEFT = 4,
    ARROW_STRAIGHT_AND_RIGHT = 5,
    ARROW_LEFT_AND_RIGHT = 6,
    LINE_ELEMENT = 7,
    STOP_LINE = 8,
    CROSSWALK = 9,
    SIGN = 10,
    DASHED_LINE_ELEMENT = 11
};

// What a pole carries; other values are kept as they are.
enum class LandmarkObjectPoleType : std::uint8_t
{
    GUARDRAIL_POST = 0,
    LIGHT_POLE = 1,
    DELINEATOR_POST = 2,
    REFLECTOR_POST = 3,
    GANTRY_POLE = 4,
    SIGNPOST = 5,
    OTHER = 6,
    UNCLASSIFIED = 7
};

// A sign: its shape, its meaning when known, and its outline.
struct LandmarkObjectSign
{
    LandmarkObjectSignShape signShape = 0;
    std::optional<WarningSign> signMeaning;
    nds::common::geometry3d::PathVector3D boundingBox;

    bool hasSignMeaning() const { return signMeaning.has_value(); }

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("signShape", signShape);
        v("signMeaning", signMeaning);
        v("boundingBox", boundingBox);
    }
    bool operator==(const LandmarkObjectSign& o) const
    {
        return std::tie(signShape, signMeaning, boundingBox) == std::tie(o.signShape, o.signMeaning, o.boundingBox);
    }
};

// A road marking: its type, its colour, its outline and its centre line,
// each of the last three when the map gives it.
struct LandmarkObjectMarking
{
    LandmarkObjectMarkingType markingType = LandmarkObjectMarkingType::TEXT;
    std::optional<nds::lane::attrdefs::LaneMarkingColor> color;
    std::optional<nds::common::geometry3d::PathVector3D> boundingBox;
    std::optional<nds::common::geometry3d::PathVector3D> centerline;

    bool hasColor() const { return color.has_value(); }
    bool hasBoundingBox() const { return boundingBox.has_value(); }
    bool hasCenterline() const { return centerline.has_value(); }

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("markingType", markingType);
        v("color", color);
        v("boundingBox", boundingBox);
        v("centerline", centerline);
    }
    bool operator==(const LandmarkObjectMarking& o) const
    {
        return std::tie(markingType, color, boundingBox, centerline) ==
               std::tie(o.markingType, o.color, o.boundingBox, o.centerline);
    }
};

// A traffic light: its outline.
struct LandmarkObjectTrafficLight
{
    nds::common::geometry3d::PathVector3D trafficLightBoundingBox;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("trafficLightBoundingBox", trafficLightBoundingBox);
    }
    bool operator==(const LandmarkObjectTrafficLight& o) const
    {
        return trafficLightBoundingBox == o.trafficLightBoundingBox;
    }
};

// A pole: its foot and, when given, its top; diameters and height as the
// map stores them; its type.
struct LandmarkObjectPole
{
    nds::common::geometry3d::Vector3D polePositionGround;
    std::optional<nds::common::geometry3d::Vector3D> polePositionTop;
    std::uint16_t diameter = 0;
    std::optional<std::uint16_t> diameterTop;
    std::uint16_t height = 0;
    LandmarkObjectPoleType poleType = LandmarkObjectPoleType::UNCLASSIFIED;

    bool hasTopDiameter() const { return diameterTop.has_value(); }

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("polePositionGround", polePositionGround);
        v("polePositionTop", polePositionTop);
        v("diameter", diameter);
        v("diameterTop", diameterTop);
        v("height", height);
        v("poleType", poleType);
    }
    bool operator==(const LandmarkObjectPole& o) const
    {
        return std::tie(polePositionGround, polePositionTop, diameter, diameterTop, height, poleType) ==
               std::tie(o.polePositionGround, o.polePositionTop, o.diameter, o.diameterTop, o.height, o.poleType);
    }
};

// A wall perpendicular to the road: its outline.
struct LandmarkObjectWall
{
    nds::common::geometry3d::PathVector3D wallBoundingBox;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("wallBoundingBox", wallBoundingBox);
    }
    bool operator==(const LandmarkObjectWall& o) const { return wallBoundingBox == o.wallBoundingBox; }
};

// The details of a landmark object, as the NDS choice on the object's type
// (index 0 sign, 1 marking, 2 traffic light, 3 pole, 4 wall).
struct LandmarkObjectDetails
{
    std::variant<LandmarkObjectSign, LandmarkObjectMarking, LandmarkObjectTrafficLight, LandmarkObjectPole,
                 LandmarkObjectWall>
        value;

    // The details of the kind named, or null when the object is of another kind.
    const LandmarkObjectSign* signDetails() const { return std::get_if<LandmarkObjectSign>(&value); }
    const LandmarkObjectMarking* markingdetails() const { return std::get_if<LandmarkObjectMarking>(&value); }
    const LandmarkObjectTrafficLight* trafficLightDetails() const
    {
        return std::get_if<LandmarkObjectTrafficLight>(&value);
    }
    const LandmarkObjectPole* poleDetails() const { return std::get_if<LandmarkObjectPole>(&value); }
    const LandmarkObjectWall* wallDetails() const { return std::get_if<LandmarkObjectWall>(&value); }

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("value", value);
    }
    bool operator==(const LandmarkObjectDetails& o) const { return value == o.value; }
};

// One object of a landmark.
struct LandmarkObject
{
    LandmarkObjectDetails details;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("details", details);
    }
    bool operator==(const LandmarkObject& o) const { return details == o.details; }
};

// One landmark: its position relative to the tile centre, how sure the map
// is of it (confidenceLevel) and its objects; readers take the first.
struct Landmark
{
    nds::common::geometry3d::Vector3D position;
    std::uint8_t confidenceLevel = 0;
    std::vector<LandmarkObject> details;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("position", position);
        v("confidenceLevel", confidenceLevel);
        v("details", details);
    }
    bool operator==(const Landmark& o) const
    {
        return std::tie(position, confidenceLevel, details) == std::tie(o.position, o.confidenceLevel, o.details);
    }
};

// The landmarks of one kind at a feature (the value of LANDMARK_SIGN and
// its four twins). numLandmarks is the count the map gives; a reader bounds
// it by the list.
struct LandmarkList
{
    std::uint16_t numLandmarks = 0;
    std::vector<Landmark> landmarks;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("numLandmarks", numLandmarks);
        v("landmarks", landmarks);
    }
    bool operator==(const LandmarkList& o) const
    {
        return std::tie(numLandmarks, landmarks) == std::tie(o.numLandmarks, o.landmarks);
    }
};

}  // namespace main
}  // namespace landmark
}  // namespace nds
