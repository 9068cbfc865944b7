/*
 * Drives HPHorizonProvider from its inputs to the CAN bus and the map scene. Publishers hand
 * matching results, routes and most probable paths to Update; a later Run takes what has arrived,
 * moves the scene, builds the output for the configured ADASIS version and records a trace that
 * the tests read. Most of the tests run the passes themselves, while those near the end start the
 * real worker through HP_Initialize. CAN frames are read back from a socket pair, and the last
 * test covers the flat functions over the v3 provider.
 */
#include "HorizonProvider/HPHorizonProvider.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Common/CMPath.h"
#include "Common/CMSingleton.h"
#include "Common/CMThreadPool.h"
#include "Common/communication/CanProcess/CommonCan.h"
#include "Common/log/CMLog.h"
#include "HorizonProvider/ADASISv2Codec.h"
#include "HorizonProvider/ADASISv2FrameLayout.h"
#include "HorizonProvider/HPInterface.h"
#include "HorizonProvider/HProvider_V3.h"
#include "HorizonProvider/ProcMessage.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELink.h"
#include "NDSReader/NDSCurvature.h"
#include "NDSReader/NDSSlope.h"
#include "tests/HorizonProvider/HPTestRecords.h"
#include "tests/support/LogCapture.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/SocketPairCanBus.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestSupport.h"

namespace {

using hptest::MatchAt;
using hptest::OneLegRoute;
using hptest::Publisher;
using hptest::SceneHolds;
using testsupport::ReadFileText;

std::string ShippedDbc()
{
    return ReadFileText(std::string(TAVRIN_BIN_DIR) + "/" + HP_DBC_FILE_NAME);
}

// Changes the first occurrence and returns the text as it was when there is none, so a test that
// relies on the change has to know that the searched text is present.
std::string Replaced(std::string strText, const std::string& strFrom, const std::string& strTo)
{
    const size_t nAt = strText.find(strFrom);
    if (nAt != std::string::npos)
        strText.replace(nAt, strFrom.size(), strTo);
    return strText;
}

// An executable directory with the shipped DBC file and a settings file, the
// process's CAN sender on a socket pair. The pool is closed after every
// test, before anything it runs on goes.
class HPHorizonProviderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The files and the executable path have to be in place before a provider is initialised,
        // because it looks for its settings and its DBC file there.
        m_dir.WriteFile(HP_DBC_FILE_NAME, ShippedDbc());
        WriteSettings("AdasisVersion = 2\n");
        SetExePath(m_dir.Path().c_str());
        ASSERT_TRUE(m_bus.IsOpen());
        // The sender takes over one end of the socket pair, and the tests read what it sends from
        // the other end through m_bus.
        GetSingleton4CommonCan()->zevra_AttachCAN(m_bus.ReleaseNodeFd());
        ASSERT_EQ(GetSingleton4CommonCan()->zevra_StartSender(), 0);
    }
    void TearDown() override
    {
        CMSingleton<CMThreadPool>::DestroySingletonInstance();
        GetSingleton4CommonCan()->zevra_CANClose();
    }

    void WriteSettings(const std::string& strText) { m_dir.WriteFile("config/hpconfig.ini", strText); }

    // A provider initialised without its worker; the test runs the passes.
    std::unique_ptr<HPHorizonProvider> MakeProvider()
    {
        std::unique_ptr<HPHorizonProvider> pProvider(new HPHorizonProvider());
        EXPECT_EQ(pProvider->Initialize(false), 0);
        return pProvider;
    }

    // One pass, its scene-move lines kept off the output.
    static void Pass(HPHorizonProvider& provider)
    {
        testsupport::OutputCapture quiet;
        EXPECT_EQ(provider.Run(), 0);
    }

    // True when no frame reaches the bus within the time.
    bool BusStaysQuiet(std::chrono::milliseconds limit = std::chrono::milliseconds(30))
    {
        can_frame frame;
        // ReadFrame gives 0 when the time runs out and 16, the size of a can_frame, when a frame
        // arrives.
        return m_bus.ReadFrame(frame, limit) == 0;
    }

    testsupport::TempDir m_dir;
    testsupport::SocketPairCanBus m_bus;
    // Update tells its inputs apart by the kind of the observable that calls it, so there is one
    // publisher for each kind the provider listens to.
    Publisher m_matcher{CM_OBSERVABLE_MM_RESULT};
    Publisher m_router{CM_OBSERVABLE_RC_RESULT};
    Publisher m_mpp{CM_OBSERVABLE_MPP_RESULT};
};

