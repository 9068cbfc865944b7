// The 3D geometry and lane range converters of NDSParser, shared by the
// lane and landmark blocks.

#include <cmath>

#include "NDSReader/NDSLaneRange.h"
#include "NDSReader/NDSParser.h"

namespace {

using nds::common::geometry3d::PathVector3DPosition;
using nds::lane::attrdefs::PercentagePosition;

unsigned int VertexNumber(const PathVector3DPosition& pos)
{
    // The presence of the extension decides here, not a special value of numVx4: with numVx8 = 40
    // the result is 40 whatever numVx4 holds, and numVx16 wins over both when present.
    if (!pos.extNumVx)
        return pos.numVx4;
    return pos.extNumVx->numVx16 ? *pos.extNumVx->numVx16 : pos.extNumVx->numVx8;
}

// floor(positionVal * 100 / (2^numBits - 1)), the product taken as an
// unsigned 32-bit value. A position without bits (numBits 0) has no
// fraction to give and counts as 0.
unsigned int Percent(const PercentagePosition& pos)
{
    if (pos.numBits == 0)
        return 0;
    const unsigned int product = pos.positionVal * 100u;
    // The divisor is the largest value numBits can express, so the full range maps to 0 .. 100.
    // With 8 bits, 128 gives 12800 / 255 = 50.2, hence 50, and 255 gives 100. Working in double
    // avoids shifting an integer by its full width.
    const double full = std::ldexp(1.0, pos.numBits) - 1.0;
    return static_cast<unsigned int>(std::floor(product / full));
}

}  // namespace

int NDSParser::ParseVector3DViaTileCenter(const nds::common::geometry3d::Vector3D& v, CMPoint& out,
                                          const CMTile& tile)
{
    // The centre is simply the anchor here, so its z also enters the result.
    return ParseVector3DViaArchorPoint(v, out, tile.Center(), tile);
}

int NDSParser::ParseVector3DViaArchorPoint(const nds::common::geometry3d::Vector3D& v, CMPoint& out,
                                           const CMPoint& anchor, const CMTile& tile)
{
    // The step depends on the vector's own bit count as well as on the tile, so it has to be
    // fetched for each vector.
    const CMSize step = GetGridUnitViaTileId(tile.GetKey(), v.numXYBits);
    const double z = anchor.getZ() + v.height;
    out.setX(anchor.getX() + v.longitude * step.Width());
    out.setY(anchor.getY() + v.latitude * step.Height());
    out.setZ(z);
    return 0;
}

int NDSParser::ParsePathVector3D(const nds::common::geometry3d::PathVector3D& path, CMLine& out,
                                 const CMTile& tile)
{
    CMPoint vertex;
    ParseVector3DViaTileCenter(path.v0, vertex, tile);
    out.addPoint(vertex.getX(), vertex.getY(), vertex.getZ());
    for (const nds::common::geometry3d::Vector3D& v : path.tail)
    {
        // The copy is needed because vertex is both the anchor and the output of the next call.
        // Offsets of 10, 5 and -2 steps thus land at 10, 15 and 13 steps from the centre.
        const CMPoint previous = vertex;
        ParseVector3DViaArchorPoint(v, vertex, previous, tile);
        out.addPoint(vertex.getX(), vertex.getY(), vertex.getZ());
    }
    return 0;
}

int NDSParser::ParseLaneRange(const nds::lane::attrdefs::LaneRange& in, NDSLaneRange& out)
{
    using nds::lane::attrdefs::LaneRangeType;
    // The type is stored beside the two numbers because they mean nothing without it: 0 and 100
    // may be percentages or vertex numbers.
    const unsigned int uiType = static_cast<unsigned int>(in.type());
    switch (in.type())
    {
    case LaneRangeType::COMPLETE_RANGE:
        out.Set(uiType, 0, 100);
        break;
    case LaneRangeType::PATH_RANGE:
        out.Set(uiType, VertexNumber(in.pathRange()->start), VertexNumber(in.pathRange()->end));
        break;
    case LaneRangeType::PERCENTAGE_RANGE:
        out.Set(uiType, Percent(in.percentageRange()->startPosition), Percent(in.percentageRange()->endPosition));
        break;
    default:
        out.Set(uiType, 0, 0);
        break;
    }
    return 0;
}

int NDSParser::ParseLaneRangeMask(const nds::lane::attrdefs::LaneRangeMask& in, NDSLaneRangeMask& out)
{
    // Without an id in the mask, the lane-group id already in the record stays as it is.
    if (in.hasLaneGroupId())
        out.SetLaneGroupId(*in.laneGroupId);
    for (const nds::lane::attrdefs::LaneRange& range : in.ranges)
    {
        NDSLaneRange* pRange = new NDSLaneRange();
        ParseLaneRange(range, *pRange);
        out.AppendLaneRange(pRange);
    }
    return 0;
}
