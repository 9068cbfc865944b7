// A minute's drive through the demo town along a 10 km route: positions at
// 10 Hz matched by the real matcher, the ADASIS v2 horizon built in every
// pass, and everything that reaches the CAN socket pair or the horizon logs
// read back by canmatrix with our DBC file.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Common/CMSingleton.h"
#include "Common/CMThreadPool.h"
#include "Common/communication/CanProcess/CommonCan.h"
#include "Common/log/CMLog.h"
#include "HorizonProvider/HPHorizonProvider.h"
#include "HorizonProvider/ProcMessage.h"
#include "MapMatching/MMInterface.h"
#include "bench/DemoDrive.h"
#include "tests/HorizonProvider/Av2DecodeOutput.h"
#include "tests/HorizonProvider/Av2FrameLogs.h"
#include "tests/HorizonProvider/HPTestRecords.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/SqliteFixture.h"
#include "tests/support/SocketPairCanBus.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestSupport.h"

namespace {

const size_t kPasses = 600;  // 60 s at 10 Hz
using av2logs::HexOf;
using av2logs::kLogs;

TEST(HPV2DemoDriveTest, AMinuteAlongAPlannedRouteDecodesAndKeepsTheHorizonAhead)
{
    benchdemo::DemoWorld& world = benchdemo::World();
    const std::string strDbc = testsupport::ReadFileText(std::string(TAVRIN_BIN_DIR) + "/" + HP_DBC_FILE_NAME);
    {
        std::FILE* pFile = std::fopen((world.Dir() + "/" + HP_DBC_FILE_NAME).c_str(), "w");
        ASSERT_NE(pFile, nullptr);
        std::fwrite(strDbc.data(), 1, strDbc.size(), pFile);
        std::fclose(pFile);
        pFile = std::fopen((world.Dir() + "/config/hpconfig.ini").c_str(), "w");
        ASSERT_NE(pFile, nullptr);
        std::fputs("AdasisVersion = 2\n", pFile);
        std::fclose(pFile);
    }
    const benchdemo::Drive& drive = world.GetDrive();
    ASSERT_GE(drive.positions.size(), kPasses);

    // The route with its places: from the first position to the end of its
    // last link.
    hptest::RoutePtr pRoute(drive.route.clone());
    RCResult* pLeg = pRoute->m_vecResult.front();
    pLeg->m_stStart.m_stPoint = drive.positions.front().m_stPoint;
    pLeg->m_stDest.m_stPoint = CMPoint(0, 0);
    pLeg->m_stDest.m_uiType = RC_PLACE_DEST;

    for (const char* szLog : kLogs)
        GetSubLogger(szLog).setLogLevel(log4cplus::INFO_LOG_LEVEL);
    // The matcher first: with no CAN bus yet it starts no CAN receiver,
    // which would wait on the socket pair for ever.
    std::unique_ptr<HPHorizonProvider> pProvider;
    {
        testsupport::OutputCapture quiet;
        ASSERT_EQ(MM_Initialize(), 0);
        pProvider.reset(new HPHorizonProvider());
        ASSERT_EQ(pProvider->Initialize(false), 0);
    }
    testsupport::SocketPairCanBus bus;
    ASSERT_TRUE(bus.IsOpen());
    GetSingleton4CommonCan()->zevra_AttachCAN(bus.ReleaseNodeFd());
    ASSERT_EQ(GetSingleton4CommonCan()->zevra_StartSender(), 0);
    ASSERT_EQ(GetSingleton4ProcMessage()->Start(), 0);

    std::vector<can_frame> frames;
    auto drain = [&](std::chrono::milliseconds quiet) {
        can_frame frame;
        while (bus.ReadFrame(frame, quiet) == 16)
            frames.push_back(frame);
    };
    pProvider->UpdateRouteCalculationResult(pRoute.get());
    double dPrevious = 0;
    size_t nShort = 0;
    for (size_t i = 0; i < kPasses; ++i)
    {
        const _MM_VEHICLE_POSITION& position = drive.positions[i];
        {
            testsupport::OutputCapture quiet;
            const _MM_MAP_MATCHING_RESULT result = MM_MapMatching(position.m_stPoint, position.m_fHeading, 13, false);
            pProvider->UpdateMapMatchingResult(&result);
            pProvider->Run();
        }
        const double dOffset = pProvider->GetCurOffset();
        EXPECT_GE(dOffset, dPrevious) << "pass " << i;
        dPrevious = dOffset;
        ASSERT_FALSE(pProvider->GetLocations().empty());
        if (pProvider->GetLocations().back().m_fOffset - dOffset < 1500.0)
            ++nShort;
        drain(std::chrono::milliseconds(0));
    }
    EXPECT_EQ(nShort, 0u) << "passes with less than 1500 m of horizon ahead";
    EXPECT_GT(dPrevious, 700.0) << "a minute at 15 m/s";
    drain(std::chrono::milliseconds(200));
    {
        testsupport::OutputCapture quiet;
        CMSingleton<CMThreadPool>::DestroySingletonInstance();
        GetSingleton4CommonCan()->zevra_CANClose();
        pProvider.reset();
        MM_Destroy();
    }
    for (const char* szLog : kLogs)
        GetSubLogger(szLog).removeAllAppenders();

    // Frames from the bus, then every line of the four logs with the
    // identifier of its kind.
    std::ostringstream lines;
    size_t nFrames = 0;
    std::vector<int> positionIndexes;
    for (const can_frame& frame : frames)
    {
        if (frame.can_id == 0x3A0u)
            positionIndexes.push_back(static_cast<int>(nFrames));
        lines << frame.can_id << " " << HexOf(frame.data) << "\n";
        ++nFrames;
    }
    const std::vector<std::string> folders = av2logs::SubFolders(world.Dir() + "/log");
    ASSERT_EQ(folders.size(), 1u);
    av2logs::FrameLogs logs;
    ASSERT_TRUE(av2logs::ReadFrameLogs(folders[0], logs)) << logs.strError;
    lines << logs.lines.str();
    nFrames += logs.nFrames;
    std::map<std::string, size_t>& logLines = logs.perLog;
    EXPECT_GT(frames.size(), 600u);
    EXPECT_EQ(positionIndexes.size(), kPasses);
    // The demo map has no lane widths or slopes: PROFILE SHORT may stay away.
    for (const char* szLog : {"segment", "profilelong", "position"})
        EXPECT_GT(logLines[szLog], 0u) << szLog;
    EXPECT_EQ(logLines["position"], kPasses);

    testsupport::TempDir work;
    const std::string strFrames = work.WriteFile("frames.txt", lines.str());
    const std::string strOut = testsupport::ReadCommandOutput(std::string("/usr/bin/python3 ") +
                                                              TAVRIN_TEST_SOURCE_DIR + "/av2_canmatrix_decode.py '" +
                                                              world.Dir() + "/" + HP_DBC_FILE_NAME + "' '" +
                                                              strFrames + "' 2>&1");
    const Av2DecodeOutput decoded = ParseAv2DecodeOutput(strOut);
    const size_t nEnd = decoded.lEnd < 0 ? 0 : static_cast<size_t>(decoded.lEnd);
    Av2FrameFields fields = Av2NamesAndOffsets(decoded);
    std::map<size_t, std::string>& names = fields.names;
    std::map<size_t, long>& offsets = fields.offsets;
    ASSERT_EQ(nEnd, nFrames) << strOut.substr(0, 2000);
    for (size_t i = 0; i < nFrames; ++i)
        ASSERT_TRUE(names.count(i) == 1 && names[i].rfind("ADAS_", 0) == 0) << "frame " << i << ": " << names[i];
    // POSITION offsets on the bus as canmatrix reads them rise.
    long lPrevious = -1;
    for (const int iIndex : positionIndexes)
    {
        ASSERT_EQ(names[iIndex], "ADAS_Position");
        ASSERT_EQ(offsets.count(iIndex), 1u);
        EXPECT_GE(offsets[iIndex], lPrevious) << "frame " << iIndex;
        lPrevious = offsets[iIndex];
    }
}

}  // namespace