// ---- DBC identifiers ----

TEST_F(HPHorizonProviderTest, ShippedDbcGivesTheSixIdentifiersAndPositionLeavesWith0x3A0)
{
    std::unique_ptr<HPHorizonProvider> pProvider = MakeProvider();
    // Indexed by message type, with a filler at 0: the types run from 1 to 6, and the numbers on
    // either side, 0 and 7, must give -1.
    const unsigned int expected[] = {0, 0x3A0, 0x3A1, 0x3A2, 0x3A3, 0x3A4, 0x3A5};
    for (uint32_t uiType = AV2_MSG_POSITION; uiType <= AV2_MSG_METADATA; ++uiType)
        EXPECT_EQ(pProvider->GetDbcIdOf(uiType), static_cast<int>(expected[uiType])) << "type " << uiType;
    EXPECT_EQ(pProvider->GetDbcIdOf(0), -1);
    EXPECT_EQ(pProvider->GetDbcIdOf(7), -1);

    av2_position_t position{};
    unsigned char data[8] = {};
    ASSERT_EQ(zevra_encode_position_msg(&position, data), 0);
    ASSERT_TRUE(pProvider->SendFrameDirect(AV2_MSG_POSITION, data));
    can_frame got;
    ASSERT_EQ(m_bus.ReadFrame(got), 16);
    EXPECT_EQ(got.can_id, 0x3A0u);
    EXPECT_EQ(got.can_dlc, 8);
    // The length is given explicitly because the data may hold zero bytes, which would otherwise
    // end the strings early and leave the rest uncompared.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(got.data), 8), std::string(reinterpret_cast<char*>(data), 8));
}

TEST_F(HPHorizonProviderTest, DbcVariantsAndThePositionIdentifierTheyGive)
{
    struct Case
    {
        const char* szWhat;
        std::string strText;  // empty: no file
        int iPositionId;
        size_t nErrors;
    };
    const std::string strDbc = ShippedDbc();
    // 928 is 0x3A0. This makes sure that the third case below really renames the message;
    // otherwise Replaced would hand back the shipped text.
    ASSERT_NE(strDbc.find("BO_ 928 ADAS_Position:"), std::string::npos);
    const Case cases[] = {
        {"shipped", strDbc, 0x3A0, 0},
        {"a second ADAS_Position later", strDbc + "\nBO_ 1000 ADAS_Position: 8 EHP\n", 1000, 0},
        {"no ADAS_Position", Replaced(strDbc, "BO_ 928 ADAS_Position:", "BO_ 928 ADAS_Place:"), -1, 1},
        {"no file", "", -1, 1},
    };
    // One provider reads all the variants in turn. The third therefore also shows that a new
    // reading drops the old identifiers: after 1000 from the second, the position has to be back
    // at -1.
    std::unique_ptr<HPHorizonProvider> pProvider = MakeProvider();
    for (const Case& c : cases)
    {
        testsupport::TempDir dir;
        const std::string strFile = c.strText.empty() ? dir / "missing.dbc" : dir.WriteFile("test.dbc", c.strText);
        testsupport::LogCapture log(GetSubLogger("HP"));
        // GetDbcId returns 0 even for a missing file or message; the failure shows in the log and
        // in the identifier.
        EXPECT_EQ(pProvider->GetDbcId(strFile), 0);
        EXPECT_EQ(pProvider->GetDbcIdOf(AV2_MSG_POSITION), c.iPositionId) << c.szWhat;
        EXPECT_EQ(log.Messages().size(), c.nErrors) << c.szWhat << "\n" << log.Joined();

        const unsigned char data[8] = {0x20, 1, 2, 3, 4, 5, 6, 7};
        EXPECT_EQ(pProvider->SendFrameDirect(AV2_MSG_POSITION, data), c.iPositionId >= 0) << c.szWhat;
        can_frame got;
        if (c.iPositionId >= 0)
        {
            ASSERT_EQ(m_bus.ReadFrame(got), 16) << c.szWhat;
            EXPECT_EQ(got.can_id, static_cast<canid_t>(c.iPositionId)) << c.szWhat;
        }
        else
        {
            EXPECT_TRUE(BusStaysQuiet()) << c.szWhat;
            EXPECT_EQ(log.Messages().size(), c.nErrors) << "sending logs nothing more: " << c.szWhat;
        }
    }
}

