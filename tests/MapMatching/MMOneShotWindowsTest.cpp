// The windows the one-shot matches without a heading keep from request to
// request (the route service's places): places far apart, visited in an
// order that moves and evicts the windows, match as a matcher that has never
// matched anything matches them, also from several threads at once while
// the windows are emptied; a place seen again loads nothing; and a place
// matched after a map update sees the updated map.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Common/CMPath.h"
#include "Common/CMPoint.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/DMMapScene.h"
#include "MapMatching/MMMapMatching.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/RoadMapBuilder.h"
#include "tests/support/SqliteFixture.h"
#include "tools/ndsgen/RoadScenarios.h"

namespace {

using testsupport::NdsTestMap;
using testsupport::OutputCapture;
using testsupport::RoadMapBuilder;

const float kNoHeading = 361.0f;

// What a one-shot match answers, for comparison.
struct Answer
{
    bool bValid = false;
    GeoLineKey link;
    bool bDir = true;
    ME_LANE_LINK_KEY lane;
    int iLane = 0;
    int iSegment = 0;
    CMPoint matched;

    explicit Answer(const _MM_MAP_MATCHING_RESULT& r)
        : bValid(r.m_bValid),
          link(r.m_stLinkKey),
          bDir(r.m_bDir),
          lane(r.m_stLaneLinkKey),
          iLane(r.m_iLaneIndex),
          iSegment(r.m_iSegment),
          matched(r.m_stMatchedPoint)
    {
    }
    bool operator==(const Answer& o) const
    {
        return bValid == o.bValid && link == o.link && bDir == o.bDir && lane == o.lane && iLane == o.iLane &&
               iSegment == o.iSegment && matched == o.matched;
    }
};

std::ostream& operator<<(std::ostream& os, const Answer& a)
{
    return os << (a.bValid ? "link " : "none ") << a.link.m_iTileId << "/" << a.link.m_usIndex
              << (a.bDir ? " along" : " against") << " segment " << a.iSegment << " lane " << a.iLane << " at ("
              << a.matched.getX() << ", " << a.matched.getY() << ")";
}

// The answer of a matcher that has matched nothing before.
Answer FreshAnswer(const CMPoint& point)
{
    MMMapMatching fresh;
    fresh.Initialize(false);
    return Answer(fresh.SeekMMRoadInfo(point, kNoHeading, 13, false));
}

// A city of 40 x 40 junctions (some 8 km a side, a dozen level-13 tiles
// each way), with lanes on a few streets.
class MMOneShotWindowsTest : public ::testing::Test
{
protected:
    static constexpr int kCitySize = 40;

    static void SetUpTestSuite()
    {
        s_builder = new RoadMapBuilder(ndsgen::CityRoadNetwork(kCitySize));
        s_builder->Lanes("C3_3C4_3", 2).Lanes("C20_20C21_20", 3).Lanes("C35_30C35_31", 2);
        s_map = s_builder->Write().release();
        SetExePath(s_map->ExeDir().c_str());
        OutputCapture quiet;
        ASSERT_EQ(DM_Initialize(), 0);
        s_places = new std::vector<CMPoint>(Places());
        s_fresh = new std::vector<Answer>();
        for (const CMPoint& place : *s_places)
            s_fresh->push_back(FreshAnswer(place));
    }
    static void TearDownTestSuite()
    {
        DM_Destroy();
        delete s_fresh;
        delete s_places;
        delete s_map;
        delete s_builder;
    }

    // Places all over the city: on streets, a few metres beside them, at
    // junctions (where links tie) and in the middle of blocks (nothing
    // within reach), on the lane streets too. Deterministic.
    static std::vector<CMPoint> Places()
    {
        std::mt19937 random(61);
        std::uniform_int_distribution<int> junction(0, kCitySize - 2);
        std::uniform_real_distribution<double> along(0.0, 1.0);
        std::uniform_real_distribution<double> beside(-0.00015, 0.00015);  // some 15 m
        std::vector<CMPoint> places;
        for (const char* szLink : {"C3_3C4_3", "C20_20C21_20", "C35_30C35_31"})
        {
            const testsupport::LonLat p = s_builder->PointAlong(szLink, 30.0);
            places.emplace_back(p.dLon, p.dLat + 0.00002);
        }
        for (int i = 0; i < 36; ++i)
        {
            const int x = junction(random);
            const int y = junction(random);
            const testsupport::LonLat a = s_builder->PointOf(Junction(x, y));
            const testsupport::LonLat east = s_builder->PointOf(Junction(x + 1, y));
            const testsupport::LonLat north = s_builder->PointOf(Junction(x, y + 1));
            const double t = along(random);
            switch (i % 4)
            {
            case 0:  // on or beside the street east
                places.emplace_back(a.dLon + t * (east.dLon - a.dLon), a.dLat + beside(random));
                break;
            case 1:  // on or beside the street north
                places.emplace_back(a.dLon + beside(random), a.dLat + t * (north.dLat - a.dLat));
                break;
            case 2:  // at the junction
                places.emplace_back(a.dLon, a.dLat);
                break;
            default:  // in the middle of the block
                places.emplace_back((a.dLon + east.dLon) / 2, (a.dLat + north.dLat) / 2);
                break;
            }
        }
        return places;
    }
    static std::string Junction(int x, int y) { return "C" + std::to_string(x) + "_" + std::to_string(y); }

