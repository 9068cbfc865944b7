#include "RouteCalculation/MppCalculationImp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Common/CMTime.h"
#include "RouteCalculation/MppInterface.h"
#include "tests/RouteCalculation/MppTestMap.h"
#include "tests/support/OutputCapture.h"

using testsupport::OutputCapture;

namespace {

// A publisher of hand-made records with a fixed type code.
class TestPublisher : public CMObservable
{
public:
    explicit TestPublisher(int nType) { m_nType = nType; }
    void Publish(void* pRecord)
    {
        SetChanged();
        Notify(pRecord);
    }
};

// What an observer saw of one publication.
struct MppSeen
{
    int iType = 0;
    unsigned int uiStatus = 0;
    std::size_t nLegs = 0;
    std::size_t nPlaces = 0;
    double dLength = 0;
    std::vector<RC_LINK_KEY> keys;  // of the first leg
    float fLastLinkLength = 0;
};

class RecordingObserver : public CMObserver
{
public:
    void Update(CMObservable* pObservable, void* pRecord) override
    {
        const auto* pResult = static_cast<const RC_ROUT_CALCULATION_RESULT*>(pRecord);
        MppSeen seen;
        seen.iType = pObservable->GetType();
        seen.uiStatus = pResult->m_uiStatus;
        seen.nLegs = pResult->m_vecResult.size();
        seen.nPlaces = pResult->m_vecPlace.size();
        seen.dLength = pResult->m_dLength;
        if (!pResult->m_vecResult.empty())
        {
            for (const RCResultLink* pLink : pResult->m_vecResult[0]->m_vecLink)
                seen.keys.push_back(pLink->m_stKey);
            if (!seen.keys.empty())
                seen.fLastLinkLength = pResult->m_vecResult[0]->m_vecLink.back()->m_fLength;
        }
        std::lock_guard<std::mutex> guard(m_mtx);
        m_vecSeen.push_back(seen);
    }
    std::vector<MppSeen> Seen_() const
    {
        std::lock_guard<std::mutex> guard(m_mtx);
        return m_vecSeen;
    }
    std::size_t Count() const { return Seen_().size(); }

private:
    mutable std::mutex m_mtx;
    std::vector<MppSeen> m_vecSeen;
};

// A published path: type 4, status 1, one leg from one place, at least
// SearchDis long and beyond it by less than its last link.
void ExpectPath(const MppSeen& seen, double dSearchDis)
{
    EXPECT_EQ(seen.iType, CM_OBSERVABLE_MPP_RESULT);
    EXPECT_EQ(seen.uiStatus, RC_STATUS_SUCCESS);
    EXPECT_EQ(seen.nLegs, 1u);
    EXPECT_EQ(seen.nPlaces, 1u);
    EXPECT_GE(seen.dLength, dSearchDis);
    EXPECT_LT(seen.dLength - dSearchDis, seen.fLastLinkLength);
}

// A published deletion: the emptied result with type 4.
void ExpectDeletion(const MppSeen& seen)
{
    EXPECT_EQ(seen.iType, CM_OBSERVABLE_MPP_RESULT);
    EXPECT_EQ(seen.uiStatus, RC_STATUS_IDLE);
    EXPECT_EQ(seen.nLegs, 0u);
    EXPECT_EQ(seen.nPlaces, 0u);
    EXPECT_EQ(seen.dLength, 0.0);
}

std::size_t CountOf(const std::string& strText, const std::string& strWord)
{
    std::size_t n = 0;
    for (std::size_t i = strText.find(strWord); i != std::string::npos; i = strText.find(strWord, i + 1))
        ++n;
    return n;
}

class MppServiceTest : public MppMapSuite<MppServiceTest>
{
protected:
    void TearDown() override
    {
        Stop();
        MppMapSuite<MppServiceTest>::TearDown();
    }
    void Stop()
    {
        if (!m_pService)
            return;
        m_matcher.Detach(m_pService->GetObserver4MMResult());
        m_router.Detach(m_pService->GetObserver4MMResult());
        m_pService.reset();
    }

    // A service on the settings text (none: no settings file), on the
    // test's clock, observed by m_observer and fed by m_matcher.
    MppCalculationImp& Start(const char* pszConfig)
    {
        const std::string strPath = Suite::s_map->Dir() / "config/mppconfig.ini";
        std::remove(strPath.c_str());
        Stop();
        if (pszConfig != nullptr)
            Suite::s_map->Dir().WriteFile("config/mppconfig.ini", pszConfig);
        m_pService = std::make_unique<MppCalculationImp>();
        m_pService->SetClock([this] { return m_llNow.load(); });
        m_pService->Initialize();
        m_pService->SubscribeMppResult(&m_observer);
        m_matcher.Attach(m_pService->GetObserver4MMResult());
        m_router.Attach(m_pService->GetObserver4MMResult());
        return *m_pService;
    }

