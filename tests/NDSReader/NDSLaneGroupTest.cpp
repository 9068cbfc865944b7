// One lane group converted by NDSParser::ParseLaneGroup: lanes, boundary
// list and boundary groups, source and destination references.
#include "NDSReader/NDSLaneGroup.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Common/CMSingleton.h"
#include "NDSReader/NDSLaneTile.h"
#include "NDSReader/NDSParser.h"
#include "NDSReader/NDSTileImpl.h"
#include "tests/NDSReader/LaneRecordBuilder.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NdsTileFixtures.h"

namespace {

using namespace lanetest;
using testsupport::LogCapture;

const int kGroupTile = testsupport::MapTile();
// These two ids fill the external tile list in this order, so external tile index 0 means kGroupT5
// and index 1 means kGroupT9. Any higher index is outside the list.
const int kGroupT5 = testsupport::TileIdAt(116.35, 39.9);
const int kGroupT9 = testsupport::TileIdAt(116.3, 39.95);

// A lane tile of kGroupTile with the external tile list (T5, T9), converting
// lane groups into groups it keeps.
class NDSLaneGroupTest : public ::testing::Test
{
protected:
    // The tile list has to be parsed before any Convert call, because external references are
    // resolved through it by index. The rest of the raw tile stays at its defaults; lane groups
    // are passed to the parser one at a time.
    NDSLaneGroupTest() : m_impl(kGroupTile)
    {
        nds::lane::main::LaneTile raw;
        raw.externalTileIdList = nds::common::ExternalTileIdList{{kGroupT5, kGroupT9}};
        Tile().ParseExternalTileIdList(raw);
    }
    // The parser is a process-wide singleton, so it is destroyed here and the next test starts
    // with a new instance. The destructor body runs before the members go, so the tile and the
    // groups outlive the parser.
    ~NDSLaneGroupTest() override { CMSingleton<NDSParser>::DestroySingletonInstance(); }

    NDSLaneTile& Tile() { return *m_impl.GetLaneTile(); }
    // The returned reference stays valid through later Convert calls: when the vector grows it
    // moves the unique_ptrs, not the groups they point to. The check is an EXPECT because gtest's
    // ASSERT macros need a function returning void.
    NDSLaneGroup& Convert(const lane::LaneGroup& in)
    {
        m_groups.push_back(std::make_unique<NDSLaneGroup>());
        EXPECT_EQ(GetSingleton4NDSParser()->ParseLaneGroup(in, *m_groups.back(), Tile()), 0);
        return *m_groups.back();
    }