    static inline RoadMapBuilder* s_builder = nullptr;
    static inline NdsTestMap* s_map = nullptr;
    static inline std::vector<CMPoint>* s_places = nullptr;
    static inline std::vector<Answer>* s_fresh = nullptr;
};

TEST_F(MMOneShotWindowsTest, PlacesFarApartMatchAsInAFreshMatcher)
{
    // The places matter: some on roads, some with lanes, some off them.
    int nValid = 0;
    int nLanes = 0;
    for (const Answer& answer : *s_fresh)
    {
        nValid += answer.bValid ? 1 : 0;
        nLanes += answer.lane.IsInit() ? 1 : 0;
    }
    EXPECT_GT(nValid, 20);
    EXPECT_LT(nValid, static_cast<int>(s_fresh->size()));
    EXPECT_GE(nLanes, 3);

    // Every place twice over in a shuffled order, then every place back to
    // back with the one before: the window moves, is evicted and is found
    // kept.
    std::vector<std::size_t> order;
    for (int k = 0; k < 2; ++k)
    {
        for (std::size_t i = 0; i < s_places->size(); ++i)
            order.push_back(i);
    }
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    for (std::size_t i = 1; i < s_places->size(); ++i)
        order.insert(order.end(), {i - 1, i, i - 1, i});

    MMMapMatching kept;
    kept.Initialize(false);
    std::set<std::pair<double, double>> windows;
    OutputCapture quiet;
    for (std::size_t i : order)
    {
        const Answer answer(kept.SeekMMRoadInfo(s_places->at(i), kNoHeading, 13, false));
        EXPECT_EQ(answer, s_fresh->at(i)) << "place " << i;
        windows.insert({kept.GetMapScene2()->GetBox().Left(), kept.GetMapScene2()->GetBox().Buttom()});
    }
    EXPECT_GT(windows.size(), 8u) << "more windows than the matcher keeps";
}

TEST_F(MMOneShotWindowsTest, AStartAndDestinationMatchedAgainLoadNothing)
{
    // A start and a destination some 2 km apart, in different windows.
    const CMPoint start = s_places->at(0);  // on C3_3C4_3
    const testsupport::LonLat far = s_builder->PointAlong("C10_10C11_10", 40.0);
    const CMPoint dest(far.dLon, far.dLat);

    MMMapMatching kept;
    kept.Initialize(false);
    OutputCapture first;
    const Answer a(kept.SeekMMRoadInfo(start, kNoHeading, 13, false));
    const Answer b(kept.SeekMMRoadInfo(dest, kNoHeading, 13, false));
    const std::string strFirst = first.Stop();
    EXPECT_NE(strFirst.find("DMMapScene::MoveTo("), std::string::npos) << "the first request loads its windows";
    const CMSize viewport = kept.GetMapScene2()->GetViewport();
    EXPECT_TRUE(kept.GetMapScene2()->GetBox() == DMMapScene::WindowAt(dest, viewport, 13));
    ASSERT_FALSE(DMMapScene::WindowAt(start, viewport, 13) == DMMapScene::WindowAt(dest, viewport, 13));
    EXPECT_FALSE(DMMapScene::WindowAt(start, viewport, 16).IsInit()) << "no NDS level";
    const DMMapScene* pStartScene = nullptr;
    {
        OutputCapture again;
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(Answer(kept.SeekMMRoadInfo(start, kNoHeading, 13, false)), a);
            pStartScene = kept.GetMapScene2();
            EXPECT_EQ(Answer(kept.SeekMMRoadInfo(dest, kNoHeading, 13, false)), b);
            EXPECT_NE(kept.GetMapScene2(), pStartScene) << "each place keeps a window of its own";
        }
        EXPECT_EQ(again.Stop().find("DMMapScene::MoveTo("), std::string::npos) << "no window moved";
    }
    EXPECT_TRUE(a.bValid);
    EXPECT_TRUE(b.bValid);
    EXPECT_EQ(a, FreshAnswer(start));
    EXPECT_EQ(b, FreshAnswer(dest));

