#include <gtest/gtest.h>

#include <string>

#include "Common/CMCommon.h"
#include "Common/CMObservable.h"
#include "Common/log/CMLog.h"
#include "tests/support/LogCapture.h"
#include "MapDisplay/MDConfig.h"
#include "MapDisplay/MDInterface.h"
#include "MapEngine/DMMapScene.h"
#include "tests/support/TempDir.h"

using testsupport::LogCapture;
using testsupport::TempDir;

namespace
{
class TypedPublisher : public CMObservable
{
public:
    explicit TypedPublisher(int nType) { m_nType = nType; }
};

// A route of one leg with nLinks links; the caller owns it and clears it.
RC_ROUT_CALCULATION_RESULT MakeRoute(int nLinks, double dLength)
{
    RC_ROUT_CALCULATION_RESULT route;
    route.m_uiStatus = RC_STATUS_SUCCESS;
    route.m_dLength = dLength;
    RCResult* pLeg = new RCResult();
    for (int i = 0; i < nLinks; ++i)
    {
        RCResultLink* pLink = new RCResultLink();
        pLink->m_fLength = 10.0f * (i + 1);
        pLeg->m_vecLink.push_back(pLink);
    }
    route.m_vecResult.push_back(pLeg);
    route.m_vecPlace.resize(2);
    return route;
}

// The display module on a temporary executable directory; deleted after
// each test.
class MapDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(CM_InitializeFor(m_dir / "TAVRIN_SDK"), 0); }
    void TearDown() override
    {
        MD_Destroy();
        CM_Destroy();
    }
    TempDir m_dir;
};
}  // namespace

TEST_F(MapDisplayTest, BeforeAnyRouteTheResultIsIdleAndUnchanged)
{
    RC_ROUT_CALCULATION_RESULT out = MakeRoute(2, 5);
    EXPECT_EQ(MD_GetRCResult(out), 0);
    EXPECT_EQ(out.m_uiStatus, static_cast<unsigned int>(RC_STATUS_IDLE));
    EXPECT_TRUE(out.m_vecResult.empty());
    EXPECT_TRUE(out.m_vecPlace.empty());
    EXPECT_EQ(out.m_dLength, 0);
    EXPECT_FALSE(MD_IsRCResultChanged());

    _MM_MAP_MATCHING_RESULT mm;
    mm.m_fSpeed = 3;
    MD_GetMMResult(mm);
    EXPECT_EQ(mm.m_fSpeed, _MM_MAP_MATCHING_RESULT().m_fSpeed);
}

TEST_F(MapDisplayTest, TwoRoutesOneFetchGivesTheSecondAndClearsTheFlag)
{
    RC_ROUT_CALCULATION_RESULT a = MakeRoute(1, 100);
    RC_ROUT_CALCULATION_RESULT b = MakeRoute(3, 300);
    MD_SetRCResult(a);
    EXPECT_TRUE(MD_IsRCResultChanged());
    MD_SetRCResult(b);
    // The module keeps its own copies: the caller's legs can go.
    a.clear();
    b.clear();

    RC_ROUT_CALCULATION_RESULT out;
    MD_GetRCResult(out);
    EXPECT_FALSE(MD_IsRCResultChanged());
    EXPECT_EQ(out.m_dLength, 300);
    ASSERT_EQ(out.m_vecResult.size(), 1u);
    ASSERT_EQ(out.m_vecResult[0]->m_vecLink.size(), 3u);

    // The copy owns its legs: a later store frees only the module's own.
    RC_ROUT_CALCULATION_RESULT c = MakeRoute(1, 7);
    MD_SetRCResult(c);
    c.clear();
    EXPECT_EQ(out.m_vecResult[0]->m_vecLink[2]->m_fLength, 30.0f);
    EXPECT_TRUE(MD_IsRCResultChanged());
    out.clear();
}

TEST_F(MapDisplayTest, PublishedResultsAreTakenByTypeCode)
{
    RC_ROUT_CALCULATION_RESULT route = MakeRoute(2, 50);
    _MM_MAP_MATCHING_RESULT mm;
    mm.m_fSpeed = 12.5f;
    CMObserver* pObserver = MD_GetObserver4RCResult();
    ASSERT_EQ(pObserver, MD_GetObserver4MMResult());

    // Null publisher, null record and type codes 0 and 1: nothing changes.
    TypedPublisher none(CM_OBSERVABLE_NONE), position(CM_OBSERVABLE_VEHICLE_POSITION);
    TypedPublisher mmPub(CM_OBSERVABLE_MM_RESULT), rcPub(CM_OBSERVABLE_RC_RESULT), mppPub(CM_OBSERVABLE_MPP_RESULT);
    pObserver->Update(nullptr, &route);
    pObserver->Update(&none, &route);
    pObserver->Update(&position, &mm);
    pObserver->Update(&mmPub, nullptr);
    pObserver->Update(&rcPub, nullptr);
    EXPECT_FALSE(MD_IsRCResultChanged());
    _MM_MAP_MATCHING_RESULT mmOut;
    MD_GetMMResult(mmOut);
    EXPECT_EQ(mmOut.m_fSpeed, _MM_MAP_MATCHING_RESULT().m_fSpeed);

    pObserver->Update(&mmPub, &mm);
    MD_GetMMResult(mmOut);
    EXPECT_EQ(mmOut.m_fSpeed, 12.5f);
    EXPECT_FALSE(MD_IsRCResultChanged());

    pObserver->Update(&rcPub, &route);
    EXPECT_TRUE(MD_IsRCResultChanged());
    // A probable path replaces the route the route service has deleted; an
    // empty one (the path deleted) leaves an empty result and raises the
    // flag again.
    RC_ROUT_CALCULATION_RESULT empty;
    RC_ROUT_CALCULATION_RESULT out;
    MD_GetRCResult(out);
    EXPECT_EQ(out.m_vecResult.size(), 1u);
    pObserver->Update(&rcPub, &empty);
    pObserver->Update(&mppPub, &route);
    MD_GetRCResult(out);
    EXPECT_EQ(out.m_vecResult.size(), 1u);
    pObserver->Update(&mppPub, &empty);
    EXPECT_TRUE(MD_IsRCResultChanged());
    MD_GetRCResult(out);
    EXPECT_TRUE(out.m_vecResult.empty());
    EXPECT_EQ(out.m_uiStatus, static_cast<unsigned int>(RC_STATUS_IDLE));
    route.clear();
}