    // Members are destroyed in reverse order of declaration, so the lane groups go before the
    // tile. Their boundary lists hold raw pointers to groups that are released with the tile; keep
    // this order.
    NDSTileImpl m_impl;
    std::vector<std::unique_ptr<NDSLaneGroup>> m_groups;
};

// An internally defined boundary group of one line with one element.
lane::LaneBoundaryElement Internal(std::uint8_t type)
{
    lane::LaneBoundarySequentialElement element;
    element.type = type;
    return InternalBoundary({element});
}

// The source of a boundary is given by which alternative the variant holds, so each case just
// assigns another type. The 3 in the reference is filler that no test here checks. Any other
// source becomes an internal group of type 0.
lane::LaneBoundaryElement Source(lane::LaneBoundarySource eSource)
{
    lane::LaneBoundaryElement out;
    switch (eSource)
    {
    case lane::LaneBoundarySource::NONE:
        out.boundary = lane::LaneBoundaryNone();
        break;
    case lane::LaneBoundarySource::EXTERNAL:
        out.boundary = lane::LaneBoundaryExternal();
        break;
    case lane::LaneBoundarySource::INTERNAL_SHARED:
        out.boundary = lane::LaneBoundaryInternalShared();
        break;
    case lane::LaneBoundarySource::REFERENCE:
        out.boundary = lane::LaneBoundaryReference{3};
        break;
    default:
        out = Internal(0);
        break;
    }
    return out;
}

TEST_F(NDSLaneGroupTest, BoundaryListFollowsTheBoundarySources)
{
    // Sources as letters: n(one) e(xternal) s(hared) r(eference), and
    // internal groups as the digit of their element type. The entries name
    // the groups by element type ("-" for null), the keys the store's
    // numbers of the groups by element type.
    struct Case
    {
        const char* sources;
        const char* entries;
        std::map<int, int> numbers;
    };
    // In these cases an external or reference source adds no entry, and none adds a null one. A
    // shared source takes the internal group that follows, as in "1s23" where s becomes 2, but is
    // null when nothing follows ("1s") or when it would be the first entry. In "es1" the e adds
    // nothing, so s is first and null; in "ss1" only the first s is null. Numbers count internal
    // groups alone, from 0: "r1e2" numbers type 1 as 0 and type 2 as 1.
    const Case cases[] = {
        {"1s23", "1223", {{1, 0}, {2, 1}, {3, 2}}},
        {"n1", "-1", {{1, 0}}},
        {"es1", "-1", {{1, 0}}},
        {"r1e2", "12", {{1, 0}, {2, 1}}},
        {"ss1", "-11", {{1, 0}}},
        {"1s", "1-", {{1, 0}}},
        {"s", "-", {}},
    };
    // Every case converts into the same tile, so each needs its own lane group id. With a repeated
    // id the boundary group keys of two cases would collide in the store.
    std::uint16_t id = 0;
    for (const Case& c : cases)
    {
        lane::LaneGroup in = LaneGroup(++id, 2);
        in.boundaryElements.emplace();
        for (const char* p = c.sources; *p != '\0'; ++p)
        {
            switch (*p)
            {
            case 'n':
                in.boundaryElements->push_back(Source(lane::LaneBoundarySource::NONE));
                break;
            case 'e':
                in.boundaryElements->push_back(Source(lane::LaneBoundarySource::EXTERNAL));
                break;
            case 's':
                in.boundaryElements->push_back(Source(lane::LaneBoundarySource::INTERNAL_SHARED));
                break;
            case 'r':
                in.boundaryElements->push_back(Source(lane::LaneBoundarySource::REFERENCE));
                break;
            default:
                in.boundaryElements->push_back(Internal(static_cast<std::uint8_t>(*p - '0')));
                break;
            }
        }
        const NDSLaneGroup& out = Convert(in);
        // Writes the list as a string for one comparison of order, nulls and length. A type
        // becomes a single character, so the cases must keep to types 1 to 9.
        std::string entries;
        for (const NDSLaneBoundaryGroup* pGroup : out.GetLaneBoundaryGroup())
        {
            entries += pGroup == nullptr
                           ? '-'
                           : static_cast<char>('0' + pGroup->GetLaneBoundaries()[0]->GetLaneBoundaryElements()[0]->GetType());
        }
        EXPECT_EQ(entries, c.entries) << c.sources;
        std::map<int, int> numbers;
        // The store still holds the groups of earlier cases, so entries of other lane groups are
        // skipped. The map is keyed by element type, which means a case must not use a type twice
        // or one number would overwrite the other.
        for (const auto& entry : Tile().GetLaneBoundaryGroups())
        {
            if (entry.first.m_groupKey != NDS_LANE_GROUP_KEY(kGroupTile, id))
                continue;
            EXPECT_EQ(entry.second->GetKey(), entry.first);
            EXPECT_EQ(entry.second->GetElementGroupIndex(), -1);
            EXPECT_TRUE(entry.second->HasBoundary());
            numbers[entry.second->GetLaneBoundaries()[0]->GetLaneBoundaryElements()[0]->GetType()] =
                entry.first.m_usIndex;
        }
        // Comparing whole maps also shows that a shared entry stores no group of its own: "1s23"
        // gives four list entries but three stored groups.
        EXPECT_EQ(numbers, c.numbers) << c.sources;
    }
}

TEST_F(NDSLaneGroupTest, LanesKeepTheirOrderTypesConnectorsAndGeometry)
{
    lane::LaneGroup in = LaneGroup(4, 3);
    in.laneConnectivityElements[0].laneConnectivityElementType = lane::LaneConnectivityElementType::WAITING_AREA;
    in.laneConnectivityElements[1].laneConnectivityElementType = lane::LaneConnectivityElementType::NORMAL_LANE;
    in.laneConnectivityElements[2].laneConnectivityElementType = lane::LaneConnectivityElementType::EXIT_LANE;
    // Lane 1 has only a source connector; lane 2 a spline and a geometry index.
    in.laneConnectivityElements[1].laneConnectivity.destLaneConnectorId.reset();
    // A path is a first point followed by steps, each relative to the point before. Here the
    // points are (10, 20), (15, 20) and (15, 25), as offsets from the tile centre.
    geometry3d::PathVector3D path;
    path.v0 = Vec(10, 20);
    path.tail = {Vec(5, 0), Vec(0, 5)};
    in.laneConnectivityElements[0].laneAdvancedGeometry.emplace();
    in.laneConnectivityElements[0].laneAdvancedGeometry->geometry = path;
    in.laneConnectivityElements[2].laneAdvancedGeometry.emplace();
    // A spline is not turned into points: the centre line of this lane is expected to be empty,
    // while its geometry index is still taken over.
    in.laneConnectivityElements[2].laneAdvancedGeometry->geometry = lane::NurbSpline3D();
    in.laneConnectivityElements[2].geometryIndex = 17;

    const NDSLaneGroup& out = Convert(in);
    EXPECT_EQ(out.GetKey(), 4);
    ASSERT_EQ(out.GetLaneLinks().size(), 3u);
    const NDSLaneLink& first = *out.GetLaneLinks()[0];
    const NDSLaneLink& second = *out.GetLaneLinks()[1];
    const NDSLaneLink& third = *out.GetLaneLinks()[2];
    EXPECT_EQ(first.GetLaneType(), 7u);
    EXPECT_EQ(second.GetLaneType(), 0u);
    EXPECT_EQ(third.GetLaneType(), 2u);
    EXPECT_EQ(first.GetSourceLaneConnectorId(), 100u);
    EXPECT_EQ(first.GetDestLaneConnectorId(), 200u);
    // The source id is given but the destination is not, and both read 0: a lane's connector ids
    // are taken as a pair or not at all.
    EXPECT_EQ(second.GetSourceLaneConnectorId(), 0u);
    EXPECT_EQ(second.GetDestLaneConnectorId(), 0u);
    EXPECT_EQ(third.GetSourceLaneConnectorId(), 102u);

    const CMPoint centre = CMTile(kGroupTile).Center();
    // An ASSERT, since the lines below read point 2, which exists only if all three points were
    // converted.
    ASSERT_EQ(first.GetCenterLine().getNumPoints(), 3);
    EXPECT_DOUBLE_EQ(first.GetCenterLine().getX(2), centre.getX() + 15);
    EXPECT_DOUBLE_EQ(first.GetCenterLine().getY(2), centre.getY() + 25);
    EXPECT_FALSE(first.HasGeometryIndex());
    EXPECT_EQ(second.GetCenterLine().getNumPoints(), 0);
    EXPECT_EQ(third.GetCenterLine().getNumPoints(), 0);
    EXPECT_TRUE(third.HasGeometryIndex());
    EXPECT_EQ(third.GetGeometryIndex(), 17);

    // Without boundary elements and references the lists stay empty.
    EXPECT_TRUE(out.GetLaneBoundaryGroup().empty());
    EXPECT_TRUE(out.GetSourceLinkReference().empty());
    EXPECT_TRUE(out.GetDestLinkReference().empty());
    EXPECT_EQ(out.GetValidityRange(), NDSValidityRange(0, 0));
}

TEST_F(NDSLaneGroupTest, BoundaryElementsTakeTheirPropertiesAndLines)
{
    lane::LaneBoundarySequentialElement painted;
    painted.type = 2;
    painted.openToCurbSide = true;
    painted.color = static_cast<lane::LaneMarkingColor>(10);
    painted.laneBoundaryMaterial = 4;
    painted.widthMetric = 15;
    // Only the numVx4 fields of the two ends are set; they come back as the 1 and 4 of a
    // PATH_RANGE. The curb element has no range and so must equal a default NDSLaneRange.
    lane::PathRange range;
    range.start.numVx4 = 1;
    range.end.numVx4 = 4;
    painted.laneRange.range = range;
    lane::LaneBoundarySequentialElement curb;
    curb.type = 3;
    curb.openToMiddleSide = true;

    // Three lines cover the geometry cases: a path with an index, an index alone, and no geometry.
    // The counts are set along with the vectors because the parser reads no more elements than the
    // count gives.
    lane::LaneBoundaryParallelElement withPath;
    withPath.numSequentialElements = 2;
    withPath.sequentialElements = {painted, curb};
    withPath.laneBoundaryGeometry.emplace();
    geometry3d::PathVector3D path;
    path.v0 = Vec(-4, 0);
    path.tail = {Vec(8, 0)};
    withPath.laneBoundaryGeometry->laneAdvancedGeometry.emplace();
    withPath.laneBoundaryGeometry->laneAdvancedGeometry->geometry = path;
    withPath.laneBoundaryGeometry->geometryIndex = 3;
    lane::LaneBoundaryParallelElement indexOnly;
    indexOnly.numSequentialElements = 0;
    indexOnly.laneBoundaryGeometry.emplace();
    indexOnly.laneBoundaryGeometry->geometryIndex = 9;
    lane::LaneBoundaryParallelElement bare;

    lane::LaneBoundaryInternal internal;
    internal.numParallelElements = 3;
    internal.parallelElements = {withPath, indexOnly, bare};
    lane::LaneGroup in = LaneGroup(6);
    in.boundaryElements = std::vector<lane::LaneBoundaryElement>(1);
    in.boundaryElements->front().boundary = internal;

    const NDSLaneGroup& out = Convert(in);
    ASSERT_EQ(out.GetLaneBoundaryGroup().size(), 1u);
    const NDSLaneBoundaryGroup* pGroup = out.GetLaneBoundaryGroup()[0];
    // The lane group's list and the tile's store must share one object, not hold equal copies. It
    // is the first internal group, hence number 0.
    EXPECT_EQ(pGroup, Tile().FindLaneBoundaryGroup(NDS_LANE_LINK_KEY(kGroupTile, 6, 0)));
    ASSERT_EQ(pGroup->GetLaneBoundaries().size(), 3u);
    const NDSLaneBoundary& first = *pGroup->GetLaneBoundaries()[0];
    ASSERT_EQ(first.GetLaneBoundaryElements().size(), 2u);
    const NDSLaneBoundaryElement& e0 = *first.GetLaneBoundaryElements()[0];
    const NDSLaneBoundaryElement& e1 = *first.GetLaneBoundaryElements()[1];
    EXPECT_EQ(e0.GetType(), 2u);
    EXPECT_EQ(e0.GetColor(), 10u);
    EXPECT_EQ(e0.GetMaterial(), 4u);
    EXPECT_EQ(e0.GetWidth(), 15);
    EXPECT_EQ(e0.IsOpenToCurbSide(), 1);
    EXPECT_EQ(e0.IsOpenToMiddleSide(), 0);
    EXPECT_EQ(e0.GetLaneRange(), NDSLaneRange(NDSLaneRange::PATH_RANGE, 1, 4));
    EXPECT_EQ(e1.GetType(), 3u);
    // Optional properties that are absent read as 0, so a 0 here does not tell an unset value from
    // a stored zero.
    EXPECT_EQ(e1.GetColor(), 0u);
    EXPECT_EQ(e1.GetMaterial(), 0u);
    EXPECT_EQ(e1.GetWidth(), 0);
    EXPECT_EQ(e1.IsOpenToMiddleSide(), 1);
    EXPECT_EQ(e1.GetLaneRange(), NDSLaneRange());
    EXPECT_EQ(first.GetCenterLine().getNumPoints(), 2);
    EXPECT_EQ(first.GetGeometryIndex(), 3);
    const NDSLaneBoundary& second = *pGroup->GetLaneBoundaries()[1];
    EXPECT_EQ(second.GetCenterLine().getNumPoints(), 0);
    EXPECT_EQ(second.GetGeometryIndex(), 9);
    // Without geometry the index is -1, which keeps it apart from a real index 0.
    EXPECT_EQ(pGroup->GetLaneBoundaries()[2]->GetGeometryIndex(), -1);
}

TEST_F(NDSLaneGroupTest, ReferencesResolveToLinksAndGeoLinesOfThisOrListedTiles)
{
    lane::LaneGroup in = LaneGroup(8);
    in.reference.emplace();
    // Index 1 leads to kGroupT9, while index 7 is not in the list, so that reference is dropped
    // and the other three keep their order. A link fills the first number of the key and a geo
    // line the second; the unused one is 0xFFFF.
    in.reference->sourceGuidanceFeatureReference = {InternalLink(12, true), ExternalGeoLine(1, 3, false),
                                                    ExternalLink(7, 1, true), InternalGeoLine(4, false)};
    // Index 2 is the first one past the two listed tiles, which tests the bound exactly; index 0
    // leads to kGroupT5.
    in.reference->destGuidanceFeatureReference = {ExternalLink(0, 2, false), ExternalGeoLine(2, 1, true)};
    // The capture must exist before Convert runs, as the messages are written during the
    // conversion.
    LogCapture log;
    const NDSLaneGroup& out = Convert(in);
    const std::vector<DirectedLinkReference> sources = {
        {AdasAttrKey(kGroupTile, 12, 0xFFFF), true},
        {AdasAttrKey(kGroupT9, 0xFFFF, 3), false},
        {AdasAttrKey(kGroupTile, 0xFFFF, 4), false},
    };
    const std::vector<DirectedLinkReference> destinations = {{AdasAttrKey(kGroupT5, 2, 0xFFFF), false}};
    EXPECT_EQ(out.GetSourceLinkReference(), sources);
    EXPECT_EQ(out.GetDestLinkReference(), destinations);
    const std::string prefix = "lane tile " + std::to_string(kGroupTile) + ", lane group 8: ";
    EXPECT_EQ(log.Count(prefix +
                        "a source reference names external tile index 7, which the external tile list does not "
                        "hold; dropped"),
              1u)
        << log.Joined();
    EXPECT_EQ(log.Count(prefix +
                        "a destination reference names external tile index 2, which the external tile list does not "
                        "hold; dropped"),
              1u)
        << log.Joined();
}

TEST_F(NDSLaneGroupTest, BoundaryCountsAboveTheElementsHeldAreBounded)
{
    lane::LaneGroup in = LaneGroup(2);
    in.boundaryElements = {Internal(1), Internal(2)};
    auto& first = std::get<lane::LaneBoundaryInternal>((*in.boundaryElements)[0].boundary);
    // The parser reads the smaller of the count and the elements held: 4 against 1 reads one line,
    // 9 against 1 reads one element, and 0 against 1 reads none. A mismatch is logged in either
    // direction.
    first.numParallelElements = 4;
    first.parallelElements[0].numSequentialElements = 9;
    auto& second = std::get<lane::LaneBoundaryInternal>((*in.boundaryElements)[1].boundary);
    second.numParallelElements = 0;
    LogCapture log;
    const NDSLaneGroup& out = Convert(in);
    ASSERT_EQ(out.GetLaneBoundaryGroup().size(), 2u);
    EXPECT_EQ(out.GetLaneBoundaryGroup()[0]->GetLaneBoundaries().size(), 1u);
    EXPECT_EQ(out.GetLaneBoundaryGroup()[0]->GetLaneBoundaries()[0]->GetLaneBoundaryElements().size(), 1u);
    // A count below the lines held reads only as many.
    EXPECT_TRUE(out.GetLaneBoundaryGroup()[1]->GetLaneBoundaries().empty());
    // A boundary group without lines still keeps its place in the list, so an entry that is not
    // null may have no boundary; check HasBoundary before using its first line.
    EXPECT_FALSE(out.GetLaneBoundaryGroup()[1]->HasBoundary());
    const std::string prefix = "lane tile " + std::to_string(kGroupTile) + ", lane group 2: ";
    for (const std::string& line : {prefix + "numParallelElements gives 4 entries but holds 1; 1 read",
                                    prefix + "numSequentialElements gives 9 entries but holds 1; 1 read",
                                    prefix + "numParallelElements gives 0 entries but holds 1; 0 read"})
        EXPECT_EQ(log.Count(line), 1u) << line << "\n" << log.Joined();
}

TEST_F(NDSLaneGroupTest, BoundaryGroupsPastTheGroupNumbersStayWithTheirLaneGroup)
{
    // The group number is 8-bit: the 257th internal group takes number 0
    // again. The store keeps the first; the lane group's list still holds
    // both, and both are released with the tile.
    lane::LaneGroup in = LaneGroup(3);
    in.boundaryElements.emplace();
    // The type is 8-bit too, so a plain cast would give groups 0 and 256 the same type 0. With the
    // modulo, group 256 gets 256 - 200 = 56 and can be told from group 0.
    for (int i = 0; i < 257; ++i)
        in.boundaryElements->push_back(Internal(static_cast<std::uint8_t>(i % 200)));
    const NDSLaneGroup& out = Convert(in);
    const std::vector<NDSLaneBoundaryGroup*> list = out.GetLaneBoundaryGroup();
    ASSERT_EQ(list.size(), 257u);
    EXPECT_EQ(Tile().GetLaneBoundaryGroups().size(), 256u);
    EXPECT_EQ(Tile().FindLaneBoundaryGroup(NDS_LANE_LINK_KEY(kGroupTile, 3, 0)), list[0]);
    // The group left out of the store still carries the colliding key, so looking up its key finds
    // list[0] instead. It can be reached only through the lane group's list.
    EXPECT_EQ(list[256]->GetKey(), NDS_LANE_LINK_KEY(kGroupTile, 3, 0));
    EXPECT_EQ(list[256]->GetLaneBoundaries()[0]->GetLaneBoundaryElements()[0]->GetType(), 56u);
    EXPECT_FALSE(Tile().InsertLaneBoundaryGroup(nullptr));
}

TEST(NDSLaneGroupKeyTest, KeysOrderBySignedTileThenTheirNumbers)
{
    // With an unsigned comparison tile -5 would become a huge number and sort after 3.
    EXPECT_LT(NDS_LANE_GROUP_KEY(-5, 9), NDS_LANE_GROUP_KEY(3, 0));
    EXPECT_LT(NDS_LANE_GROUP_KEY(3, 1), NDS_LANE_GROUP_KEY(3, 0xFFFF));
    EXPECT_LT(NDS_LANE_LINK_KEY(3, 1, 0xFFFF), NDS_LANE_LINK_KEY(3, 2, 0));
    EXPECT_LT(NDS_LANE_LINK_KEY(3, 2, 1), NDS_LANE_LINK_KEY(3, 2, 2));
    // A key must not be less than itself: std::map needs a strict ordering and treats two keys as
    // equal when neither is less.
    EXPECT_FALSE(NDS_LANE_LINK_KEY(3, 2, 2) < NDS_LANE_LINK_KEY(3, 2, 2));
    EXPECT_EQ(NDS_LANE_LINK_KEY(NDS_LANE_GROUP_KEY(3, 2), 1), NDS_LANE_LINK_KEY(3, 2, 1));
    // The first bound decides, even though 9 is above 0; the second counts only when the first
    // ones are equal.
    EXPECT_LT(NDSValidityRange(1, 9), NDSValidityRange(2, 0));
    EXPECT_LT(NDSValidityRange(1, 2), NDSValidityRange(1, 3));
}

}  // namespace
