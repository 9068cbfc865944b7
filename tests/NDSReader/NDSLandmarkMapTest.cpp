// Landmarks of the generated full and demo maps, loaded through the map
// loader and parsed with the rest of their tiles: every landmark names a
// link of its own routing tile, and every lane range mask names the lane
// group the lane tile lays on that link, with one range per lane.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "Common/CMSingleton.h"
#include "MapEngine/METile.h"
#include "NDSReader/MALMapLoader.h"
#include "NDSReader/NDSLandmarkTile.h"
#include "NDSReader/NDSLaneGroup.h"
#include "NDSReader/NDSLaneRange.h"
#include "NDSReader/NDSLaneTile.h"
#include "NDSReader/NDSLink.h"
#include "NDSReader/NDSParser.h"
#include "NDSReader/NDSTileImpl.h"
#include "tests/support/NdsTestMap.h"
#include "tests/support/ParserCleanup.h"
#include "tools/ndsgen/Scenarios.h"

namespace {

struct Tally
{
    std::size_t onLinks = 0;
    std::size_t masks = 0;
};

// Checks the landmarks of one store against the tile's links and lane groups.
template <class Map>
void CheckStore(const Map& records, const NDSTileImpl& impl, const std::string& strWhat, Tally& tally)
{
    for (const auto& entry : records)
    {
        const auto& record = *entry.second;
        const AdasAttrKey reference = record.GetLinkReference();
        EXPECT_EQ(impl.GetKey(), reference.m_iTileId) << strWhat;
        if (reference.m_usLinkId == 0xFFFF)
            continue;  // an intersection
        ++tally.onLinks;
        EXPECT_NE(nullptr, impl.FindLink(LinkKey(impl.GetKey(), reference.m_usLinkId)))
            << strWhat << " names link " << reference.m_usLinkId;
        const NDSLaneRangeMask* pMask = record.GetLaneRangeMask();
        if (pMask == nullptr)
            continue;
        ++tally.masks;
        const NDSLaneGroup* pGroup = impl.GetLaneTile()->FindLaneGroup(pMask->GetLaneGroupId());
        ASSERT_NE(nullptr, pGroup) << strWhat << " names lane group " << pMask->GetLaneGroupId();
        EXPECT_EQ(reference.m_usLinkId, pGroup->GetLinkReference().m_usLinkId)
            << strWhat << ": lane group " << pMask->GetLaneGroupId() << " lies on another link";
        EXPECT_EQ(pGroup->GetLaneLinks().size(), pMask->GetLaneRanges().size()) << strWhat;
    }
}

TEST(LandmarkMap, FullAndDemoLandmarksNameTheLinksAndLaneGroupsOfTheirTiles)
{
    for (const char* szScenario : {"full", "demo"})
    {
        ndsgen::MapPlan plan;
        ASSERT_EQ(0, ndsgen::MakeScenario(szScenario, plan));
        testsupport::NdsTestMap map(szScenario);
        MALMapLoader loader;
        loader.Initailize(map.RootPath());
        Tally tally;
        for (const auto& landmarkTiles : plan.mapLandmarkTiles)
        {
            METile tile(landmarkTiles.first);
            ASSERT_TRUE(loader.LoadTile(&tile, MAP_APP_HP)) << szScenario;
            NDSTileImpl& impl = *tile.GetTileImpl();
            impl.Parse(MAP_APP_HP);
            const std::string strWhat = std::string(szScenario) + " tile " + std::to_string(landmarkTiles.first);
            CheckStore(impl.GetSigns(), impl, strWhat + " sign", tally);
            CheckStore(impl.GetLandmarks(), impl, strWhat + " marking", tally);
            CheckStore(impl.GetTrafficLights(), impl, strWhat + " traffic light", tally);
            CheckStore(impl.GetPoles(), impl, strWhat + " pole", tally);
            CheckStore(impl.GetWalls(), impl, strWhat + " wall", tally);
        }
        EXPECT_GT(tally.onLinks, 0u) << szScenario;
        EXPECT_GT(tally.masks, 0u) << szScenario;
    }
}

}  // namespace