TEST_F(HPHorizonProviderTest, KindsWithoutIdentifierAreNotQueued)
{
    std::unique_ptr<HPHorizonProvider> pProvider = MakeProvider();
    testsupport::TempDir dir;
    // Renaming the message in the DBC text leaves the segment type without an identifier while the
    // other types keep theirs.
    pProvider->GetDbcId(dir.WriteFile("test.dbc", Replaced(ShippedDbc(), "ADAS_Segment:", "ADAS_Segments:")));
    ProcMessage* pQueue = GetSingleton4ProcMessage();
    ASSERT_EQ(pQueue->Start(), 0);
    const unsigned char data[8] = {0x40, 0, 0, 0, 0, 0, 0, 9};
    // The segment frame is offered first, so if it were queued it would also arrive first. Reading
    // 0x3A2 and then nothing shows that it was refused and not merely delayed.
    EXPECT_FALSE(pProvider->QueueFrame(AV2_MSG_SEGMENT, data));
    EXPECT_TRUE(pProvider->QueueFrame(AV2_MSG_STUB, data));
    can_frame got;
    ASSERT_EQ(m_bus.ReadFrame(got), 16);
    EXPECT_EQ(got.can_id, 0x3A2u);
    EXPECT_TRUE(BusStaysQuiet());
}

// ---- Hand-over and passes ----

TEST_F(HPHorizonProviderTest, TwoResultsBetweenPassesMakeOneActivePassOnTheSecondPoint)
{
    std::unique_ptr<HPHorizonProvider> pProvider = MakeProvider();
    const _MM_MAP_MATCHING_RESULT first = MatchAt(116.31, 39.91);
    const _MM_MAP_MATCHING_RESULT second = MatchAt(116.60, 39.95);
    // Both results arrive before a pass, so the second overwrites the first: one active pass, one
    // v2 build, and a scene that no longer holds the first point.
    pProvider->Update(&m_matcher, const_cast<_MM_MAP_MATCHING_RESULT*>(&first));
    pProvider->Update(&m_matcher, const_cast<_MM_MAP_MATCHING_RESULT*>(&second));
    Pass(*pProvider);
    HP_PASS_TRACE trace = pProvider->GetPassTrace();
    EXPECT_EQ(trace.ulActivePasses, 1u);
    EXPECT_EQ(trace.stLastPoint, second.m_stPoint);
    EXPECT_FALSE(trace.bLastNewRoute);
    EXPECT_EQ(trace.vecLastBuilds, std::vector<int>({2}));
    EXPECT_TRUE(SceneHolds(pProvider->GetMapScene(), 116.60, 39.95));
    EXPECT_FALSE(SceneHolds(pProvider->GetMapScene(), 116.31, 39.91));

    // An idle pass: nothing taken, nothing built, the scene where it was,
    // nothing on the bus.
    const CMRect box = pProvider->GetMapScene()->GetBox();
    // Run is called directly instead of through Pass, which would swallow the output that this
    // check needs: an idle pass prints nothing.
    testsupport::OutputCapture output;
    EXPECT_EQ(pProvider->Run(), 0);
    EXPECT_EQ(output.Stop(), "");
    trace = pProvider->GetPassTrace();
    EXPECT_EQ(trace.ulActivePasses, 1u);
    EXPECT_EQ(trace.ulV2Builds, 1u);
    EXPECT_TRUE(pProvider->GetMapScene()->GetBox() == box);
    EXPECT_TRUE(BusStaysQuiet());
}

