/*
 * Converts the raw BMD tile into map lines and line attribute sets held in keyed stores. The
 * setters hand in the raw objects, Parse reads them, and ReleaseRaw may drop them afterwards while
 * m_bRawReleased keeps the load gate shut. A line stores only the index of its attribute set,
 * which ties the two stores together through keys built from tile id and list position. Geometry
 * is kept as steps from the tile centre, not as absolute points.
 */
#include "NDSReader/NDSBmdTile.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "Common/CMTile.h"
#include "Common/log/CMLog.h"
#include "NDSReader/NDSReadHelpers.h"
#include "NDSReader/NDSSharedRoadAttr.h"

namespace {

using nds::bmd::main::LineFeature;
using nds::bmd::main::LineFeatureClassList;
using nds::bmd::main::LineFeatureData;

log4cplus::Logger Logger()
{
    return GetSubLogger("NDSReader");
}

// Positions in a list become 16-bit ids; entries beyond are not addressable.
constexpr std::size_t MAX_LIST_POSITIONS = std::numeric_limits<unsigned short>::max() + std::size_t(1);

// NDS coordinates: longitude -2^31 .. 2^31, latitude -2^30 .. 2^30.
const double NDS_MAX_X = 2147483648.0;
const double NDS_MAX_Y = 1073741824.0;

// The tile in log lines.
std::string Where(int iTile)
{
    return "BMD tile " + std::to_string(iTile);
}

// Scales an integer offset by the grid unit for this tile and bit count, so offsets stored with
// different numBits can be summed. With a unit 4 wide, dx = 3 gives a step 12 wide.
CMSize Step(int iTileId, unsigned char ucNumBits, std::int32_t dx, std::int32_t dy)
{
    const CMSize unit = GetGridUnitViaTileId(iTileId, ucNumBits);
    return CMSize(static_cast<double>(dx) * unit.Width(), static_cast<double>(dy) * unit.Height());
}

// The line's steps (first from the tile centre, then from the point before);
// false when a point leaves the NDS coordinate range.
bool MakeSteps(int iTileId, const CMPoint& centre, const nds::common::CoordXYDiffWithStart& coord,
               std::vector<CMSize>& steps)
{
    steps.reserve(coord.offsets.size() + 1);
    steps.push_back(Step(iTileId, coord.numBits, coord.v0.dx, coord.v0.dy));
    for (const nds::common::CoordXYDiffEntry& entry : coord.offsets)
        steps.push_back(Step(iTileId, entry.numBits, entry.dx, entry.dy));
    // Only the running sum shows whether a point leaves the range, so the absolute position is
    // rebuilt here and then discarded. On false, steps is already filled and the caller has to
    // drop it.
    double x = centre.getX();
    double y = centre.getY();
    for (const CMSize& step : steps)
    {
        x += step.Width();
        y += step.Height();
        // Written as a negated <= so that a NaN, for which every comparison is false, is refused
        // as well; the limits themselves are allowed.
        if (!(std::fabs(x) <= NDS_MAX_X && std::fabs(y) <= NDS_MAX_Y))
            return false;
    }
    return true;
}

}  // namespace

NDSBmdTile::NDSBmdTile(NDSTileImpl* pTile) : NDSBuildingBlock(pTile) {}

NDSBmdTile::~NDSBmdTile()
{
    Free();
}

int NDSBmdTile::Free()
{
    m_stMaplineAttrs.Free();
    m_stMaplines.Free();
    m_pRawExtRefs.reset();
    m_pRawTile.reset();
    // Without this reset, IsLoadBmdTile would stay false after an earlier ReleaseRaw and the
    // emptied tile would not be loaded again.
    m_bRawReleased = false;
    return 0;
}

void NDSBmdTile::ReleaseRaw()
{
    // Leaves the flag false for a tile that never received raw data, which can then still be
    // loaded.
    if (!m_pRawTile && !m_pRawExtRefs)
        return;
    m_pRawExtRefs.reset();
    m_pRawTile.reset();
    m_bRawReleased = true;
}

int NDSBmdTile::SetRawData4BmdTile(nds::bmd::main::BmdTile tile)
{
    // The new object is built before reset deletes the old one; moving the by-value parameter
    // avoids a second copy.
    m_pRawTile.reset(new nds::bmd::main::BmdTile(std::move(tile)));
    return 0;
}

int NDSBmdTile::SetRawData4BmdExtRoutingTileReferences(nds::bmd::main::ExtRoutingTileReferences refs)
{
    m_pRawExtRefs.reset(new nds::bmd::main::ExtRoutingTileReferences(std::move(refs)));
    return 0;
}

bool NDSBmdTile::IsLoadBmdTile(MAP_APPLICATION app) const
{
    // Only the BMD tile itself is tested; missing external references do not open the gate.
    return IsLoad(m_pRawTile.get(), app, MAP_CONTENT_BMD, m_bRawReleased);
}

