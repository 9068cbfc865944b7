#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MapEngine/DMDataManager.h"
#include "MapEngine/DMInterface.h"
#include "RouteCalculation/RCResult.h"
#include "tests/support/BuiltMapSuite.h"

// The map of the most-probable-path tests, built once per suite: a main
// road east with a dead-end spur at D, and a one-way dead end from K to M
// below it; 100 m a cell (the main road's links 300 m), the main road
// across two level-13 tiles. Each test runs with the data manager up.
template <class Fixture>
class MppMapSuite : public testsupport::BuiltMapSuite<Fixture>
{
public:
    static void Build(testsupport::RoadMapBuilder& b)
    {
        b.Sketch(R"(
            A--B--C--D--E--F--G--H--I--J
                     |
            K--L--M  P
        )",
                 100.0, testsupport::GridLonLat(0, 0, 0.05, 0.6));
        b.OneWay("KL");
        b.OneWay("LM");
    }

protected:
    using Suite = testsupport::BuiltMapSuite<Fixture>;

    void SetUp() override { ASSERT_EQ(GetSingleton4DataManager()->Initialize(), 0); }
    void TearDown() override { DM_Destroy(); }

    static GeoLineKey LinkOf(const std::string& strLink)
    {
        const testsupport::DirectedLink directed = Suite::s_builder->DirectedLinkOf(strLink);
        return GeoLineKey(directed.key.m_iTileId, directed.key.m_usIndex, 0);
    }
    static CMPoint PointAlong(const std::string& strLink, double dOffset)
    {
        const testsupport::LonLat point = Suite::s_builder->PointAlong(strLink, dOffset);
        return CMPoint(point.dLon, point.dLat);
    }
    // The named links in their named directions.
    static std::vector<RC_LINK_KEY> KeysOf(const std::vector<std::string>& links)
    {
        std::vector<RC_LINK_KEY> keys;
        for (const std::string& strLink : links)
            keys.emplace_back(LinkOf(strLink), Suite::s_builder->DirectedLinkOf(strLink).bPositive);
        return keys;
    }
    static std::vector<RC_LINK_KEY> Keys(const RCResult& leg)
    {
        std::vector<RC_LINK_KEY> keys;
        for (const RCResultLink* pLink : leg.m_vecLink)
            keys.push_back(pLink->m_stKey);
        return keys;
    }
};
