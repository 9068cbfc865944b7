// The landmark converters of NDSParser: the kind-specific details of one
// landmark object into a landmark record.

#include "NDSReader/NDSLandMarkMarking.h"
#include "NDSReader/NDSLandMarkSign.h"
#include "NDSReader/NDSLandmarkPole.h"
#include "NDSReader/NDSLandmarkTile.h"
#include "NDSReader/NDSLandmarkTrafficLight.h"
#include "NDSReader/NDSLandmarkWall.h"
#include "NDSReader/NDSParser.h"

namespace {

// Enumerated values are kept as the map's value, cut to 8 bits.
template <class E>
unsigned int Low8(E value)
{
    // Values up to 255 pass unchanged; 256 would become 0, so enumerators that differ only above
    // the low byte can no longer be told apart.
    return static_cast<unsigned int>(value) & 0xFFu;
}

// Grows box by every vertex of the outline (decoded in the tile's frame).
void ExpandByOutline(NDSParser& parser, const nds::common::geometry3d::PathVector3D& outline, CMRect3D& box,
                     const CMTile& tile)
{
    // Each vertex of a path builds on the one before it, so the outline is decoded as a whole
    // before the box sees any point. The box is not reset first: what it already covers stays
    // covered.
    CMLine line;
    parser.ParsePathVector3D(outline, line, tile);
    for (int i = 0; i < line.getNumPoints(); ++i)
        box.Expand(CMPoint(line.getX(i), line.getY(i), line.getZ(i)));
}

}  // namespace

int NDSParser::ParseSign(const nds::landmark::main::LandmarkObject& obj, NDSLandMarkSign& sign, NDSLandmarkTile& tile)
{
    const nds::landmark::main::LandmarkObjectSign* pDetails = obj.details.signDetails();
    // The test stands before the first write, so an object of another kind changes nothing, and
    // the caller cannot tell this from the return value.
    if (pDetails == nullptr)
        return 0;
    // Without a meaning, the sign type already in the record stays.
    if (pDetails->hasSignMeaning())
        sign.SetSignType(Low8(*pDetails->signMeaning));
    sign.SetShape(Low8(pDetails->signShape));
    ExpandByOutline(*this, pDetails->boundingBox, sign.GetBoundingBox(), tile);
    return 0;
}

int NDSParser::ParseMarking(const nds::landmark::main::LandmarkObject& obj, NDSLandMarkMarking& marking,
                            NDSLandmarkTile& tile)
{
    const nds::landmark::main::LandmarkObjectMarking* pDetails = obj.details.markingdetails();
    if (pDetails == nullptr)
        return 0;
    marking.SetMarkingType(Low8(pDetails->markingType));
    if (pDetails->hasColor())
        marking.SetColor(Low8(*pDetails->color));
    // Box and flag change together: without an outline both stay untouched, so the flag tells a
    // reader whether the box came from the map.
    if (pDetails->hasBoundingBox())
    {
        ExpandByOutline(*this, *pDetails->boundingBox, marking.GetBoundingBox(), tile);
        marking.SetHasBoundingBox(true);
    }
    // The vertices are appended to the record's line, so converting into the same record twice
    // would lengthen it.
    if (pDetails->hasCenterline())
        ParsePathVector3D(*pDetails->centerline, marking.GetCenterline(), tile);
    return 0;
}

int NDSParser::ParseTrafficLight(const nds::landmark::main::LandmarkObject& obj, NDSLandmarkTrafficLight& light,
                                 NDSLandmarkTile& tile)
{
    const nds::landmark::main::LandmarkObjectTrafficLight* pDetails = obj.details.trafficLightDetails();
    if (pDetails != nullptr)
        ExpandByOutline(*this, pDetails->trafficLightBoundingBox, light.GetBoundingBox(), tile);
    return 0;
}

int NDSParser::ParseWall(const nds::landmark::main::LandmarkObject& obj, NDSLandmarkWall& wall, NDSLandmarkTile& tile)
{
    const nds::landmark::main::LandmarkObjectWall* pDetails = obj.details.wallDetails();
    // Unlike a marking, a wall gets no flag for its box; an object of another kind just leaves the
    // box as it was.
    if (pDetails != nullptr)
        ExpandByOutline(*this, pDetails->wallBoundingBox, wall.GetBoundingBox(), tile);
    return 0;
}

int NDSParser::ParsePole(const nds::landmark::main::LandmarkObject& obj, NDSLandmarkPole& pole, NDSLandmarkTile& tile)
{
    const nds::landmark::main::LandmarkObjectPole* pDetails = obj.details.poleDetails();
    if (pDetails == nullptr)
        return 0;
    CMPoint point;
    // The pole's position must be set before this call, as both offsets start from it. The top is
    // not chained to the ground point: with a position at z 100, heights of -1 and 7 give 99 and
    // 107, not 106.
    ParseVector3DViaArchorPoint(pDetails->polePositionGround, point, pole.GetPosition(), tile);
    pole.SetPositionGround(point);
    if (pDetails->polePositionTop)
    {
        // Reusing point is fine because the converter overwrites all three coordinates, so nothing
        // of the ground position remains in the top.
        ParseVector3DViaArchorPoint(*pDetails->polePositionTop, point, pole.GetPosition(), tile);
        pole.SetPositionTop(point);
    }
    pole.SetDiameter(pDetails->diameter);
    // An absent top diameter leaves the record's value alone; no fallback to the lower diameter is
    // made here.
    if (pDetails->hasTopDiameter())
        pole.SetDiameterTop(*pDetails->diameterTop);
    pole.SetHeight(pDetails->height);
    pole.SetType(Low8(pDetails->poleType));
    return 0;
}
