// The profile converters of NDSParser: curvature and slope (ADAS layer and
// lane tile), lane width (ADAS layer), and the vertex number of a line
// position.

#include "NDSReader/NDSParser.h"

#include <memory>

#include "Common/log/CMLog.h"
#include "NDSReader/NDSCurvature.h"
#include "NDSReader/NDSLaneWidth.h"
#include "NDSReader/NDSReadHelpers.h"
#include "NDSReader/NDSSlope.h"

namespace {

using nds::common::flexattr::attrdefs::LaneWidthProfile;

log4cplus::Logger Logger()
{
    return GetSubLogger("NDSReader");
}

void LogSkippedPoints(std::size_t skipped, const char* szWhat)
{
    // One line covers all points the caller counted, so a long profile full of unreadable points
    // cannot flood the log, and a count of 0 logs nothing.
    if (skipped > 0)
        NDS_REPAIR_WARN_FMT(Logger(), "%s: %zu points without a readable vertex number; skipped", szWhat, skipped);
}

// Inserts (vertex number, value) of every point whose position is readable;
// the first value of a vertex number stays. The number of points skipped.
template <class Points, class Map, class ValueOf>
std::size_t InsertPoints(const Points& points, Map& out, ValueOf valueOf)
{
    std::size_t skipped = 0;
    for (const auto& point : points)
    {
        unsigned short usVertex = 0;
        if (!NDSParser::GetVertexNumber(point.point, usVertex))
        {
            ++skipped;
            continue;
        }
        // insert leaves an existing key alone, unlike operator[]: points (3, a) and (3, b) leave 3
        // with a. Such a duplicate is not counted as skipped.
        out.insert(std::make_pair(usVertex, valueOf(point)));
    }
    return skipped;
}

std::size_t AppendProfiles(const std::vector<LaneWidthProfile>& profiles, NDSLaneWidth::ProfileList& out)
{
    std::size_t skipped = 0;
    for (const LaneWidthProfile& profile : profiles)
    {
        // The unique_ptr owns the map until the list takes it, so nothing leaks if an insertion
        // throws. A profile without a single readable point still adds an empty map; dropping it
        // would shift the later profiles away from their place in the list.
        std::unique_ptr<NDSLaneWidth::Profile> pMap(new NDSLaneWidth::Profile());
        skipped += InsertPoints(profile.laneWidthPoint, *pMap, [](const auto& p) { return p.laneWidth; });
        out.push_back(std::move(pMap));
    }
    return skipped;
}

}  // namespace

bool NDSParser::GetVertexNumber(const nds::common::LinePosition& position, unsigned short& usVertex)
{
    // usVertex is written before each test, which is why it holds the longest form present when
    // the result is false. numVx4 = 7 gives 7; 15 with numVx8 = 40 gives 40; 15, 255 and numVx16 =
    // 300 give 300.
    usVertex = position.numVx4;
    if (position.numVx4 != 15)
        return true;
    // 15 and 255 announce a longer form and are not vertex numbers in themselves: vertex 15 has to
    // come as numVx4 = 15 with numVx8 = 15.
    if (!position.extNumVx)
        return false;
    usVertex = position.extNumVx->numVx8;
    if (position.extNumVx->numVx8 != 255)
        return true;
    if (!position.extNumVx->numVx16)
        return false;
    usVertex = *position.extNumVx->numVx16;
    return true;
}

int NDSParser::ParseCurvature(const nds::common::flexattr::attrdefs::CurvaturePointList& list, NDSCurvature& out)
{
    LogSkippedPoints(InsertPoints(list.curvaturePoint, out.GetCurvaturePoints(),
                                  [](const auto& p) { return p.curvature; }),
                     "curvature");
    return 0;
}

int NDSParser::ParseSlope(const nds::common::flexattr::attrdefs::SlopeArray& array, NDSSlope& out)
{
    auto slopeOf = [](const auto& p) { return static_cast<signed char>(p.slope); };
    LogSkippedPoints(InsertPoints(array.slopePoint, out.GetSlopePoints(), slopeOf), "slope");
    return 0;
}

int NDSParser::ParseLaneWidth(const nds::common::flexattr::attrdefs::LaneWidthArray& array, NDSLaneWidth& out)
{
    // The three lists stay apart in the record, but their skipped points add up to a single log
    // line.
    std::size_t skipped = AppendProfiles(array.laneWidthProfile, out.GetLaneWidth());
    skipped += AppendProfiles(array.exitLaneWidthProfileRight, out.GetExitLaneWidthRight());
    skipped += AppendProfiles(array.exitLaneWidthProfileLeft, out.GetExitLaneWidthLeft());
    LogSkippedPoints(skipped, "lane width");
    return 0;
}
