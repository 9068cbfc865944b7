/*
 * Starts the headless engine runner as a child process and judges it by its printed lines, its
 * exit status and the files it leaves. Most tests lay out a temporary program directory with
 * MakeRoot, with or without the demo map, and hand a command line to RunRunner, which turns the
 * output lines it recognises into Round and PlannedRoute records. The tests share no state. The
 * exit code starts at -1 because RunRunner leaves it untouched when the pipe cannot be opened.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Common/CMGeoCalc.h"
#include "Common/CMPoint.h"
#include "tests/support/TempDir.h"
#include "tests/tools/HeadlessRun.h"
#include "tools/ndsgen/RoadNetwork.h"
#include "tools/ndsgen/RoadScenarios.h"

using testsupport::TempDir;

using headlessrun::MakeRoot;
using headlessrun::NodeAt;
using headlessrun::PlannedRoute;
using headlessrun::Round;
using headlessrun::RunRunner;

TEST(HeadlessRunnerTest, PositionFileOnTheDemoTownIsMatchedInEveryRound)
{
    TempDir dir;
    MakeRoot(dir, true);
    // 3 s at 10 Hz along the first town street, 1.5 m apart, and one bad line.
    const ndsgen::RoadNetwork network = ndsgen::DemoRoadNetwork();
    const CMPoint a = NodeAt(network, "T00");
    const CMPoint b = NodeAt(network, "T10");
    const double dHeading = ToNDSAngle(CalcAngle(a, b));
    std::ostringstream text;
    // The stream's default of six significant digits would write a longitude such as 116.312345 as
    // 116.312, a step of some 85 m here, far coarser than the 1.5 m between positions.
    text.precision(10);
    text << "# lon lat heading speed\nnot a position\n";
    for (int i = 0; i < 30; ++i)
    {
        // The fraction of the link covered so far: the drive begins 10 m past T00 and ends at 10 +
        // 1.5 * 29 = 53.5 m.
        const double t = (10.0 + 1.5 * i) / a.Distance(b);
        text << a.getX() + (b.getX() - a.getX()) * t << ' ' << a.getY() + (b.getY() - a.getY()) * t << ' '
             << dHeading << " 15\n";
    }
    const std::string strFile = dir.WriteFile("drive.txt", text.str());

    int iExit = -1;
    const std::vector<Round> vecRounds =
        RunRunner("--root " + dir.Path() + " --positions " + strFile + " --seconds 3 --rounds 2", iExit);
    EXPECT_EQ(iExit, 0);
    ASSERT_EQ(vecRounds.size(), 2u);
    for (const Round& round : vecRounds)
    {
        // The comment line and the malformed line are not counted, and the second round gets the
        // whole file again.
        EXPECT_EQ(round.nPositions, 30u);
        EXPECT_GT(round.nValid, 0u);
        EXPECT_LE(round.nValid, round.nMatched);
        EXPECT_LT(round.llStopMS, 2000);
    }
}

TEST(HeadlessRunnerTest, EmptyMapDirectoryStartsRunsAndStops)
{
    TempDir dir;
    MakeRoot(dir, false);
    int iExit = -1;
    const std::vector<Round> vecRounds =
        RunRunner("--root " + dir.Path() + " --drive 116.3,39.9,90,10 --seconds 1", iExit);
    EXPECT_EQ(iExit, 0);
    ASSERT_EQ(vecRounds.size(), 1u);
    // One second gives ten positions, so they are still fed without a map; they just cannot become
    // valid.
    EXPECT_EQ(vecRounds[0].nPositions, 10u);
    EXPECT_EQ(vecRounds[0].nValid, 0u);
    EXPECT_LT(vecRounds[0].llStopMS, 2000);
}

TEST(HeadlessRunnerTest, ARouteIsPlannedAfterStartUpInEveryRound)
{
    TempDir dir;
    MakeRoot(dir, true);
    // Across the demo town: from the middle of T00-T10 by the middle of
    // T01-T11 to the middle of T11-T21.
    const ndsgen::RoadNetwork network = ndsgen::DemoRoadNetwork();
    auto middle = [&](const char* pszFrom, const char* pszTo) {
        const CMPoint a = NodeAt(network, pszFrom);
        const CMPoint b = NodeAt(network, pszTo);
        char szPlace[64];
        std::snprintf(szPlace, sizeof szPlace, "%.9f,%.9f", (a.getX() + b.getX()) / 2, (a.getY() + b.getY()) / 2);
        return std::string(szPlace);
    };
    const std::string strRoute = middle("T00", "T10") + ";" + middle("T01", "T11") + ";" + middle("T11", "T21");
    int iExit = -1;
    std::vector<PlannedRoute> vecRoutes;
    // The route needs its single quotes, since the shell would end the command at the first
    // semicolon.
    const std::vector<Round> vecRounds =
        RunRunner("--root " + dir.Path() + " --route '" + strRoute + "' --seconds 0.5 --rounds 2", iExit, &vecRoutes);
    EXPECT_EQ(iExit, 0);
    EXPECT_EQ(vecRounds.size(), 2u);
    ASSERT_EQ(vecRoutes.size(), 2u);
    for (const PlannedRoute& route : vecRoutes)
    {
        EXPECT_EQ(route.iStatus, 1);
        // Three places make two legs, one between each pair of neighbours.
        EXPECT_EQ(route.nLegs, 2u);
        EXPECT_EQ(route.nPlaces, 3u);
        EXPECT_GT(route.dLength, 0.0);
    }
    // Both rounds plan the same route.
    EXPECT_EQ(vecRoutes[0].dLength, vecRoutes[1].dLength);
}

TEST(HeadlessRunnerTest, BadArgumentsAreRefused)
{
    const char* const apszArgs[] = {"", "--root", "--root /tmp --seconds x", "--root /tmp --rounds 0",
                                    "--root /tmp --drive 1,2", "--root /tmp --positions /nonexistent/file",
                                    "--root /tmp --route 116.3,39.9", "--root /tmp --route '116.3,39.9;116.4'",
                                    "--root /tmp --route '116.3,39.9;1,2'", "--root /tmp --route '116.3,39.9x;116.4,39.9'",
                                    "--root /nonexistent/directory --seconds 0"};
    for (const char* pszArgs : apszArgs)
    {
        int iExit = -1;
        // A refusal must show twice: no round line was printed, so no round was completed, and the
        // exit status is not 0.
        EXPECT_TRUE(RunRunner(pszArgs, iExit).empty()) << pszArgs;
        EXPECT_NE(iExit, 0) << pszArgs;
    }
}

// Like the program, the runner works in its root, given relative to where it
// is started: what it writes by relative names (the log) lands there.
TEST(HeadlessRunnerTest, RelativeRootIsTheWorkingDirectory)
{
    TempDir dir;
    MakeRoot(dir, false);
    TempDir elsewhere;
    const std::string strRelative = std::filesystem::relative(dir.Path(), elsewhere.Path()).string();
    // A leading dot shows that the path climbs out of the other directory, so it resolves only
    // from there.
    ASSERT_EQ('.', strRelative[0]) << strRelative;
    int iExit = -1;
    const std::vector<Round> vecRounds = RunRunner(
        "--root " + strRelative + " --drive 116.3,39.9,90,10 --seconds 0.2", iExit, nullptr, elsewhere.Path());
    EXPECT_EQ(iExit, 0);
    EXPECT_EQ(vecRounds.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "log/stub.log"));
    // The directory the runner was started in must stay empty, or something was written before the
    // change to the root.
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.Path()));
}