TEST_F(HPHorizonProviderTest, NullAndForeignInputIsIgnored)
{
    std::unique_ptr<HPHorizonProvider> pProvider = MakeProvider();
    _MM_MAP_MATCHING_RESULT result = MatchAt(116.31, 39.91);
    Publisher position(CM_OBSERVABLE_VEHICLE_POSITION);
    Publisher none(CM_OBSERVABLE_NONE);
    // Covers a missing sender, missing data from each known sender, and valid data from two kinds
    // the provider does not listen to. None may leave work for the next pass, so no pass becomes
    // active and the scene keeps its initial empty box.
    pProvider->Update(nullptr, &result);
    pProvider->Update(&m_matcher, nullptr);
    pProvider->Update(&m_router, nullptr);
    pProvider->Update(&m_mpp, nullptr);
    pProvider->Update(&position, &result);
    pProvider->Update(&none, &result);
    EXPECT_EQ(pProvider->UpdateMapMatchingResult(nullptr), 0);
    EXPECT_EQ(pProvider->UpdateRouteCalculationResult(nullptr), 0);
    Pass(*pProvider);
    EXPECT_EQ(pProvider->GetPassTrace().ulActivePasses, 0u);
    EXPECT_TRUE(pProvider->GetMapScene()->GetBox() == CMRect());
}

TEST_F(HPHorizonProviderTest, VersionSelectsTheBuilders)
{
    struct Case
    {
        const char* szSettings;
        std::vector<int> builds;  // without lane data in the map
    };
    // Version 1 shows v2 alone because this map has no lanes; the worker test further down expects
    // its v3 publisher to listen as well. Versions 0 and 4 build nothing, yet the pass still
    // counts as active.
    const Case cases[] = {
        {"AdasisVersion = 1\n", {2}},
        {"AdasisVersion = 2\n", {2}},
        {"AdasisVersion = 3\n", {3}},
        {"", {3}},  // the default
        {"AdasisVersion = 0\n", {}},
        {"AdasisVersion = 4\n", {}},
    };
    for (const Case& c : cases)
    {
        // Written before MakeProvider, since the provider takes its version from the file while it
        // initialises.
        WriteSettings(c.szSettings);
        std::unique_ptr<HPHorizonProvider> pProvider = MakeProvider();
        const _MM_MAP_MATCHING_RESULT result = MatchAt(116.31, 39.91);
        m_matcher.SetChanged();
        m_matcher.Attach(pProvider.get());
        m_matcher.Notify(const_cast<_MM_MAP_MATCHING_RESULT*>(&result));
        // The publisher belongs to the fixture and outlives this provider, which goes at the end
        // of the round, so it must not keep a pointer to it.
        m_matcher.Detach(pProvider.get());
        Pass(*pProvider);
        const HP_PASS_TRACE trace = pProvider->GetPassTrace();
        EXPECT_EQ(trace.ulActivePasses, 1u) << c.szSettings;
        EXPECT_EQ(trace.vecLastBuilds, c.builds) << c.szSettings;
        // The scene follows the vehicle whatever is built.
        EXPECT_TRUE(SceneHolds(pProvider->GetMapScene(), 116.31, 39.91)) << c.szSettings;
        Pass(*pProvider);
        EXPECT_EQ(pProvider->GetPassTrace().ulActivePasses, 1u) << "flags cleared: " << c.szSettings;
        EXPECT_TRUE(BusStaysQuiet(std::chrono::milliseconds(0))) << c.szSettings;
    }
}

