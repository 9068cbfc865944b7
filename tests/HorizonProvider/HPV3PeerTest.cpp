// The ADASIS v3 provider against a Python receiver on the fixed loopback
// ports 7755 and 7766: a new path, the cycles, and a retransmission request.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Common/CMSingleton.h"
#include "Common/CMThreadPool.h"
#include "Common/SimDataPointStore.h"
#include "HorizonProvider/HProvider_V3.h"
#include "HorizonProvider/ProtobufCommunication.h"
#include "tests/HorizonProvider/HPLaneRouteSuite.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestSupport.h"

namespace {

class HPV3PeerTest : public hptest::LaneRouteSuite<HPV3PeerTest>
{
protected:
    static std::vector<std::string> Lines(const std::string& strPath)
    {
        std::ifstream in(strPath);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // The line without its leading counter.
    static std::string Body(const std::string& line) { return line.substr(line.find(' ') + 1); }
    static unsigned Counter(const std::string& line) { return static_cast<unsigned>(std::stoul(line)); }
};

TEST_F(HPV3PeerTest, NewPathCyclesAndRetransmissionAsTheReceiverSeesThem)
{
    TAVRIN_SKIP_WHILE_PORT_TAKEN(7755);  // the receiver listens to the engine there
    testsupport::TempDir dir;
    const std::string strOut = dir.Path() + "/peer.txt";
    const std::string strReady = dir.Path() + "/ready";
    const std::string strCommand = std::string("/usr/bin/python3 '") + TAVRIN_TEST_SOURCE_DIR + "/v3_peer.py' '" +
                                   HP_V3_PYTHON_DIR + "' '" + strOut + "' '" + strReady + "' 12 &";
    ASSERT_EQ(std::system(strCommand.c_str()), 0);
    for (int i = 0; i < 100 && !std::ifstream(strReady).good(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(std::ifstream(strReady).good()) << "the Python receiver did not start";

    auto pRoute = LaneRoute();
    const std::vector<ME_LANE_LINK_KEY> lanes = LanesOf("AB");
    ASSERT_FALSE(lanes.empty());
    _MM_MAP_MATCHING_RESULT mm;
    const testsupport::LonLat p = s_builder->PointAlong("AB", 60.0);
    mm.m_stPoint = CMPoint(p.dLon, p.dLat);
    mm.m_stLinkKey = Key("AB");
    mm.m_stLaneSectionKey = lanes.front().m_stSectionKey;
    mm.m_stLaneLinkKey = lanes.front();
    mm.m_bValid = true;

    // The drive simulation's route points, published before the path.
    g_SimDataPoints.Append({CMPoint(p.dLon, p.dLat), Point("B"), Point("C")});
    ASSERT_TRUE(g_SimDataPoints.RaiseFlag());

    {
        testsupport::OutputCapture quiet;
        HProvider_V3 provider;  // binds 7755, waits for the receiver
        ProtobufCommunication* pTask = GetSingletonProtobufCommunication();
        pTask->SetReceiver([&provider](const adasis_v3::v3_MessageOnBus& envelope) {
            provider.SetRetransmissionMsg(envelope);
        });
        ASSERT_EQ(pTask->Initialize(), 0);
        provider.Step(*pRoute, true, mm);
        EXPECT_EQ(provider.GetPathID(), 8u);
        for (int i = 0; i < 80 && provider.GetPathID() == 8; ++i)
        {
            provider.Step(*pRoute, false, mm);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_EQ(provider.GetPathID(), 9u);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        CMSingleton<CMThreadPool>::DestroySingletonInstance();
        DeleteSingleton4HPRouteV3();
    }
    for (int i = 0; i < 100 && Lines(strOut).size() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));

    const std::vector<std::string> lines = Lines(strOut);
    ASSERT_GE(lines.size(), 6u);
    // MakePath: path control 8 without parent, route places, the
    // simulation's route points (taken: the store's flag is down).
    EXPECT_EQ(Body(lines[0]), "4 8 8 8 2147483647");
    EXPECT_EQ(Body(lines[1]), "2 119 34000 2");
    EXPECT_EQ(Body(lines[2]), "2 121 3");
    EXPECT_FALSE(HaveRouteResultPoints());
    // A step: position on path 8, vehicle position, then the window's
    // profiles, all under one counter.
    EXPECT_EQ(Body(lines[3]).rfind("0 8 ", 0), 0u) << lines[3];
    EXPECT_EQ(Body(lines[4]), "2 49");
    EXPECT_EQ(Counter(lines[3]), 1u);
    EXPECT_EQ(Counter(lines[4]), 1u);
    bool bNewPath = false;
    for (const std::string& line : lines)
        bNewPath = bNewPath || Body(line) == "4 9 9 9 2147483647";
    EXPECT_TRUE(bNewPath) << "no path control of path 9";
    pRoute->clear();
    g_SimDataPoints.Clear();
}

}  // namespace
