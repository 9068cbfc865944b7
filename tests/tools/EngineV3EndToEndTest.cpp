// The engine with the ADASIS v3 horizon, end to end through the headless
// runner in a child process: the demo town, a planned lane-level route and
// positions along it. A Python receiver (SUB on 127.0.0.1:7755, PUB on
// 127.0.0.1:7766, classes generated from our schema) decodes every envelope
// and asks once for a retransmission, which reaches the provider through the
// engine's receive task. After the stop no thread of the engine remains.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Common/CMPoint.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/HeadlessRun.h"
#include "tools/ndsgen/RoadNetwork.h"
#include "tools/ndsgen/RoadScenarios.h"

using testsupport::TempDir;

namespace
{
// One envelope as the receiver wrote it: counter, type, then the numbers
// that the type carries (see v3_peer.py).
struct Envelope
{
    unsigned long ulCounter = 0;
    int iType = -1;
    std::vector<long long> values;
};

std::vector<Envelope> ReadEnvelopes(const std::string& strPath)
{
    std::vector<Envelope> envelopes;
    std::ifstream in(strPath);
    for (std::string line; std::getline(in, line);)
    {
        std::istringstream words(line);
        Envelope envelope;
        words >> envelope.ulCounter >> envelope.iType;
        for (long long llValue; words >> llValue;)
            envelope.values.push_back(llValue);
        envelopes.push_back(envelope);
    }
    return envelopes;
}

bool WaitForFile(const std::string& strPath, int iSeconds)
{
    for (int i = 0; i < iSeconds * 20 && !std::ifstream(strPath).good(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return std::ifstream(strPath).good();
}
}  // namespace

TEST(EngineV3EndToEndTest, TheReceiverDecodesThePathItsCyclesAndTheAnswerToItsRetransmissionRequest)
{
    TAVRIN_SKIP_WHILE_PORT_TAKEN(7755);  // the receiver listens to the engine there
    TempDir dir;
    headlessrun::MakeRoot(dir, true);
    dir.WriteFile("config/hpconfig.ini", "AdasisVersion = 3\n");
    // Along the town's first street, T00 to T30, from the middle of its first
    // link to the middle of its last one, arriving after 18 s.
    const ndsgen::RoadNetwork network = ndsgen::DemoRoadNetwork();
    const std::vector<CMPoint> nodes = {headlessrun::NodeAt(network, "T00"), headlessrun::NodeAt(network, "T10"),
                                        headlessrun::NodeAt(network, "T20"), headlessrun::NodeAt(network, "T30")};
    auto middle = [](const CMPoint& a, const CMPoint& b) {
        return CMPoint((a.getX() + b.getX()) / 2, (a.getY() + b.getY()) / 2);
    };
    const std::vector<CMPoint> path = {middle(nodes[0], nodes[1]), nodes[1], nodes[2], middle(nodes[2], nodes[3])};
    const double dLength = headlessrun::PathLength(path);
    ASSERT_GT(dLength, 100.0);
    const std::string strDrive = dir.WriteFile("drive.txt", headlessrun::PositionsAlong(path, dLength / 18.0, 200));

    const std::string strOut = dir.Path() + "/peer.txt";
    const std::string strReady = dir.Path() + "/ready";
    const std::string strPeer = std::string("/usr/bin/python3 '") + TAVRIN_HP_TEST_DIR + "/v3_peer.py' '" +
                                HP_V3_PYTHON_DIR + "' '" + strOut + "' '" + strReady + "' 90 keep &";
    ASSERT_EQ(std::system(strPeer.c_str()), 0);
    ASSERT_TRUE(WaitForFile(strReady, 5)) << "the Python receiver did not start";

    int iExit = -1;
    std::vector<headlessrun::PlannedRoute> vecRoutes;
    const std::vector<headlessrun::Round> vecRounds = headlessrun::RunRunner(
        "--root " + dir.Path() + " --positions " + strDrive + " --route '" + headlessrun::PlaceText(path.front()) +
            ";" + headlessrun::PlaceText(path.back()) + "' --seconds 20",
        iExit, &vecRoutes);
    ASSERT_TRUE(WaitForFile(strReady + ".done", 30)) << "the Python receiver did not stop";
    EXPECT_EQ(iExit, 0);
    ASSERT_EQ(vecRoutes.size(), 1u);
    EXPECT_EQ(vecRoutes[0].iStatus, 1);
    ASSERT_EQ(vecRounds.size(), 1u);
    EXPECT_GT(vecRounds[0].nValid, 150u);
    // The receive task, the provider's publisher and subscriber and their
    // ZeroMQ threads are gone with the engine.
    EXPECT_EQ(vecRounds[0].nThreads, vecRounds[0].nThreadsBefore);
    EXPECT_LT(vecRounds[0].llStopMS, 2000);

    const std::vector<Envelope> envelopes = ReadEnvelopes(strOut);
    ASSERT_GE(envelopes.size(), 6u);
    // The new path: path control 8 without parent, the route places (start
    // and destination, the route's lane-level length in centimetres) and the
    // simulation's route points (none without a simulation).
    EXPECT_EQ(envelopes[0].iType, 4);
    EXPECT_EQ(envelopes[0].values, (std::vector<long long>{8, 8, 8, 0x7FFFFFFF}));
    EXPECT_EQ(envelopes[1].iType, 2);
    ASSERT_EQ(envelopes[1].values.size(), 3u);
    EXPECT_EQ(envelopes[1].values[0], 119);
    EXPECT_NEAR(envelopes[1].values[1] / 100.0, vecRoutes[0].dLength, 0.05 * vecRoutes[0].dLength);
    EXPECT_EQ(envelopes[1].values[2], 2);
    EXPECT_EQ(envelopes[2].iType, 2);
    EXPECT_EQ(envelopes[2].values, (std::vector<long long>{121, 0}));

    // The cycles of path 8 up to the second path control: each position is
    // followed by the vehicle position under the same counter; the counter
    // grows by one from cycle to cycle; the vehicle's offset does not go
    // back; each lane group's profile goes out once, in ascending order.
    size_t nSecondPath = 0;
    size_t nPositions = 0;
    long long llLastOffset = -1;
    long long llLastInstance = -1;
    unsigned long ulLastCounter = 0;
    for (size_t i = 3; i < envelopes.size() && nSecondPath == 0; ++i)
    {
        const Envelope& e = envelopes[i];
        switch (e.iType)
        {
        case 0:
            ASSERT_EQ(e.values.size(), 3u);
            EXPECT_EQ(e.values[0], 8);
            EXPECT_GE(e.values[1], llLastOffset) << "envelope " << i;
            EXPECT_GE(e.values[2], 1);
            llLastOffset = e.values[1];
            if (ulLastCounter != 0)
            {
                EXPECT_EQ(e.ulCounter, ulLastCounter + 1) << "envelope " << i;
            }
            ulLastCounter = e.ulCounter;
            ++nPositions;
            ASSERT_LT(i + 1, envelopes.size());
            EXPECT_EQ(envelopes[i + 1].iType, 2);
            EXPECT_EQ(envelopes[i + 1].values, std::vector<long long>{49});
            EXPECT_EQ(envelopes[i + 1].ulCounter, e.ulCounter);
            break;
        case 1:
            ASSERT_EQ(e.values.size(), 1u);
            EXPECT_GT(e.values[0], llLastInstance) << "envelope " << i;
            llLastInstance = e.values[0];
            EXPECT_EQ(e.ulCounter, ulLastCounter);
            break;
        case 3:
            EXPECT_FALSE(e.values.empty());
            EXPECT_EQ(e.ulCounter, ulLastCounter);
            break;
        case 4:
            nSecondPath = i;
            break;
        default:
            break;
        }
    }
    EXPECT_GE(nPositions, 1u);
    EXPECT_GE(llLastInstance, 0) << "no profile for path 8";

    // The receiver asked for a retransmission after the first position: the
    // engine answered with a whole new path 9, and its cycles send the
    // window's profiles again. (At the destination the route service may
    // publish the route once more, which makes a further path.)
    ASSERT_NE(nSecondPath, 0u) << "no second path control";
    EXPECT_EQ(envelopes[nSecondPath].values, (std::vector<long long>{9, 9, 9, 0x7FFFFFFF}));
    ASSERT_LT(nSecondPath + 2, envelopes.size());
    EXPECT_EQ(envelopes[nSecondPath + 1].values, envelopes[1].values);
    EXPECT_EQ(envelopes[nSecondPath + 2].values.at(0), 121);
    std::map<int, size_t> afterwards;
    for (size_t i = nSecondPath + 3; i < envelopes.size() && envelopes[i].iType != 4; ++i)
    {
        ++afterwards[envelopes[i].iType];
        if (envelopes[i].iType == 0)
        {
            EXPECT_EQ(envelopes[i].values.at(0), 9);
        }
    }
    EXPECT_GT(afterwards[0], 10u);
    EXPECT_GT(afterwards[1], 0u) << "the window's profiles were not sent again";
}