// A planned route stays until the route service replaces or deletes it: the
// most probable path module's empty deletion notice (sent once the route is
// planned) and a prediction finishing after the plan neither replace it nor
// raise the flag. The window's own emptied route (the user deleted it)
// counts as the route service's.
TEST_F(MapDisplayTest, APlannedRouteStaysWhenTheMostProbablePathComesOrGoes)
{
    CMObserver* pObserver = MD_GetObserver4RCResult();
    TypedPublisher rcPub(CM_OBSERVABLE_RC_RESULT), mppPub(CM_OBSERVABLE_MPP_RESULT);
    RC_ROUT_CALCULATION_RESULT route = MakeRoute(2, 50);
    RC_ROUT_CALCULATION_RESULT path = MakeRoute(4, 70);
    RC_ROUT_CALCULATION_RESULT empty;
    RC_ROUT_CALCULATION_RESULT out;

    pObserver->Update(&rcPub, &route);
    MD_GetRCResult(out);
    for (RC_ROUT_CALCULATION_RESULT* pPrediction : {&empty, &path})
    {
        pObserver->Update(&mppPub, pPrediction);
        EXPECT_FALSE(MD_IsRCResultChanged()) << pPrediction->m_vecResult.size() << " legs";
    }
    MD_GetRCResult(out);
    EXPECT_EQ(out.m_dLength, 50);

    // The user deletes the route in the window: a path is taken again.
    MD_SetRCResult(empty);
    MD_GetRCResult(out);
    EXPECT_TRUE(out.m_vecResult.empty());
    pObserver->Update(&mppPub, &path);
    EXPECT_TRUE(MD_IsRCResultChanged());
    MD_GetRCResult(out);
    EXPECT_EQ(out.m_dLength, 70);
    // A new plan replaces the path, and holds against the next one.
    pObserver->Update(&rcPub, &route);
    pObserver->Update(&mppPub, &path);
    MD_GetRCResult(out);
    EXPECT_EQ(out.m_dLength, 50);
    out.clear();
    route.clear();
    path.clear();
}

TEST_F(MapDisplayTest, ViewOperationsDoNothingAndTheSceneComesWithInitialize)
{
    EXPECT_EQ(GetMapScene(), nullptr);
    CMRect rect;
    CMPoint point(116.3, 39.9);
    EXPECT_EQ(MD_SetViewport(rect), 0);
    EXPECT_EQ(MD_MoveTo(point), 0);
    EXPECT_EQ(MD_SetScale(5), 0);
    EXPECT_EQ(MD_GetScale(), 0);
    EXPECT_EQ(MD_ZoomIn(), 0);
    EXPECT_EQ(MD_ZoomOut(), 0);
    EXPECT_EQ(MD_Refresh(), 0);

    m_dir.WriteFile("config/mdconfig.ini", "MapSceneViewportWidth = 800\nMapSceneViewportHeight=600\n");
    EXPECT_EQ(MD_Initialize(), 0);
    EXPECT_EQ(GetMDConfig()->GetMapSceneViewportWidth(), 800u);
    EXPECT_EQ(GetMDConfig()->GetMapSceneViewportHeight(), 600u);
    ASSERT_NE(GetMapScene(), nullptr);
    EXPECT_EQ(GetMapScene()->GetLevel(), 13);
    EXPECT_EQ(GetMapScene()->GetViewport().Width(), 0);
    EXPECT_EQ(GetMapScene()->GetViewport().Height(), 0);
    EXPECT_EQ(MD_SetLevel(12), 0);
    EXPECT_EQ(GetMapScene()->GetLevel(), 12);
}

TEST(MDConfigTest, ValuesAndMissingFile)
{
    struct Case
    {
        const char* pszText;
        unsigned int uiWidth;
        unsigned int uiHeight;
    };
    const Case cases[] = {
        {"MapSceneViewportWidth=800\nMapSceneViewportHeight=600\n", 800, 600},
        {"# nothing\n", 0, 0},
        {"MapSceneViewportWidth = abc\nMapSceneViewportHeight = -5\n", 0, 0},
        {"MapSceneViewportWidth = 12 # twelve\n", 12, 0},
    };
    TempDir dir;
    for (const Case& c : cases)
    {
        MDConfig config;
        EXPECT_EQ(config.LoadConfig(dir.WriteFile("mdconfig.ini", c.pszText)), 0) << c.pszText;
        EXPECT_EQ(config.GetMapSceneViewportWidth(), c.uiWidth) << c.pszText;
        EXPECT_EQ(config.GetMapSceneViewportHeight(), c.uiHeight) << c.pszText;
    }
    LogCapture log(GetSubLogger("MD"));
    MDConfig config;
    EXPECT_EQ(config.LoadConfig(dir / "missing.ini"), -1);
    EXPECT_EQ(config.GetMapSceneViewportWidth(), 0u);
    EXPECT_EQ(log.Messages().size(), 1u);
}