TEST_F(HPHorizonProviderTest, BeforeTheFirstPositionTheSceneGoesToTheRouteStart)
{
    std::unique_ptr<HPHorizonProvider> pProvider = MakeProvider();
    // A matched point that the provider does not treat as a vehicle position: the pass is active
    // and the trace records the point, but the scene is not moved there.
    const _MM_MAP_MATCHING_RESULT nowhere = MatchAt(0.5, 0.5);

    // No route: the scene does not move.
    pProvider->UpdateMapMatchingResult(&nowhere);
    Pass(*pProvider);
    EXPECT_EQ(pProvider->GetPassTrace().ulActivePasses, 1u);
    EXPECT_TRUE(pProvider->GetMapScene()->GetBox() == CMRect());

    // A one-leg route starting at (116.32, 39.91): there it goes.
    hptest::RoutePtr pRoute = OneLegRoute(CMPoint(116.32, 39.91));
    pProvider->UpdateRouteCalculationResult(pRoute.get());
    pRoute.reset();  // the provider keeps its own copy
    // The route and the matching result are both waiting when the pass runs, and it takes them
    // together: the count goes from 1 to 2, not to 3.
    pProvider->UpdateMapMatchingResult(&nowhere);
    Pass(*pProvider);
    HP_PASS_TRACE trace = pProvider->GetPassTrace();
    EXPECT_EQ(trace.ulActivePasses, 2u);
    EXPECT_TRUE(trace.bLastNewRoute);
    EXPECT_TRUE(SceneHolds(pProvider->GetMapScene(), 116.32, 39.91));

    // A most probable path replaces the route (only a route result: the
    // last matching result is used again).
    hptest::RoutePtr pPath = OneLegRoute(CMPoint(117.5, 40.5));
    pProvider->Update(&m_mpp, pPath.get());
    pPath.reset();
    Pass(*pProvider);
    trace = pProvider->GetPassTrace();
    EXPECT_EQ(trace.ulActivePasses, 3u);
    EXPECT_TRUE(trace.bLastNewRoute);
    EXPECT_EQ(trace.stLastPoint, nowhere.m_stPoint);
    EXPECT_TRUE(SceneHolds(pProvider->GetMapScene(), 117.5, 40.5));

    // An empty one clears it: the scene stays where it was.
    RC_ROUT_CALCULATION_RESULT empty;
    pProvider->Update(&m_mpp, &empty);
    pProvider->Update(&m_matcher, const_cast<_MM_MAP_MATCHING_RESULT*>(&nowhere));
    // Taken after the updates but before the pass, because Update just stores its input and the
    // scene can move in Run alone.
    const CMRect box = pProvider->GetMapScene()->GetBox();
    Pass(*pProvider);
    EXPECT_EQ(pProvider->GetPassTrace().ulActivePasses, 4u);
    EXPECT_TRUE(pProvider->GetMapScene()->GetBox() == box);
}

// A planned route stays until the route service replaces or deletes it: the
// most probable path module's empty deletion notice (sent once the route is
// planned) and a prediction finishing after the plan do not replace it. Once
// the route service has deleted its route, a most probable path is taken.
TEST_F(HPHorizonProviderTest, APlannedRouteStaysWhenTheMostProbablePathComesOrGoes)
{
    std::unique_ptr<HPHorizonProvider> pProvider = MakeProvider();
    const _MM_MAP_MATCHING_RESULT nowhere = MatchAt(0.5, 0.5);
    pProvider->UpdateMapMatchingResult(&nowhere);
    hptest::RoutePtr pRoute = OneLegRoute(CMPoint(116.32, 39.91));
    // Sent through the router's publisher, which makes it a planned route. The test before used
    // UpdateRouteCalculationResult directly, and there a most probable path did replace the route.
    pProvider->Update(&m_router, pRoute.get());
    Pass(*pProvider);
    ASSERT_EQ(pProvider->GetPassTrace().ulActivePasses, 1u);
    ASSERT_TRUE(SceneHolds(pProvider->GetMapScene(), 116.32, 39.91));

    hptest::RoutePtr pPath = OneLegRoute(CMPoint(117.5, 40.5));
    RC_ROUT_CALCULATION_RESULT empty;
    // Neither the empty notice nor the real path may even start an active pass, so the count stays
    // at 1 through both rounds.
    for (RC_ROUT_CALCULATION_RESULT* pPrediction : {&empty, pPath.get()})
    {
        pProvider->Update(&m_mpp, pPrediction);
        Pass(*pProvider);
        EXPECT_EQ(pProvider->GetPassTrace().ulActivePasses, 1u) << pPrediction->m_vecResult.size() << " legs";
    }
    EXPECT_TRUE(SceneHolds(pProvider->GetMapScene(), 116.32, 39.91));

    // The route service deletes its route: then a path replaces nothing
    // planned.
    pProvider->Update(&m_router, &empty);
    Pass(*pProvider);
    EXPECT_EQ(pProvider->GetPassTrace().ulActivePasses, 2u);
    pProvider->Update(&m_mpp, pPath.get());
    Pass(*pProvider);
    EXPECT_EQ(pProvider->GetPassTrace().ulActivePasses, 3u);
    EXPECT_TRUE(pProvider->GetPassTrace().bLastNewRoute);
    EXPECT_TRUE(SceneHolds(pProvider->GetMapScene(), 117.5, 40.5));
}

