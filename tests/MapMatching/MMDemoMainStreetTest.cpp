// The matcher on the demo town with the display's scene loaded beside it, as
// in the running program: along the main street over the tile border at T21,
// westward from T31 to T11 (link T21T11 starts with a piece of no length and
// its road lies in its next piece, in the western tile) and eastward from T11
// to T31 (link T11T21 ends with a piece of no length in the eastern tile),
// following a route over the street's links.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Common/CMGeoCalc.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/DMMapScene.h"
#include "MapMatching/MMMapMatching.h"
#include "tests/support/DemoPlaces.h"
#include "tests/support/NdsTestMap.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/RoadMapBuilder.h"
#include "tools/ndsgen/RoadScenarios.h"

namespace {

// The data manager on the demo map, and the display's scene over the main
// street; both go with the holder.
struct DemoWithDisplay
{
    DemoWithDisplay() : map("demo")
    {
        testsupport::OutputCapture quiet;
        bOpen = DM_Initialize() == 0;
        if (!bOpen)
            return;
        pDisplay = DM_AllocMapScene(MAP_APP_DISPLAY, 13, CMSize(0.1, 0.1));
        if (pDisplay != nullptr)
            pDisplay->MoveTo(testsupport::DemoNodePoint("T21"));
    }
    ~DemoWithDisplay()
    {
        testsupport::OutputCapture quiet;
        if (pDisplay != nullptr)
            DM_FreeMapScene(pDisplay);
        if (bOpen)
            DM_Destroy();
    }
    DemoWithDisplay(const DemoWithDisplay&) = delete;
    DemoWithDisplay& operator=(const DemoWithDisplay&) = delete;

    testsupport::NdsTestMap map;
    bool bOpen = false;
    DMMapScene* pDisplay = nullptr;
};

// Along the main street over the tile border at T21, one way and the other,
// every 10 m from halfway along the first link to the end of the second,
// following a route over the street's links. The link of each way that
// meets T21 from the other tile does so by a piece that is a mere point.
void DriveOverTheTileBorder(const std::vector<std::string>& links, float fHeading, int nMinCycles)
{
    DemoWithDisplay demo;
    ASSERT_TRUE(demo.bOpen);
    ASSERT_NE(demo.pDisplay, nullptr);
    const ndsgen::RoadNetworkIds ids = testsupport::PlacedIds(ndsgen::DemoRoadNetwork());
    auto isLink = [&](const GeoLineKey& key, const std::string& strLink) {
        const ndsgen::RoadElementId& id = ids.mapLinks.at(strLink);
        return key.m_iTileId == id.iTileId && key.m_usIndex == id.usIndex;
    };

    std::unique_ptr<MMMapMatching> pMatcher(new MMMapMatching());
    ASSERT_EQ(pMatcher->Initialize(false), 0);
    RC_ROUT_CALCULATION_RESULT route;
    route.m_uiStatus = RC_STATUS_SUCCESS;
    RCResult* pLeg = new RCResult();
    for (const std::string& strLink : links)
    {
        const ndsgen::RoadElementId& id = ids.mapLinks.at(strLink);
        RCResultLink* pLink = new RCResultLink();
        pLink->m_stKey = RC_LINK_KEY(GeoLineKey(id.iTileId, id.usIndex, 0), true);
        pLeg->m_vecLink.push_back(pLink);
    }
    route.m_vecResult.push_back(pLeg);
    pMatcher->SetRCResult(&route);
    route.clear();

    // The nodes of the first two links: from, the border at T21, to.
    const std::string& strFirst = links[0];
    const std::string& strSecond = links[1];
    const CMPoint from = testsupport::DemoPointBetween(strFirst.substr(0, 3), strFirst.substr(3), 0.5);
    const CMPoint border = testsupport::DemoNodePoint(strFirst.substr(3));
    const CMPoint to = testsupport::DemoNodePoint(strSecond.substr(3));
    ASSERT_DOUBLE_EQ(from.getY(), to.getY());
    const double dMetres = CalcSphericalDistance(from, to);
    const double dBorder = CalcSphericalDistance(from, border);
    int nCycles = 0;
    for (double d = 0; d < dMetres; d += 10.0)
    {
        SCOPED_TRACE(d);
        _MM_VEHICLE_POSITION position;
        position.m_stPoint = CMPoint(from.getX() + (to.getX() - from.getX()) * d / dMetres, from.getY());
        position.m_stOriPoint = position.m_stPoint;
        position.m_fHeading = fHeading;
        position.m_fSpeed = 10;
        std::string strOut;
        bool bPublished = false;
        {
            testsupport::OutputCapture capture;
            pMatcher->SetVehiclePosition(&position);
            bPublished = pMatcher->Run();
            strOut = capture.Stop();
        }
        ASSERT_TRUE(bPublished);
        ++nCycles;
        const _MM_MAP_MATCHING_RESULT& result = pMatcher->GetCurResult();
        const GeoLineKey& key = result.m_stLinkKey;
        const std::string strKey = std::to_string(key.m_iTileId) + "-" + std::to_string(key.m_usIndex) + "-" +
                                   std::to_string(key.m_usOrdinal);
        // Past the border (not on it) the vehicle is on the second link.
        EXPECT_TRUE(isLink(key, d < dBorder ? strFirst : strSecond)) << strKey;
        EXPECT_FALSE(result.m_bOffCourse) << strKey;
        EXPECT_EQ(strOut.find("noMatchIDis:"), std::string::npos) << strOut;
        // The lanes of the street's way, which the horizon places the
        // vehicle by.
        EXPECT_TRUE(result.m_stLaneLinkKey.IsInit()) << strKey;
        EXPECT_TRUE(isLink(result.m_stLaneSectionKey.m_stLinkKey, d < dBorder ? strFirst : strSecond)) << strKey;
    }
    EXPECT_GT(nCycles, nMinCycles);
}

TEST(MMDemoMainStreetTest, WestwardOverTheTileBorderTheRouteIsFollowedLinkByLink)
{
    DriveOverTheTileBorder({"T31T21", "T21T11", "T11T01"}, 270, 90);
}

TEST(MMDemoMainStreetTest, EastwardOverTheTileBorderTheRouteIsFollowedLinkByLink)
{
    DriveOverTheTileBorder({"T11T21", "T21T31"}, 90, 50);
}

}  // namespace
