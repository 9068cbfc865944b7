/*
 * Checks that the engine starts, stops and restarts its modules properly, from two sides. One test
 * replaces the whole table of module calls with fakes that append their names to a shared list, so
 * that the exact order of start-up, wiring and shutdown can be compared. The fixture's tests run
 * the default module calls, with only CM_Initialize replaced, on a temporary directory, and look
 * at the results: which observers each publisher holds and how many threads the process has. In
 * both cases the table goes in through ME_SetModuleCalls before the first ME_Initialize.
 */
#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Common/CMCommon.h"
#include "Common/CMConfig.h"
#include "Common/CMObservable.h"
#include "HorizonProvider/HPHorizonProvider.h"
#include "HorizonProvider/HPInterface.h"
#include "MapDisplay/MDInterface.h"
#include "MapDisplay/MEInterface.h"
#include "MapEngine/DMMapScene.h"
#include "MapMatching/MMInterface.h"
#include "MapMatching/MMMapMatching.h"
#include "RouteCalculation/MppCalculationImp.h"
#include "RouteCalculation/MppInterface.h"
#include "RouteCalculation/RCInterface.h"
#include "RouteCalculation/RCRouteCalculation.h"
#include "tests/support/TempDir.h"

using testsupport::TempDir;

namespace
{
// Recording fakes of every module call: each appends its name, the
// subscriptions with the consumer they were handed.
std::vector<std::string> g_vecCalls;

// Stands in for a module's consumer. Only its name and address are used, because the fakes publish
// nothing and Update has nothing to do.
struct NamedObserver : CMObserver
{
    explicit NamedObserver(const char* psz) : m_pszName(psz) {}
    void Update(CMObservable*, void*) override {}
    const char* m_pszName;
};
// One object per module, so a module that takes two kinds of result appears under the same name in
// both subscriptions.
NamedObserver g_md("MD"), g_hp("HP"), g_mm("MM"), g_rc("RC"), g_mpp("MPP");

int Record(const char* psz)
{
    g_vecCalls.push_back(psz);
    return 0;
}

// Gives entries such as "MM_SubscribeMMResult(MD)". The downcast is valid only because each
// observer getter in RecordingCalls returns a NamedObserver; with another kind of observer it
// would be undefined behaviour.
int RecordSubscription(const char* pszPublisher, CMObserver* pObserver)
{
    g_vecCalls.push_back(std::string(pszPublisher) + "(" + static_cast<NamedObserver*>(pObserver)->m_pszName + ")");
    return 0;
}

MEModuleCalls RecordingCalls()
{
    MEModuleCalls c{};
    c.CM_Initialize = [] { return Record("CM_Initialize"); };
    // A module whose settings file is missing throws: start-up goes on.
    c.MS_Initialize = []() -> int {
        // Recorded before the throw, so the list shows that the step was reached. The lambda
        // spells out its return type because a body without a return statement would be deduced as
        // void.
        Record("MS_Initialize");
        throw CMConfig::File_not_found("mapsync.ini");
    };
    c.DM_Initialize = [] { return Record("DM_Initialize"); };
    c.RC_Initialize = [] { return Record("RC_Initialize"); };
    c.MPP_Initialize = [] { return Record("MPP_Initialize"); };
    c.HP_Initialize = [] { return Record("HP_Initialize"); };
    c.MD_Initialize = [] { return Record("MD_Initialize"); };
    c.MM_Initialize = [] { return Record("MM_Initialize"); };
    c.CM_Destroy = [] { return Record("CM_Destroy"); };
    c.MD_Destroy = [] { return Record("MD_Destroy"); };
    c.HP_Destroy = [] { return Record("HP_Destroy"); };
    c.RC_Destroy = [] { return Record("RC_Destroy"); };
    c.MPP_Destroy = [] { return Record("MPP_Destroy"); };
    c.MM_Destroy = [] { return Record("MM_Destroy"); };
    c.DM_Destroy = [] { return Record("DM_Destroy"); };
    c.MS_Destroy = [] { return Record("MS_Destroy"); };
    c.MM_SubscribeMMResult = [](CMObserver* p) { return RecordSubscription("MM_SubscribeMMResult", p); };
    c.RC_SubscribeRCResult = [](CMObserver* p) { return RecordSubscription("RC_SubscribeRCResult", p); };
    c.MPP_SubscribeMppResult = [](CMObserver* p) { return RecordSubscription("MPP_SubscribeMppResult", p); };
    // The getters from here on record nothing themselves: which one was asked shows in the
    // consumer name of the subscription entry.
    c.MD_GetObserver4MMResult = []() -> CMObserver* { return &g_md; };
    c.MD_GetObserver4RCResult = []() -> CMObserver* { return &g_md; };
    c.HP_GetObserver4MMResult = []() -> CMObserver* { return &g_hp; };
    c.HP_GetObserver4RCResult = []() -> CMObserver* { return &g_hp; };
    c.MM_GetObserver4RCResult = []() -> CMObserver* { return &g_mm; };
    c.RC_GetObserver4MMResult = []() -> CMObserver* { return &g_rc; };
    c.MPP_GetObserver4MMResult = []() -> CMObserver* { return &g_mpp; };
    c.MM_GetObserver4VehiclePosition = []() -> CMObserver* {
        // The exception among the getters: its observer goes to none of the subscription fakes, so
        // without this entry the call would leave no trace.
        Record("MM_GetObserver4VehiclePosition");
        return &g_mm;
    };
    return c;
}

// The thread count once it has come down to nExpected, or after 2 s. The
// MQTT library's receive thread ends on its own shortly after the client is
// deleted.
size_t CountThreads();
size_t SettledThreads(size_t nExpected)
{
    for (int i = 0; i < 200 && CountThreads() > nExpected; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Counted afresh, so that after a timeout the caller compares and prints the real number.
    return CountThreads();
}

// The names of the process's threads.
std::string ThreadNames()
{
    std::string strNames;
    if (DIR* pDir = opendir("/proc/self/task"))
    {
        while (dirent* pEntry = readdir(pDir))
        {
            // Skips "." and "..", which are not threads.
            if (pEntry->d_name[0] == '.')
                continue;
            // A thread may end between the directory read and this open; the name then stays empty
            // and only a blank is added.
            std::ifstream comm(std::string("/proc/self/task/") + pEntry->d_name + "/comm");
            std::string strName;
            std::getline(comm, strName);
            strNames += strName + " ";
        }
        closedir(pDir);
    }
    return strNames;
}

// Each thread has one entry in the directory, the calling thread included. The result is 0 only if
// the directory can't be opened.
size_t CountThreads()
{
    size_t n = 0;
    if (DIR* pDir = opendir("/proc/self/task"))
    {
        while (dirent* pEntry = readdir(pDir))
            n += pEntry->d_name[0] != '.';
        closedir(pDir);
    }
    return n;
}

// The real modules (route services as stand-ins) on an executable directory
// without a map; the broker port refuses connections.
class EngineTest : public ::testing::Test
{
protected:
    // The CM_Initialize replacement captures nothing and so can't reach m_dir. The path is kept in
    // a static instead, which SetUp overwrites for each test.
    static std::string& ExeFile()
    {
        static std::string s_strExe;
        return s_strExe;
    }
    void SetUp() override
    {
        m_dir.WriteFile("config/mapsync.ini", "BrokerHost = 127.0.0.1\nBrokerPort = 1\n");
        ExeFile() = m_dir / "TAVRIN_SDK";
        MEModuleCalls calls = MEDefaultModuleCalls();
        calls.CM_Initialize = [] { return CM_InitializeFor(ExeFile()); };
        ME_SetModuleCalls(&calls);
    }
    void TearDown() override { ME_SetModuleCalls(nullptr); }

    TempDir m_dir;
};
}  // namespace

TEST(EngineOrderTest, StartUpIsTheEightStepsThenTheWiringAndShutDownItsEight)
{
    const MEModuleCalls calls = RecordingCalls();
    ME_SetModuleCalls(&calls);
    g_vecCalls.clear();
    EXPECT_EQ(ME_Initialize(), 0);
    // Twenty entries: eight module starts, eleven subscriptions and the vehicle position getter.
    // DM_Initialize following MS_Initialize shows that the exception thrown there stops neither
    // the later steps nor the result 0.
    const std::vector<std::string> vecStart = {
        "CM_Initialize", "MS_Initialize", "DM_Initialize", "RC_Initialize", "MPP_Initialize", "HP_Initialize",
        "MD_Initialize", "MM_Initialize",
        "MM_SubscribeMMResult(MD)", "MM_SubscribeMMResult(HP)",
        "RC_SubscribeRCResult(MD)", "MPP_SubscribeMppResult(MD)",
        "RC_SubscribeRCResult(HP)", "MPP_SubscribeMppResult(HP)",
        "RC_SubscribeRCResult(MM)", "MPP_SubscribeMppResult(MM)",
        "MM_SubscribeMMResult(RC)",
        "MM_SubscribeMMResult(MPP)", "RC_SubscribeRCResult(MPP)",
        "MM_GetObserver4VehiclePosition"};
    EXPECT_EQ(g_vecCalls, vecStart);

    g_vecCalls.clear();
    EXPECT_EQ(ME_Destroy(), 0);
    // This is not the start order reversed: CM is first in both lists, and MS, second to start, is
    // the last to stop.
    const std::vector<std::string> vecStop = {"CM_Destroy", "MD_Destroy", "HP_Destroy", "RC_Destroy",
                                              "MPP_Destroy", "MM_Destroy", "DM_Destroy", "MS_Destroy"};
    EXPECT_EQ(g_vecCalls, vecStop);

    g_vecCalls.clear();
    EXPECT_EQ(ME_Restart(), 0);
    // 8 + 20 = 28 calls. Only the number is compared here, as the order of both halves was checked
    // above.
    EXPECT_EQ(g_vecCalls.size(), vecStop.size() + vecStart.size());
    ME_SetModuleCalls(nullptr);
}

TEST_F(EngineTest, WithoutAMapEveryModuleComesUpAndRestartLeavesOneSubscriptionOfEachKind)
{
    const size_t nThreadsBefore = CountThreads();
    EXPECT_EQ(ME_Initialize(), 0);
    ASSERT_NE(GetMapScene(), nullptr);
    EXPECT_EQ(ME_Restart(), 0);
    ASSERT_NE(GetMapScene(), nullptr);

    // Each publisher holds exactly the expected consumers, once.
    struct Expect
    {
        CMObservable* pPublisher;
        std::vector<CMObserver*> vecObservers;
    };
    // Fetched after the restart, so that the comparison is with the consumers now in use. pMD and
    // pHP come from the MM getters but are expected at the route publishers too, so each module
    // must hand out one observer for both kinds of result.
    CMObserver* pMD = MD_GetObserver4MMResult();
    CMObserver* pHP = HP_GetObserver4MMResult();
    CMObserver* pMM = MM_GetObserver4RCResult();
    CMObserver* pRC = RC_GetObserver4MMResult();
    CMObserver* pMPP = MPP_GetObserver4MMResult();
    // 4 + 4 + 3 consumers, the same eleven subscriptions that the order test lists by name.
    const Expect expects[] = {
        {GetSingleton4MapMatching(), {pMD, pHP, pRC, pMPP}},
        {GetSingleton4RouteCalculation(), {pMD, pHP, pMM, pMPP}},
        {GetSingleton4MppCalculationImp(), {pMD, pHP, pMM}},
    };
    for (const Expect& e : expects)
    {
        // The number alone would also fit if a stale pointer stood in place of an expected one.
        // With three expected and one stale it is still 4, but the detaching below then leaves the
        // stale one behind.
        EXPECT_EQ(e.pPublisher->GetObserversCount(), e.vecObservers.size()) << e.pPublisher->GetType();
        // Detaching each expected one empties the set: no stale entry is left.
        for (CMObserver* p : e.vecObservers)
            e.pPublisher->Detach(p);
        EXPECT_EQ(e.pPublisher->GetObserversCount(), 0u) << e.pPublisher->GetType();
        // Puts the wiring back; without it the notification below would not reach the display.
        for (CMObserver* p : e.vecObservers)
            e.pPublisher->Attach(p);
    }

    // A probable path reaches the display like a route.
    RC_ROUT_CALCULATION_RESULT empty;
    // An empty result is enough, since no planned route is held that would keep the display from
    // taking it.
    GetSingleton4MppCalculationImp()->Notify(&empty);
    EXPECT_TRUE(MD_IsRCResultChanged());

    EXPECT_EQ(ME_Destroy(), 0);
    // The names are gathered only when the comparison fails, to show which thread stayed.
    EXPECT_EQ(SettledThreads(nThreadsBefore), nThreadsBefore) << ThreadNames();
}

TEST_F(EngineTest, StartStopRoundsLeaveNoThread)
{
    // Taken once, before the first round, so a thread left behind by one round also shows in the
    // rounds after it.
    const size_t nThreadsBefore = CountThreads();
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_EQ(ME_Initialize(), 0);
        ASSERT_EQ(ME_Destroy(), 0);
        EXPECT_EQ(SettledThreads(nThreadsBefore), nThreadsBefore) << "round " << i << ": " << ThreadNames();
    }
}