TEST_F(HPHorizonProviderTest, SceneIsFourByFourLevel13TilesAroundTheVehicle)
{
    std::unique_ptr<HPHorizonProvider> pProvider = MakeProvider();
    ASSERT_NE(pProvider->GetMapScene(), nullptr);
    EXPECT_EQ(pProvider->GetMapScene()->GetLevel(), 13);
    EXPECT_EQ(pProvider->GetMapScene()->GetMapApplication(), MAP_APP_HP);
    // A level 13 tile is 360 / 2^14 = 0.02197265625 degrees wide, and four of them make
    // 0.087890625.
    EXPECT_DOUBLE_EQ(pProvider->GetMapScene()->GetViewport().Width(), 0.087890625);
    EXPECT_DOUBLE_EQ(pProvider->GetMapScene()->GetViewport().Height(), 0.087890625);
    EXPECT_EQ(pProvider->Initialize(false), -1);  // once only
}

TEST_F(HPHorizonProviderTest, RouteLogsGoIntoATimeFolderOfTheLogDirectoryBesideTheExecutable)
{
    std::unique_ptr<HPHorizonProvider> pProvider = MakeProvider();
    // The route loggers get a file when INFO is enabled for them, so the level is set before
    // OpenRouteLogs.
    GetSubLogger("segment").setLogLevel(log4cplus::INFO_LOG_LEVEL);
    const std::string strFolder = pProvider->OpenRouteLogs();
    const std::string strPrefix = m_dir / "log/";
    ASSERT_EQ(strFolder.compare(0, strPrefix.size(), strPrefix), 0) << strFolder;
    const std::string strName = strFolder.substr(strPrefix.size());
    EXPECT_EQ(strName.size(), 14u) << strName;
    EXPECT_EQ(strName.find_first_not_of("0123456789"), std::string::npos) << strName;
    HPHorizonProvider::ADDLOGFile(testsupport::MakeCanFrame(0x3A1, {0xab, 0, 0, 0, 0, 0, 0, 0xcd}), "segment");
    EXPECT_NE(ReadFileText(strFolder + "/segment.log").find("ab 00 00 00 00 00 00 cd"), std::string::npos);
    // The loggers live as long as the process; removing the appenders closes the files before the
    // temporary directory goes.
    for (const char* szName : {"segment", "profilelong", "profileshort", "position"})
        GetSubLogger(szName).removeAllAppenders();
}

// ---- Slope and curvature of a location ----

TEST_F(HPHorizonProviderTest, AdasValueComesFromTheFirstInnerShapePointThatMatches)
{
    // Two pieces of one link; the second carries the ADAS values.
    MELink plain;
    // Both keys name the same link, 5 and 7; the third number tells its pieces apart.
    plain.SetKey(GeoLineKey(5, 7, 0));
    MELink adas;
    adas.SetKey(GeoLineKey(5, 7, 1));
    NDSCurvature curvature;
    NDSSlope slope;
    adas.InsertAttribute(&curvature);
    adas.InsertAttribute(&slope);
    auto lon = [](double dIndex) { return 116.30 + 0.001 * dIndex; };
    // Both pieces get the same four points, 116.300 to 116.303, so a match on shape alone cannot
    // decide between them; the piece without ADAS values has to be passed over.
    for (int i = 0; i < 4; ++i)
    {
        const OGRPoint point(lon(i), 39.90);
        plain.GetShapePoints()->addPoint(&point);
        adas.GetShapePoints()->addPoint(&point);
    }
    // Filled in after the attributes were inserted: the link refers to these two objects, so they
    // have to stay alive until the last lookup.
    curvature.GetCurvaturePoints()[1] = 600;
    slope.GetSlopePoints()[1] = -12;
    curvature.GetCurvaturePoints()[2] = 700;  // no slope at 2
    // The null entry has to be skipped. The expected ordinal of 1 agrees with the third number of
    // the matching piece's key and not with its place in this vector, which is 2.
    std::vector<MELink*> pieces = {&plain, nullptr, &adas};

    struct Case
    {
        double dLon;
        uint32_t uiFound;
        int16_t sOrdinal;
        int16_t sIndex;
        bool bValues;
        int16_t sCurvature;
        int16_t sSlope;
    };
    // At index 2 there is a curvature but no slope, so the values count as found and the slope
    // reads 0. A point halfway between two shape points, 1.5, matches nothing; values are not
    // interpolated.
    const Case cases[] = {
        {lon(1), 1, 1, 1, true, 600, -12},
        {lon(2), 1, 1, 2, true, 700, 0},
        {lon(0), 0, 0, -1, false, 0, 0},  // the first shape point is no inner point
        {lon(3), 0, 0, -1, false, 0, 0},  // nor the last
        {lon(1.5), 0, 0, -1, false, 0, 0},
    };
    std::unique_ptr<HPHorizonProvider> pProvider = MakeProvider();
    for (const Case& c : cases)
    {
        _LOCATION location;
        location.m_point = CMPoint(c.dLon, 39.90);
        location.m_sShapeIndex = -1;
        location.m_bHasSlopeCurvature = true;  // cleared when nothing matches
        EXPECT_EQ(pProvider->GetAdasValue(location, pieces), c.uiFound) << c.dLon;
        EXPECT_EQ(location.m_usPieceOrdinal, c.sOrdinal) << c.dLon;
        EXPECT_EQ(location.m_sShapeIndex, c.sIndex) << c.dLon;
        EXPECT_EQ(location.m_bHasSlopeCurvature, c.bValues) << c.dLon;
        if (c.bValues)
        {
            EXPECT_EQ(location.m_sCurvature, c.sCurvature) << c.dLon;
            EXPECT_EQ(location.m_sSlope, c.sSlope) << c.dLon;
        }
    }
    std::vector<MELink*> none;
    _LOCATION location;
    location.m_bHasSlopeCurvature = true;
    EXPECT_EQ(pProvider->GetAdasValue(location, none), 0u);
    EXPECT_FALSE(location.m_bHasSlopeCurvature);
}