    // One matching result dOffset metres along the link at the test clock
    // llTick; waits for a plan it started.
    void Match(const std::string& strLink, double dOffset, float fSpeed, long long llTick)
    {
        m_llNow = llTick;
        _MM_MAP_MATCHING_RESULT result;
        result.m_stLinkKey = LinkOf(strLink);
        result.m_stLinkKey.m_usOrdinal = 3;  // the service looks at the link itself
        result.m_stMatchedPoint = PointAlong(strLink, dOffset);
        result.m_stPoint = result.m_stMatchedPoint;
        result.m_fSpeed = fSpeed;
        result.m_fHeading = 90.0f;
        result.m_bValid = true;
        m_matcher.Publish(&result);
        ASSERT_TRUE(m_pService->WaitForPlan(20000));
    }

    std::unique_ptr<MppCalculationImp> m_pService;
    RecordingObserver m_observer;
    TestPublisher m_matcher{CM_OBSERVABLE_MM_RESULT};
    TestPublisher m_router{CM_OBSERVABLE_RC_RESULT};
    std::atomic<long long> m_llNow{0};
};

TEST_F(MppServiceTest, SwitchedOffItNeverPlans)
{
    for (const char* pszConfig : {"Enable = 0\nSearchDis = 500\n", static_cast<const char*>(nullptr)})
    {
        OutputCapture output;
        MppCalculationImp& service = Start(pszConfig);
        EXPECT_FALSE(service.GetConfig().GetEnableFlag());
        const char* links[] = {"AB", "BC", "CD", "DE"};
        for (int i = 0; i < 100; ++i)
            Match(links[i % 4], 10.0 + i, 15.0f, 600LL * i);
        EXPECT_EQ(service.GetStatus(), RC_STATUS_IDLE);
        EXPECT_EQ(service.PlanMpp(), RC_STATUS_FAILED);  // no search to run
        EXPECT_EQ(m_observer.Count(), 0u);
        EXPECT_EQ(CountOf(output.Stop(), "MPP Length:"), 1u);  // the direct plan only
    }
}

TEST_F(MppServiceTest, TheFirstPlanWaitsForSpeedAndPublishesOneLegOfSearchDis)
{
    OutputCapture output;
    MppCalculationImp& service = Start("Enable = 1\n");
    EXPECT_TRUE(service.GetConfig().GetEnableFlag());
    EXPECT_EQ(service.GetConfig().GetMppSearchDis(), 2000);
    Match("AB", 50.0, 0.4f, 0);
    Match("AB", 50.0, 0.4f, 700);
    EXPECT_EQ(service.GetStatus(), RC_STATUS_IDLE);
    EXPECT_EQ(m_observer.Count(), 0u);

    Match("AB", 50.0, 0.6f, 800);
    EXPECT_EQ(service.GetStatus(), RC_STATUS_SUCCESS);
    const std::vector<MppSeen> seen = m_observer.Seen_();
    ASSERT_EQ(seen.size(), 1u);
    ExpectPath(seen[0], 2000.0);
    EXPECT_EQ(seen[0].keys, KeysOf({"AB", "BC", "CD", "DE", "EF", "FG", "GH"}));
    const std::string strOut = output.Stop();
    EXPECT_NE(strOut.find("MppCalculationImp::PlanMpp>>>"), std::string::npos) << strOut;
    const std::size_t iAt = strOut.find("MPP Length:");
    ASSERT_NE(iAt, std::string::npos) << strOut;
    EXPECT_NEAR(std::stod(strOut.substr(iAt + 11)), 2050.0, 1.0) << strOut;
}

TEST_F(MppServiceTest, MovementBeyondTheOvershootPlansAgainAtTheNextSample)
{
    MppCalculationImp& service = Start("Enable = 1\nSearchDis = 2000\n");
    Match("AB", 250.0, 5.0f, 0);  // a path of 2150 m: 150 m beyond SearchDis
    ASSERT_EQ(m_observer.Count(), 1u);
    EXPECT_NEAR(m_observer.Seen_()[0].dLength, 2150.0, 1.0);

    // Samples: the first 500 ms after the last, each adding its distance.
    Match("BC", 100.0, 5.0f, 300);  // within 500 ms: not sampled
    Match("BC", 10.0, 5.0f, 501);   // 60 m
    Match("BC", 70.0, 5.0f, 1100);  // 120 m
    EXPECT_EQ(m_observer.Count(), 1u);
    EXPECT_EQ(service.GetStatus(), RC_STATUS_SUCCESS);
    Match("BC", 110.0, 5.0f, 1550);  // 160 m, but only 450 ms since the sample
    EXPECT_EQ(m_observer.Count(), 1u);
    Match("BC", 110.0, 5.0f, 1601);  // 160 m, sampled: planned again
    const std::vector<MppSeen> seen = m_observer.Seen_();
    ASSERT_EQ(seen.size(), 3u);
    // The old path goes first, then the new one from the new place.
    ExpectDeletion(seen[1]);
    ExpectPath(seen[2], 2000.0);
    ASSERT_FALSE(seen[2].keys.empty());
    EXPECT_EQ(seen[2].keys.front(), KeysOf({"BC"}).front());

    // A path the road cut short is never planned again by movement.
    MppCalculationImp& again = Start("Enable = 1\n");
    Match("KL", 50.0, 5.0f, 10000);
    ASSERT_EQ(m_observer.Count(), 4u);
    EXPECT_NEAR(m_observer.Seen_()[3].dLength, 550.0, 1.0);
    for (int i = 1; i <= 10; ++i)
        Match(i <= 4 ? "KL" : "LM", i <= 4 ? 50.0 + 50 * i : 50.0 * (i - 4), 5.0f, 10000 + 600LL * i);
    EXPECT_EQ(m_observer.Count(), 4u);
    EXPECT_EQ(again.GetStatus(), RC_STATUS_SUCCESS);
}

TEST_F(MppServiceTest, AnActiveRouteDeletesThePathAndItsEndLetsTheNextPlanStart)
{
    MppCalculationImp& service = Start("Enable = 1\n");
    Match("AB", 50.0, 5.0f, 0);
    ASSERT_EQ(m_observer.Count(), 1u);

    RC_ROUT_CALCULATION_RESULT route;
    route.m_vecResult.push_back(new RCResult());
    route.m_vecPlace.resize(2);
    m_router.Publish(&route);
    EXPECT_TRUE(service.IsRouteActive());
    EXPECT_EQ(m_observer.Count(), 1u);  // nothing before the next matching result

    Match("AB", 60.0, 5.0f, 100);
    std::vector<MppSeen> seen = m_observer.Seen_();
    ASSERT_EQ(seen.size(), 2u);
    ExpectDeletion(seen[1]);
    Match("BC", 60.0, 5.0f, 5000);
    EXPECT_EQ(m_observer.Count(), 2u);

    // Places alone make a route too; an empty result ends it.
    RC_ROUT_CALCULATION_RESULT places;
    places.m_vecPlace.resize(2);
    m_router.Publish(&places);
    EXPECT_TRUE(service.IsRouteActive());
    RC_ROUT_CALCULATION_RESULT empty;
    m_router.Publish(&empty);
    EXPECT_FALSE(service.IsRouteActive());
    // The route has ended: the next result at speed plans afresh from where
    // the vehicle is.
    Match("CD", 60.0, 5.0f, 6000);
    seen = m_observer.Seen_();
    ASSERT_EQ(seen.size(), 3u);
    ExpectPath(seen[2], 2000.0);
    ASSERT_FALSE(seen[2].keys.empty());
    EXPECT_EQ(seen[2].keys.front(), KeysOf({"CD"}).front());
    route.clear();
}

TEST_F(MppServiceTest, WithoutASearchEveryPlanFailsAndTheNextOneWaitsForAnotherLink)
{
    OutputCapture output;
    MppCalculationImp& service = Start("Enable = 1\nMppAlgType = 1\n");
    Match("AB", 50.0, 5.0f, 0);
    EXPECT_EQ(service.GetStatus(), RC_STATUS_FAILED);
    Match("AB", 150.0, 5.0f, 600);  // the same link
    Match("AB", 250.0, 5.0f, 1200);
    EXPECT_EQ(CountOf(output.Peek(), "MPP Length:"), 1u);
    Match("BC", 50.0, 5.0f, 1800);  // another link: planned again
    EXPECT_EQ(CountOf(output.Stop(), "MPP Length:"), 2u);
    EXPECT_EQ(service.GetStatus(), RC_STATUS_FAILED);
    EXPECT_EQ(m_observer.Count(), 0u);
}

TEST_F(MppServiceTest, TheFlatFunctionsReachOneServiceUntilItIsDestroyed)
{
    Suite::s_map->Dir().WriteFile("config/mppconfig.ini", "Enable = 1\nSearchDis = 700\n");
    ASSERT_EQ(MPP_Initialize(), 0);
    MppCalculationImp* pService = GetSingleton4MppCalculationImp();
    EXPECT_EQ(GetMppConfig()->GetMppSearchDis(), 700);
    EXPECT_EQ(MPP_GetObserver4MMResult(), static_cast<CMObserver*>(pService));
    EXPECT_EQ(MPP_SubscribeMppResult(&m_observer), 0);
    EXPECT_EQ(MPP_PlanMpp(), RC_STATUS_FAILED);  // no place yet
    m_matcher.Attach(MPP_GetObserver4MMResult());
    m_llNow = 0;
    pService->SetClock([this] { return m_llNow.load(); });
    _MM_MAP_MATCHING_RESULT result;
    result.m_stLinkKey = LinkOf("CD");
    result.m_stMatchedPoint = PointAlong("CD", 100.0);
    result.m_fSpeed = 3.0f;
    result.m_fHeading = 90.0f;
    m_matcher.Publish(&result);
    ASSERT_TRUE(pService->WaitForPlan(20000));
    ASSERT_EQ(m_observer.Count(), 1u);
    EXPECT_EQ(m_observer.Seen_()[0].keys, KeysOf({"CD", "DE", "EF"}));
    EXPECT_EQ(MPP_PlanMpp(), RC_STATUS_SUCCESS);  // the deletion, then the path again
    EXPECT_EQ(m_observer.Count(), 3u);
    MPP_DeleteMpp();
    EXPECT_EQ(m_observer.Count(), 4u);
    MPP_DeleteMpp();  // nothing held: nothing published
    EXPECT_EQ(m_observer.Count(), 4u);
    m_matcher.Detach(pService);
    EXPECT_EQ(MPP_Destroy(), 0);
    EXPECT_NE(GetSingleton4MppCalculationImp()->GetStatus(), RC_STATUS_SUCCESS);  // a fresh one
    EXPECT_EQ(MPP_Destroy(), 0);
}

// Matching results at 10 Hz on the matcher's thread while another thread
// publishes routes and removes them and a third asks for deletions and
// plans of its own: every publication is whole and of type 4 (the thread
// sanitiser run checks the rest).
TEST_F(MppServiceTest, MatchingRoutesAndDeletionsOnThreeThreads)
{
    Start("Enable = 1\nSearchDis = 900\n");
    m_pService->SetClock([] { return GetTickCount(); });
    std::atomic<bool> bStop{false};
    std::thread matcher([&] {
        const char* links[] = {"AB", "BC", "CD", "DE", "EF", "FG"};
        _MM_MAP_MATCHING_RESULT result;
        result.m_fSpeed = 10.0f;
        result.m_fHeading = 90.0f;
        for (int i = 0; !bStop; ++i)
        {
            const char* pszLink = links[(i / 10) % 6];
            result.m_stLinkKey = LinkOf(pszLink);
            result.m_stMatchedPoint = PointAlong(pszLink, 10.0 * (i % 10) + 5.0);
            m_matcher.Publish(&result);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    std::thread router([&] {
        RC_ROUT_CALCULATION_RESULT route;
        route.m_vecResult.push_back(new RCResult());
        RC_ROUT_CALCULATION_RESULT empty;
        for (int i = 0; !bStop; ++i)
        {
            m_router.Publish(i % 2 == 0 ? &route : &empty);
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
        }
        route.clear();
    });
    std::thread deleter([&] {
        for (int i = 0; !bStop; ++i)
        {
            if (i % 2 == 0)
                m_pService->DeleteMpp();
            else
                m_pService->PlanMpp();
            std::this_thread::sleep_for(std::chrono::milliseconds(450));
        }
    });
    std::this_thread::sleep_for(std::chrono::seconds(10));
    bStop = true;
    matcher.join();
    router.join();
    deleter.join();
    ASSERT_TRUE(m_pService->WaitForPlan(20000));
    const std::vector<MppSeen> seen = m_observer.Seen_();
    EXPECT_GT(seen.size(), 2u);
    for (const MppSeen& s : seen)
    {
        if (s.nLegs == 0)
            ExpectDeletion(s);
        else
            ExpectPath(s, 900.0);
    }
}

}  // namespace