    // Emptied (as on a map change), the windows load afresh and answer the
    // same.
    kept.DropSecondScenes();
    EXPECT_FALSE(kept.GetMapScene2()->GetBox().IsInit());
    OutputCapture dropped;
    EXPECT_EQ(Answer(kept.SeekMMRoadInfo(start, kNoHeading, 13, false)), a);
    EXPECT_NE(dropped.Stop().find("DMMapScene::MoveTo("), std::string::npos);
}

TEST_F(MMOneShotWindowsTest, SeveralThreadsMatchAsAFreshMatcherWhileTheWindowsAreEmptied)
{
    MMMapMatching kept;
    kept.Initialize(false);
    std::atomic<bool> bDone{false};
    std::atomic<int> nWrong{0};
    OutputCapture quiet;
    std::vector<std::thread> threads;
    for (unsigned int t = 0; t < 3; ++t)
    {
        threads.emplace_back([&, t] {
            std::mt19937 random(t);
            std::uniform_int_distribution<std::size_t> pick(0, s_places->size() - 1);
            for (int k = 0; k < 60; ++k)
            {
                const std::size_t i = pick(random);
                if (!(Answer(kept.SeekMMRoadInfo(s_places->at(i), kNoHeading, 13, false)) == s_fresh->at(i)))
                    ++nWrong;
            }
        });
    }
    // The map-change hook's work, over and over meanwhile.
    std::thread dropper([&] {
        while (!bDone.load())
        {
            kept.DropSecondScenes();
            std::this_thread::yield();
        }
    });
    for (std::thread& thread : threads)
        thread.join();
    bDone = true;
    dropper.join();
    EXPECT_EQ(nWrong.load(), 0);
}

// A street A-B, and the same map updated with a street C-D 10 m south of it.
void Before(RoadMapBuilder& b)
{
    b.Sketch(R"(
        A-----B
    )",
             10.0);
}
void After(RoadMapBuilder& b)
{
    b.Sketch(R"(
        A-----B
        C-----D
    )",
             10.0);
}

TEST(MMOneShotMapUpdateTest, APlaceMatchedAfterAMapUpdateSeesTheUpdatedMap)
{
    RoadMapBuilder before;
    Before(before);
    RoadMapBuilder after;
    After(after);
    const std::unique_ptr<NdsTestMap> pMap = before.Write();
    const std::unique_ptr<NdsTestMap> pUpdated = after.Write();
    SetExePath(pMap->ExeDir().c_str());
    {
        OutputCapture quiet;
        ASSERT_EQ(DM_Initialize(), 0);
    }
    // 7 m south of the middle of A-B: 3 m north of C-D once that is there.
    const testsupport::LonLat middle = before.PointAlong("AB", 30.0);
    const CMPoint place(middle.dLon, middle.dLat - 7.0 / 111000.0);
    {
        MMMapMatching kept;
        kept.Initialize(false);
        OutputCapture quiet;
        const Answer first(kept.SeekMMRoadInfo(place, kNoHeading, 13, false));
        ASSERT_TRUE(first.bValid);
        const LinkKey ab = before.LinkKeyOf("AB");
        EXPECT_EQ(first.link, GeoLineKey(ab.m_iTileId, ab.m_usIndex, 0));

        // The update of the routing building block, applied as the map
        // service applies one while the matcher keeps the place's window.
        const std::string strUpdates = pMap->Dir() / "updates";
        const std::string strRbu = strUpdates + "/PRODUCT/TAVRIN/ROUTING.NDS";
        std::filesystem::create_directories(std::filesystem::path(strRbu).parent_path());
        ASSERT_FALSE(testsupport::MakeWholeRbuDiff(pMap->BuildingBlockPath("ROUTING.NDS"),
                                                   pUpdated->BuildingBlockPath("ROUTING.NDS"), strRbu)
                         .empty());
        RBU_UPDATE_INFO info;
        info.nUpdateKind = 1;
        info.strPath = strUpdates;
        ASSERT_EQ(DM_MAU_Update(info), 0);

        const Answer second(kept.SeekMMRoadInfo(place, kNoHeading, 13, false));
        ASSERT_TRUE(second.bValid);
        const LinkKey cd = after.LinkKeyOf("CD");
        EXPECT_EQ(second.link, GeoLineKey(cd.m_iTileId, cd.m_usIndex, 0)) << "the street of the update";
        EXPECT_EQ(second, FreshAnswer(place));
    }
    DM_Destroy();
}

}  // namespace