// ---- The worker ----

// True when something listens on the loopback interface's TCP port.
bool IsListening(unsigned short usPort)
{
    const int iFd = socket(AF_INET, SOCK_STREAM, 0);
    if (iFd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(usPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool bConnected = connect(iFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(iFd);
    return bConnected;
}

// The v3 publisher is bound, and its wait for subscribers over, before the
// worker's first cycle: a first v3 step that made it waited 500 ms, and the
// first matched cycle's output (v2 and v3) went out that much late.
TEST_F(HPHorizonProviderTest, TheV3PublisherIsReadyWhenInitialisationReturns)
{
    // These are the two versions that use the v3 publisher. The second round also depends on the
    // first having released the port.
    for (const char* pszVersion : {"1", "3"})
    {
        WriteSettings(std::string("AdasisVersion = ") + pszVersion + "\n");
        {
            testsupport::OutputCapture quiet;
            ASSERT_EQ(HP_Initialize(), 0);
        }
        // No matching result has been published yet, so a port that listens now was opened by the
        // initialisation and not by a pass.
        EXPECT_EQ(HP_GetObserver4MMResult()->GetPassTrace().ulActivePasses, 0u);
        EXPECT_TRUE(IsListening(7755)) << "AdasisVersion " << pszVersion;
        CMSingleton<CMThreadPool>::DestroySingletonInstance();  // the engine stops the pool first
        EXPECT_EQ(HP_Destroy(), 0);
        EXPECT_FALSE(IsListening(7755)) << "AdasisVersion " << pszVersion;
    }
}

TEST_F(HPHorizonProviderTest, WorkerTakesAPublishedResultOnceAndIdlesAfterwards)
{
    {
        testsupport::OutputCapture quiet;
        ASSERT_EQ(HP_Initialize(), 0);
    }
    EXPECT_EQ(GetHPConfig()->GetAdasisVersion(), 2u);
    HPHorizonProvider* pProvider = HP_GetObserver4MMResult();
    // Matching results and routes go to the same provider, which is why one trace can describe
    // both.
    EXPECT_EQ(pProvider, HP_GetObserver4RCResult());
    _MM_MAP_MATCHING_RESULT result = MatchAt(116.31, 39.91);
    EXPECT_EQ(HP_SetMMResult(result), 0);  // does nothing
    m_matcher.Attach(pProvider);
    {
        // Stays in place until the wait is over, because the worker prints its scene moves from
        // its own thread.
        testsupport::OutputCapture quiet;
        m_matcher.SetChanged();
        m_matcher.Notify(&result);
        result = MatchAt(0, 0);  // the provider holds its own copy
        // The pass is counted when it starts; its build comes after the scene move.
        ASSERT_TRUE(testsupport::WaitUntil([&] { return pProvider->GetPassTrace().ulV2Builds == 1; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(350));  // three idle passes
    }
    const HP_PASS_TRACE trace = pProvider->GetPassTrace();
    EXPECT_EQ(trace.ulActivePasses, 1u);
    EXPECT_EQ(trace.ulV2Builds, 1u);
    EXPECT_EQ(trace.stLastPoint, CMPoint(116.31, 39.91));
    CMSingleton<CMThreadPool>::DestroySingletonInstance();  // the engine stops the pool first
    // Read after the pool has stopped, since until then the worker may be using the scene as well.
    EXPECT_TRUE(SceneHolds(pProvider->GetMapScene(), 116.31, 39.91));
    EXPECT_EQ(HP_Destroy(), 0);
}


// ---- The flat functions over the ADASIS v3 provider ----

namespace hpflat {

// Group i starts at 100 * i metres and is 100 m long, with link index i + 1 to keep the keys
// distinct. Group 7, for example, starts at 700 m and has index 8.
std::vector<HPLaneGroupInfo> Groups(size_t uiCount)
{
    std::vector<HPLaneGroupInfo> groups(uiCount);
    for (size_t i = 0; i < uiCount; ++i)
    {
        groups[i].m_stKey = ME_LANE_SECTION_KEY(GeoLineKey(1, static_cast<unsigned short>(i + 1), 0), 1);
        groups[i].m_fOffset = 100.0f * static_cast<float>(i);
        groups[i].m_fLength = 100.0f;
    }
    return groups;
}

}  // namespace hpflat

// Without an ADASIS v3 provider there is no path: the maps come back empty
// and none of the three calls creates the provider. With one, they copy its
// path and send groups; the simulation flag changes nothing of them.
TEST(HPFlatV3Functions, CopyThePathAndSendGroupsOfTheV3Provider)
{
    // Needs a process in which no earlier test has left a v3 provider behind, as the singleton is
    // shared by all tests.
    ASSERT_EQ(FindSingleton4HProviderV3(), nullptr);
    std::map<unsigned, HPLaneGroupInfo> groups;
    // A leftover entry, planted to show that the call empties the caller's map and does not just
    // add to it.
    groups[5] = HPLaneGroupInfo();
    EXPECT_EQ(&HP_GetPathLaneGroup(groups), &groups);
    EXPECT_TRUE(groups.empty());
    groups[5] = HPLaneGroupInfo();
    EXPECT_EQ(&HP_GetSendGroup(groups), &groups);
    EXPECT_TRUE(groups.empty());
    HP_SetSimuInfo(false);
    EXPECT_EQ(FindSingleton4HProviderV3(), nullptr);

    HProvider_V3* pV3 = GetSingleton4HProviderV3();
    ASSERT_EQ(FindSingleton4HProviderV3(), pV3);
    pV3->SetPathLaneGroups(hpflat::Groups(30));  // 2900 m: the window holds groups 0 to 20
    // At the start the window takes in the groups that begin up to 2000 m ahead. Group 20 begins
    // at exactly 2000 m, which makes 21 groups with group 0.
    pV3->StepWindow(0, 0);
    HP_SetSimuInfo(true);
    groups[99] = HPLaneGroupInfo();
    HP_GetPathLaneGroup(groups);
    ASSERT_EQ(groups.size(), 30u);
    EXPECT_EQ(groups.begin()->first, 0u);
    EXPECT_EQ(groups.rbegin()->first, 29u);
    EXPECT_EQ(groups.at(7).m_stKey, hpflat::Groups(30)[7].m_stKey);
    HP_GetSendGroup(groups);
    ASSERT_EQ(groups.size(), 21u);
    EXPECT_EQ(groups.rbegin()->first, 20u);

    // The position is given in centimetres, so 10000 is 100 m. The window now reaches 2100 m,
    // where group 21 begins; the send groups hold what has newly entered, not the whole window.
    pV3->StepWindow(1, 10000);  // 100 m on: group 21 enters
    HP_GetSendGroup(groups);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups.begin()->first, 21u);
    DeleteSingleton4HProviderV3();
    // The map still holds group 21 from the call before, so an empty result shows that it is
    // cleared again once the provider is gone.
    EXPECT_TRUE(HP_GetPathLaneGroup(groups).empty());
}

}  // namespace