int NDSBmdTile::Parse(MAP_APPLICATION /*app*/)
{
    // Also the result after ReleaseRaw; the records converted earlier are left untouched.
    if (!m_pRawTile)
        return -1;
    ParseExternalTiles();
    if (m_pRawTile->hasLines())
    {
        // Attribute sets must come before the lines: ParseMaplines looks each index up in their
        // store and would otherwise count every one as unknown.
        ParseLineAttributes(*m_pRawTile->lines);
        ParseMaplines(*m_pRawTile->lines);
    }
    return 0;
}

void NDSBmdTile::ParseExternalTiles()
{
    if (!m_pRawExtRefs || !m_mapExternalTiles.empty())
        return;
    const std::vector<std::int32_t>& ids = m_pRawExtRefs->extTileIds;
    std::size_t n = ids.size();
    // Positions 0 to 65535 fit the 16-bit key. Position 65536 would wrap to 0, where emplace keeps
    // the first entry and drops the new id.
    if (n > MAX_LIST_POSITIONS)
    {
        NDS_REPAIR_WARN_FMT(Logger(), "BMD tile %d: extTileIds holds %zu entries; only the first %zu have positions",
                            GetKey(), n, MAX_LIST_POSITIONS);
        n = MAX_LIST_POSITIONS;
    }
    for (std::size_t i = 0; i < n; ++i)
        m_mapExternalTiles.emplace(static_cast<unsigned short>(i), ids[i]);
}

void NDSBmdTile::ParseLineAttributes(const LineFeatureData& lines)
{
    const std::size_t n =
        BoundedCount(lines.numLineAttributes, lines.attributes.size(), Where(GetKey()), "numLineAttributes");
    for (std::size_t i = 0; i < n; ++i)
    {
        const nds::common::SharedRoadAttributes& shared = lines.attributes[i];
        // The list position is the identity of the set: ParseMaplines builds the same key from a
        // line's attribute index to find it.
        const RoadFixedAttrKey key(GetKey(), static_cast<unsigned short>(i));
        std::unique_ptr<NDSMaplineAttr> pAttr(new NDSMaplineAttr(key));
        CopySharedRoadAttributes(shared, *pAttr);
        m_stMaplineAttrs.Insert(key, std::move(pAttr));
    }
}

void NDSBmdTile::ParseMaplines(const LineFeatureData& lines)
{
    const std::size_t nLists =
        BoundedCount(lines.numLineFeatureClassLists, lines.lineFeatureClassLists.size(), Where(GetKey()),
                     "numLineFeatureClassLists");
    const CMPoint centre = Center();
    std::size_t outside = 0;
    std::size_t unknownAttr = 0;
    for (std::size_t c = 0; c < nLists; ++c)
    {
        const LineFeatureClassList& list = lines.lineFeatureClassLists[c];
        const std::size_t n = BoundedCount(list.numLines, list.lines.size(), Where(GetKey()),
                                           "numLines of a line-feature class list");
        // The position starts again at 0 in every class list: a position an
        // earlier list took keeps that list's line.
        for (std::size_t j = 0; j < n; ++j)
        {
            const LinkKey key(GetKey(), static_cast<unsigned short>(j));
            // If the first list fills positions 0 to 2 and the second holds 5 lines, only
            // positions 3 and 4 of the second are added. A line skipped as out of range leaves its
            // position free for a later list.
            if (m_stMaplines.Find(key) != nullptr)
                continue;
            const LineFeature& feature = list.lines[j];
            std::unique_ptr<NDSMapline> pLine(new NDSMapline(key));
            // On failure the unique_ptr deletes the partly filled line, so nothing of it reaches
            // the store.
            if (!MakeSteps(GetKey(), centre, feature.coord, pLine->m_vecSteps))
            {
                ++outside;
                continue;
            }
            if (const std::uint16_t* pIndex = feature.attrInfo.bmdAttributeListIndex())
            {
                // The index is kept even when no such set exists, so whoever resolves it must
                // expect null from FindMaplineAttr.
                pLine->SetMaplineAttrIndex(*pIndex);
                if (m_stMaplineAttrs.Find(RoadFixedAttrKey(GetKey(), *pIndex)) == nullptr)
                    ++unknownAttr;
            }
            m_stMaplines.Insert(key, std::move(pLine));
        }
    }
    // Problems are counted in the loops and logged here, giving at most one message of each kind
    // per call.
    if (outside > 0)
        NDS_REPAIR_WARN_FMT(Logger(), "BMD tile %d: %zu map lines leave the NDS coordinate range; skipped", GetKey(),
                            outside);
    if (unknownAttr > 0)
        NDS_REPAIR_WARN_FMT(Logger(),
                            "BMD tile %d: %zu map lines name an attribute set outside the line attribute list; they "
                            "are drawn without attributes",
                            GetKey(), unknownAttr);
}
