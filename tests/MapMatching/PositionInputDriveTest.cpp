// End to end: a drive along the demo map's eastbound motorway sent as
// vehicle-signal frames over a socket-pair CAN bus reaches the matcher
// through the receiver and the validator and is matched to the motorway's
// links in order.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Common/CMGeoCalc.h"
#include "Common/CMSingleton.h"
#include "Common/CMThreadPool.h"
#include "Common/communication/CanProcess/CommonCan.h"
#include "MapEngine/DMInterface.h"
#include "MapMatching/MMInterface.h"
#include "tests/MapMatching/CanTestFrames.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MatchedLinkRecorder.h"
#include "tests/support/NdsTestMap.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/RoadMapBuilder.h"
#include "tests/support/SocketPairCanBus.h"
#include "tools/ndsgen/RoadScenarios.h"

namespace {

class PositionInputDriveTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_map = new testsupport::NdsTestMap("demo");
        s_map->Dir().WriteFile("config/mmconfig.ini", "MapSceneViewportWidth = 3000\nMapSceneViewportHeight = 2000\n");
    }
    static void TearDownTestSuite()
    {
        delete s_map;
        s_map = nullptr;
    }

    static inline testsupport::NdsTestMap* s_map = nullptr;
};

TEST_F(PositionInputDriveTest, MotorwayDriveOverTheCanBusIsMatchedLinkByLink)
{
    const ndsgen::RoadNetwork network = ndsgen::DemoRoadNetwork();
    const ndsgen::RoadNetworkIds ids = testsupport::PlacedIds(network);
    std::map<std::string, CMPoint> nodes;
    for (const ndsgen::RoadNode& node : network.vecNodes)
        nodes[node.strName] = CMPoint(node.dLon, node.dLat);
    // A matched key names its link by tile and index (the ordinal counts the
    // pieces of a link that crosses tiles).
    auto name = [&](const GeoLineKey& key) -> std::string {
        for (const auto& [strName, id] : ids.mapLinks)
        {
            if (id.iTileId == key.m_iTileId && id.usIndex == key.m_usIndex)
                return strName;
        }
        return "?";
    };
    // The carriageway runs due east along one latitude, its links equally
    // long: 60 s at 40 m/s from 85 % along E0E1 reaches into E2E3.
    const CMPoint e0 = nodes.at("E0");
    const CMPoint e1 = nodes.at("E1");
    ASSERT_DOUBLE_EQ(e0.getY(), e1.getY());
    const double dLinkMetres = CalcSphericalDistance(e0, e1);
    const double dDegPerMetre = (e1.getX() - e0.getX()) / dLinkMetres;
    const double dStartMetres = 0.85 * dLinkMetres;
    const uint16_t usSpeedRaw = 4000;  // 40 m/s
    const int nSamples = 600;          // 60 s at 10 Hz
    ASSERT_GT(dStartMetres + 40.0 * nSamples / 10, 2 * dLinkMetres + 100);
    ASSERT_LT(dStartMetres + 40.0 * nSamples / 10, 3 * dLinkMetres - 100);

    testsupport::LogCapture quietLog;
    ASSERT_EQ(DM_Initialize(), 0);
    testsupport::SocketPairCanBus bus;
    ASSERT_TRUE(bus.IsOpen());
    ASSERT_TRUE(mmtest::SetReceiveTimeout(bus.NodeFd(), std::chrono::milliseconds(1000)));
    GetSingleton4CommonCan()->zevra_AttachCAN(bus.ReleaseNodeFd());

    testsupport::MatchedLinkRecorder recorder;
    {
        testsupport::OutputCapture quiet;
        ASSERT_EQ(MM_Initialize(), 0);
        MM_SubscribeMMResult(&recorder);

        auto next = std::chrono::steady_clock::now();
        for (int i = 0; i < nSamples; ++i)
        {
            const double dMetres = dStartMetres + 40.0 * i / 10;
            const mmtest::CanSample sample{e0.getX() + dMetres * dDegPerMetre, e0.getY(), usSpeedRaw, 9000, 4};
            std::vector<can_frame> frames = mmtest::PositionFrames(sample);
            frames.insert(frames.begin() + 2, mmtest::FrameById(0x320, sample));
            frames.push_back(mmtest::FrameById(0x325, sample));
            for (const can_frame& frame : frames)
                ASSERT_EQ(bus.WriteFrame(frame), CAN_BUS_FRAME_BYTES);
            next += std::chrono::milliseconds(100);
            std::this_thread::sleep_until(next);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        MM_Destroy();
        CMSingleton<CMThreadPool>::DestroySingletonInstance();
    }
    GetSingleton4CommonCan()->zevra_CANClose();
    DM_Destroy();

    const std::vector<GeoLineKey> keys = recorder.Keys();
    // About one result per 100 ms matcher cycle.
    EXPECT_GT(keys.size(), static_cast<size_t>(nSamples * 8 / 10));
    EXPECT_EQ(recorder.Invalid(), 0);
    std::vector<std::string> sequence;
    for (const GeoLineKey& k : keys)
    {
        if (sequence.empty() || sequence.back() != name(k))
            sequence.push_back(name(k));
    }
    EXPECT_EQ(sequence, (std::vector<std::string>{"E0E1", "E1E2", "E2E3"}));
}

}  // namespace
