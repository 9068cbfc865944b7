// The whole engine as the program runs it, through the headless runner in a
// child process: start on the demo town, plan a route, a minute of positions
// along it, stop; the ADASIS v2 frames the horizon provider logged for the
// route are read back by canmatrix with our DBC file. And start/stop rounds
// in one process: no thread left behind, no growing memory. The runner is
// built like the tests, so under the sanitizers a leak or a memory error
// fails its exit status.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Common/CMGeoCalc.h"
#include "Common/CMPoint.h"
#include "tests/HorizonProvider/Av2DecodeOutput.h"
#include "tests/HorizonProvider/Av2FrameLogs.h"
#include "tests/support/TempDir.h"
#include "tests/support/SqliteFixture.h"
#include "tests/tools/HeadlessRun.h"
#include "tools/ndsgen/RoadNetwork.h"
#include "tools/ndsgen/RoadScenarios.h"

using testsupport::TempDir;

namespace
{
// A program directory for the ADASIS v2 horizon, with the DBC file the
// provider reads beside the program.
void MakeV2Root(const TempDir& dir)
{
    headlessrun::MakeRoot(dir, true);
    dir.WriteFile("config/hpconfig.ini", "AdasisVersion = 2\n");
    std::filesystem::copy_file(std::string(TAVRIN_BIN_DIR) + "/" + TAVRIN_DBC_NAME, dir / TAVRIN_DBC_NAME);
}

}  // namespace

TEST(EngineEndToEndTest, AMinuteAlongAPlannedRouteGivesDecodableFramesAndAQuickStop)
{
    TempDir dir;
    MakeV2Root(dir);
    // Along the town's first street, T00 to T30, from the middle of its first
    // link to the middle of its last one, at a speed that arrives in 55 s.
    const ndsgen::RoadNetwork network = ndsgen::DemoRoadNetwork();
    const std::vector<CMPoint> nodes = {headlessrun::NodeAt(network, "T00"), headlessrun::NodeAt(network, "T10"),
                                        headlessrun::NodeAt(network, "T20"), headlessrun::NodeAt(network, "T30")};
    auto middle = [](const CMPoint& a, const CMPoint& b) {
        return CMPoint((a.getX() + b.getX()) / 2, (a.getY() + b.getY()) / 2);
    };
    std::vector<CMPoint> path = {middle(nodes[0], nodes[1]), nodes[1], nodes[2], middle(nodes[2], nodes[3])};
    const double dLength = headlessrun::PathLength(path);
    ASSERT_GT(dLength, 100.0);
    const std::string strDrive = dir.WriteFile("drive.txt", headlessrun::PositionsAlong(path, dLength / 55.0, 600));

    int iExit = -1;
    std::vector<headlessrun::PlannedRoute> vecRoutes;
    const std::vector<headlessrun::Round> vecRounds =
        headlessrun::RunRunner("--root " + dir.Path() + " --positions " + strDrive + " --route '" +
                                   headlessrun::PlaceText(path.front()) + ";" + headlessrun::PlaceText(path.back()) + "' --seconds 60",
                               iExit, &vecRoutes);
    EXPECT_EQ(iExit, 0);
    ASSERT_EQ(vecRoutes.size(), 1u);
    EXPECT_EQ(vecRoutes[0].iStatus, 1);
    EXPECT_NEAR(vecRoutes[0].dLength, dLength, 5.0);
    ASSERT_EQ(vecRounds.size(), 1u);
    EXPECT_EQ(vecRounds[0].nPositions, 600u);
    EXPECT_GT(vecRounds[0].nValid, 500u);
    EXPECT_LT(vecRounds[0].llStopMS, 2000);

    // The route's frame logs, every line with the identifier of its kind.
    const std::vector<std::string> folders = av2logs::SubFolders(dir / "log");
    ASSERT_FALSE(folders.empty());
    av2logs::FrameLogs logs;
    for (const std::string& strFolder : folders)
        ASSERT_TRUE(av2logs::ReadFrameLogs(strFolder, logs)) << logs.strError;
    const size_t nFrames = logs.nFrames;
    std::map<std::string, size_t>& perLog = logs.perLog;
    for (const char* szLog : {"segment", "profilelong", "position"})
        EXPECT_GT(perLog[szLog], 0u) << szLog;
    EXPECT_GT(perLog["position"], 400u);

    TempDir work;
    const std::string strFrames = work.WriteFile("frames.txt", logs.lines.str());
    const std::string strOut = testsupport::ReadCommandOutput(
        std::string("/usr/bin/python3 ") + TAVRIN_HP_TEST_DIR + "/av2_canmatrix_decode.py '" +
        (dir / TAVRIN_DBC_NAME) + "' '" + strFrames + "' 2>&1");
    const Av2DecodeOutput decoded = ParseAv2DecodeOutput(strOut);
    ASSERT_EQ(decoded.lEnd, static_cast<long>(nFrames)) << strOut.substr(0, 2000);
    std::map<size_t, std::string> names;
    for (const std::vector<std::string>& parts : decoded.vecRows)
    {
        if (parts.size() >= 3 && parts[1] == "@")
            names[std::strtoul(parts[0].c_str(), nullptr, 10)] = parts[2];
    }
    ASSERT_EQ(names.size(), nFrames);
    for (const auto& entry : names)
        ASSERT_EQ(entry.second.rfind("ADAS_", 0), 0u) << "frame " << entry.first << ": " << entry.second;
    for (const size_t nIndex : logs.positionIndexes)
        EXPECT_EQ(names[nIndex], "ADAS_Position");
}

TEST(EngineEndToEndTest, TwentyStartStopRoundsLeaveNoThreadAndNoGrowingMemory)
{
    TempDir dir;
    MakeV2Root(dir);
    const ndsgen::RoadNetwork network = ndsgen::DemoRoadNetwork();
    const CMPoint a = headlessrun::NodeAt(network, "T00");
    const CMPoint b = headlessrun::NodeAt(network, "T10");
    char szDrive[128];
    std::snprintf(szDrive, sizeof szDrive, "%.9f,%.9f,%.3f,10", a.getX(), a.getY(), ToNDSAngle(CalcAngle(a, b)));
    // Under AddressSanitizer freed memory waits in a quarantine that would
    // read as growth: the runner goes without it.
    const char* pszAsan = std::getenv("ASAN_OPTIONS");
    const std::string strAsan = pszAsan != nullptr ? pszAsan : "";
    setenv("ASAN_OPTIONS", (strAsan + ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0").c_str(), 1);
    int iExit = -1;
    const std::vector<headlessrun::Round> vecRounds = headlessrun::RunRunner(
        "--root " + dir.Path() + " --drive " + szDrive + " --route '" + headlessrun::PlaceText(a) + ";" + headlessrun::PlaceText(b) +
            "' --seconds 0.5 --rounds 20",
        iExit);
    if (pszAsan != nullptr)
        setenv("ASAN_OPTIONS", strAsan.c_str(), 1);
    else
        unsetenv("ASAN_OPTIONS");
    EXPECT_EQ(iExit, 0);
    ASSERT_EQ(vecRounds.size(), 20u);
    for (size_t i = 0; i < vecRounds.size(); ++i)
        EXPECT_EQ(vecRounds[i].nThreads, vecRounds[i].nThreadsBefore) << "round " << i + 1;
    // The allocator settles in the first rounds; after that a round that
    // keeps anything shows in twenty.
    EXPECT_LT(vecRounds[19].lRssKB - vecRounds[4].lRssKB, 8 * 1024)
        << "round 5: " << vecRounds[4].lRssKB << " kB, round 20: " << vecRounds[19].lRssKB << " kB";
}
