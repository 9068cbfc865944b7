#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/NdsTestMap.h"
#include "tests/support/RoadMapBuilder.h"
#include "tools/ndsgen/MapPlan.h"
#include "tools/ndsgen/RoadNetwork.h"
#include "tools/ndsgen/RuleScenarios.h"

namespace testsupport {

// A road map built once for a whole test suite. The fixture derives from
// BuiltMapSuite<Fixture> and says what the map holds:
//
//     class TriangleMap : public testsupport::BuiltMapSuite<TriangleMap>
//     {
//     public:
//         static void Build(RoadMapBuilder& b) { b.Road("A-B-C-A"); ... }
//     };
//
// Tests read s_builder (names, keys) and s_map (the written database set).
template <class Fixture>
class BuiltMapSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_builder = new RoadMapBuilder();
        Fixture::Build(*s_builder);
        s_map = s_builder->Write(Fixture::MapTweak()).release();
    }
    // A fixture hides this to change the plan before it is written.
    static NdsTestMap::Tweak MapTweak() { return NdsTestMap::Tweak(); }
    static void TearDownTestSuite()
    {
        delete s_map;
        delete s_builder;
        s_map = nullptr;
        s_builder = nullptr;
    }

    static inline RoadMapBuilder* s_builder = nullptr;
    static inline NdsTestMap* s_map = nullptr;
};

// The generated "full" map for a whole test suite, with the ids that the
// rule network's named nodes and links get in it (s_ids->mapNodes,
// s_ids->mapLinks).
class FullRuleMapSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_map = new NdsTestMap("full");
        s_ids = new ndsgen::RoadNetworkIds(PlacedIds(ndsgen::RuleRoadNetwork()));
    }
    static void TearDownTestSuite()
    {
        delete s_ids;
        delete s_map;
        s_ids = nullptr;
        s_map = nullptr;
    }

    static inline NdsTestMap* s_map = nullptr;
    static inline ndsgen::RoadNetworkIds* s_ids = nullptr;
};

}  // namespace testsupport
