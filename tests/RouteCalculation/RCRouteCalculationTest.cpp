// The route-calculation service on a small drawn town: request statuses,
// publication, passed places and the reroute task, with the real matcher
// (without its worker) matching the places; and a long leg on the generated
// levels map with the default settings.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Common/CMObservable.h"
#include "Common/CMSingleton.h"
#include "Common/CMThreadPool.h"
#include "Common/CMTile.h"
#include "MapEngine/DMInterface.h"
#include "MapMatching/MMInterface.h"
#include "MapMatching/MMMapMatching.h"
#include "RouteCalculation/RCBiDirAStarWithUpLevelAlgImp.h"
#include "RouteCalculation/RCInterface.h"
#include "RouteCalculation/RCRouteCalculation.h"
#include "RouteCalculation/RCUpwardLevel.h"
#include "tests/support/BuiltMapSuite.h"
#include "tests/support/LogCapture.h"
#include "tests/support/OutputCapture.h"
#include "tools/ndsgen/RoadScenarios.h"
#include "tools/ndsgen/Scenarios.h"

namespace {

using testsupport::LonLat;

// What an observer saw of one published result.
struct Seen
{
    // The fields are plain copies, so a test can read them after the published result has been
    // changed or freed.
    unsigned int uiStatus = 0;
    // 0 marks a route that was emptied.
    size_t nLegs = 0;
    std::vector<RCPlace> vecPlaces;
    std::vector<double> vecLegLength;
    std::vector<float> vecLegFirstOffset;
    // Links of the first leg only; the other legs are seen through their length and first offset.
    std::vector<RC_LINK_KEY> vecFirstLegLinks;
    double dLength = 0;
    // The thread Update ran on, which tells a plan made by the caller from a reroute made by a
    // task.
    std::thread::id thread;
};

// Turns each published route into a Seen and keeps them in the order they arrive. Update can run
// on the test's thread and on that of a reroute task, hence the lock around the list.
class Recorder : public CMObserver
{
public:
    void Update(CMObservable* pObservable, void* pRecord) override
    {
        // The type is checked before the cast below, because a void pointer does not tell what
        // record it points to.
        if (pObservable == nullptr || pObservable->GetType() != CM_OBSERVABLE_RC_RESULT || pRecord == nullptr)
            return;
        const auto* pResult = static_cast<const RC_ROUT_CALCULATION_RESULT*>(pRecord);
        Seen seen;
        seen.uiStatus = pResult->m_uiStatus;
        seen.nLegs = pResult->m_vecResult.size();
        seen.vecPlaces = pResult->m_vecPlace;
        seen.dLength = pResult->m_dLength;
        seen.thread = std::this_thread::get_id();
        for (const RCResult* pLeg : pResult->m_vecResult)
        {
            seen.vecLegLength.push_back(pLeg->m_dLength);
            // A real offset is not negative, so -1 stands apart as the sign of a leg without
            // links.
            seen.vecLegFirstOffset.push_back(pLeg->m_vecLink.empty() ? -1.0f : pLeg->m_vecLink.front()->m_fOffset);
        }
        if (!pResult->m_vecResult.empty())
        {
            for (const RCResultLink* pLink : pResult->m_vecResult.front()->m_vecLink)
                seen.vecFirstLegLinks.push_back(pLink->m_stKey);
        }
        // Locked only for the push: the copy above works on local data and needs no lock.
        std::lock_guard<std::mutex> guard(m_mtx);
        m_vecSeen.push_back(seen);
    }
    // Hands over what was seen since the last call and leaves the list empty. Tests also call it
    // just to drop earlier publications, so that the counts that follow start from 0.
    std::vector<Seen> Take()
    {
        std::lock_guard<std::mutex> guard(m_mtx);
        std::vector<Seen> out;
        out.swap(m_vecSeen);
        return out;
    }

private:
    std::mutex m_mtx;
    std::vector<Seen> m_vecSeen;
};

// The matcher's publisher, as the service hears it.
class MatchPublisher : public CMObservable
{
public:
    // Observers tell publishers apart by this type, as Recorder does.
    MatchPublisher() { m_nType = CM_OBSERVABLE_MM_RESULT; }
    // Taken by value because Notify gets a pointer to non-const data; callers can publish the same
    // const result again and again.
    void Publish(_MM_MAP_MATCHING_RESULT result)
    {
        SetChanged();
        CMObservable::Notify(&result);
    }
};

// A block of two squares, 20 m a cell: AB, BC, DE, EF 120 m east-west
// (digitised eastward), AD, BE, CF 60 m north-south (digitised southward).
class RouteServiceTest : public testsupport::BuiltMapSuite<RouteServiceTest>
{
public:
    // One character is one cell: from A to B are 6 columns, 6 x 20 = 120 m, and from A to D 3
    // rows, 60 m. Offsets in the tests rest on these lengths.
    static void Build(testsupport::RoadMapBuilder& b)
    {
        b.Sketch(R"(
            A-----B-----C
            |     |     |
            |     |     |
            D-----E-----F
        )",
                 20.0);
    }

protected:
    // The map must exist before the settings file can be written into its directory, and the file
    // must be there before SetUp calls RC_Initialize. Level climbing is turned off for this small
    // town.
    static void SetUpTestSuite()
    {
        BuiltMapSuite::SetUpTestSuite();
        s_map->Dir().WriteFile("config/rcconfig.ini", "RCAlgType = 1\nUpLevelEnable = 0\n");
        ASSERT_EQ(DM_Initialize(), 0);
    }
    // Closes the map access before the base class takes the map away, the reverse of the set-up.
    static void TearDownTestSuite()
    {
        DM_Destroy();
        BuiltMapSuite::TearDownTestSuite();
    }
    // Each test gets a fresh matcher and service. Both must be up before the recorder and the
    // publisher are connected, since those calls go to the running service.
    void SetUp() override
    {
        testsupport::OutputCapture quiet;
        ASSERT_EQ(GetSingleton4MapMatching()->Initialize(false), 0);
        ASSERT_EQ(RC_Initialize(), 0);
        RC_SubscribeRCResult(&m_recorder);
        m_publisher.Attach(RC_GetObserver4MMResult());
    }
    // The wait comes first: a reroute still running would use the service, the matcher and the
    // recorder while they are being taken down. The thread pool goes last, when nothing can hand
    // it work any more.
    void TearDown() override
    {
        EXPECT_TRUE(GetSingleton4RouteCalculation()->WaitRerouteIdle(10000));
        EXPECT_EQ(RC_Destroy(), 0);
        // Asked after RC_Destroy on purpose: the question must still be answered, with no, when no
        // service is running.
        EXPECT_FALSE(RC_IsArrivedDest());
        EXPECT_EQ(MM_Destroy(), 0);
        CMSingleton<CMThreadPool>::DestroySingletonInstance();
    }

    // The offset is in metres from the start of the digitisation: 30 on CF lies 30 m south of C,
    // whichever way the vehicle drives.
    static CMPoint Along(const std::string& strLink, double dOffset)
    {
        const LonLat p = s_builder->PointAlong(strLink, dOffset);
        return CMPoint(p.dLon, p.dLat);
    }
    // 500 m south of E: no road within reach.
    static CMPoint Nowhere()
    {
        const LonLat e = s_builder->PointOf("E");
        // A degree of latitude is about 111 km, so 0.0045 degrees make about 500 m.
        return CMPoint(e.dLon, e.dLat - 0.0045);
    }
    // The default heading 361 lies outside the 0 to 360 degrees of a real one, so a place given no
    // heading cannot be taken for one heading north.
    static RCPlace Place(const CMPoint& point, unsigned int uiType, float fHeading = 361.0f)
    {
        RCPlace place;
        place.m_uiType = uiType;
        place.m_stPoint = point;
        place.m_fHeading = fHeading;
        return place;
    }
    // The direction true means along the digitisation: AB with true is driven east, CF with false
    // is driven north.
    static RC_LINK_KEY Key(const std::string& strLink, bool bDir)
    {
        const LinkKey key = s_builder->LinkKeyOf(strLink);
        return RC_LINK_KEY(GeoLineKey(key.m_iTileId, key.m_usIndex, 0), bDir);
    }
    // Works on its own copy of the places, so the caller's list stays as it was. What the plan
    // prints is caught and handed out only if asked for; otherwise it is dropped to keep the test
    // output short.
    static int Plan(std::vector<RCPlace> places, std::string* pOut = nullptr)
    {
        testsupport::OutputCapture capture;
        RCCond cond;
        const int iStatus = RC_PlanRoute(places, cond);
        const std::string strOut = capture.Stop();
        if (pOut != nullptr)
            *pOut = strOut;
        return iStatus;
    }
    // A matching result at the point, as the matcher's worker would publish
    // it (its one-shot match gives link, direction, segment and foot).
    static _MM_MAP_MATCHING_RESULT MatchAt(const CMPoint& point, float fHeading, bool bOffCourse = false)
    {
        // The match fills in link, direction, segment and foot; the raw point, the heading and the
        // off-course mark are then set by hand, which lets a test declare a vehicle off course
        // wherever it likes.
        testsupport::OutputCapture quiet;
        _MM_MAP_MATCHING_RESULT result = MM_MapMatching(point, fHeading, 13, false);
        EXPECT_TRUE(result.m_bValid);
        result.m_stPoint = point;
        result.m_fHeading = fHeading;
        result.m_bOffCourse = bOffCourse;
        return result;
    }
    // Start on AB 20 m from A eastward, via on BC, destination on EF.
    static std::vector<RCPlace> ThreePlaces()
    {
        // Only the start carries a heading, 90 for east, which settles the direction on the
        // two-way link AB.
        return {Place(Along("AB", 20), RC_PLACE_START, 90.0f), Place(Along("BC", 60), RC_PLACE_VIA),
                Place(Along("EF", 60), RC_PLACE_DEST)};
    }

    // Members of the fixture live until after TearDown, so the service is destroyed before its
    // observer and its publisher are.
    Recorder m_recorder;
    MatchPublisher m_publisher;
};

// Runs each request from an empty service and compares the returned status with what observers
// heard. Requests that fail here publish nothing, as no route is held that could be dropped.
TEST_F(RouteServiceTest, StatusOfARequestFollowsWhereItsPlacesMatch)
{
    struct Case
    {
        const char* pszName;
        std::vector<RCPlace> vecPlaces;
        int iStatus;
        bool bPublished;
    };
    // On one link and direction, 50 - 20 = 30 m is too close, while 80 - 20 = 60 m is planned. The
    // same 30 m in opposite directions pass, as the places then differ in direction. When start
    // and destination both fail to match, the start is the one reported.
    const Case cases[] = {
        {"same link and direction 30 m apart",
         {Place(Along("AB", 20), RC_PLACE_START, 90.0f), Place(Along("AB", 50), RC_PLACE_DEST)}, RC_STATUS_TOO_CLOSE,
         false},
        {"same link and direction 60 m apart",
         {Place(Along("AB", 20), RC_PLACE_START, 90.0f), Place(Along("AB", 80), RC_PLACE_DEST)}, RC_STATUS_SUCCESS,
         true},
        {"same link, opposite directions, 30 m apart",
         {Place(Along("AB", 50), RC_PLACE_START, 270.0f), Place(Along("AB", 20), RC_PLACE_DEST)}, RC_STATUS_SUCCESS,
         true},
        {"start unmatched (destination too)",
         {Place(Nowhere(), RC_PLACE_START), Place(Along("BC", 20), RC_PLACE_VIA), Place(Nowhere(), RC_PLACE_DEST)},
         RC_STATUS_START_UNMATCHED, false},
        {"destination unmatched",
         {Place(Along("AB", 20), RC_PLACE_START), Place(Along("BC", 20), RC_PLACE_VIA), Place(Nowhere(), RC_PLACE_DEST)},
         RC_STATUS_DEST_UNMATCHED, false},
        {"via unmatched",
         {Place(Along("AB", 20), RC_PLACE_START), Place(Nowhere(), RC_PLACE_VIA), Place(Along("EF", 20), RC_PLACE_DEST)},
         RC_STATUS_VIA_UNMATCHED, false},
        {"a single unmatched place", {Place(Nowhere(), RC_PLACE_START)}, RC_STATUS_START_UNMATCHED, false},
        {"a single matched place", {Place(Along("AB", 20), RC_PLACE_START)}, RC_STATUS_FAILED, false},
    };
    for (const Case& c : cases)
    {
        // Drops the route of the case before. That can publish an emptied result, so the recorder
        // is emptied after it and not before; otherwise a planned case would count two
        // publications.
        RC_DeleteRoute();
        m_recorder.Take();
        EXPECT_EQ(Plan(c.vecPlaces), c.iStatus) << c.pszName;
        const std::vector<Seen> seen = m_recorder.Take();
        EXPECT_EQ(seen.size(), c.bPublished ? 1u : 0u) << c.pszName;
        if (c.bPublished && !seen.empty())
        {
            EXPECT_EQ(seen.back().uiStatus, static_cast<unsigned int>(c.iStatus)) << c.pszName;
        }
    }

    // The opposite-direction pair: the start matched against AB, the
    // destination along it. The vehicle heads west, and so does the leg:
    // eastwards its start link would count its part and 50 m for leaving
    // against the heading.
    RC_DeleteRoute();
    m_recorder.Take();
    ASSERT_EQ(Plan({Place(Along("AB", 50), RC_PLACE_START, 270.0f), Place(Along("AB", 20), RC_PLACE_DEST)}),
              RC_STATUS_SUCCESS);
    const std::vector<Seen> seen = m_recorder.Take();
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_EQ(seen[0].vecPlaces.size(), 2u);
    EXPECT_EQ(seen[0].vecPlaces[0].m_stLinkKey, Key("AB", false));
    // Without a heading the destination is matched along the digitisation, although the leg
    // arrives against it. The key of a place and that of the leg's link may thus differ in
    // direction.
    EXPECT_EQ(seen[0].vecPlaces[1].m_stLinkKey, Key("AB", true));
    ASSERT_FALSE(seen[0].vecFirstLegLinks.empty());
    EXPECT_EQ(seen[0].vecFirstLegLinks, (std::vector<RC_LINK_KEY>{Key("AB", false)}));
    // A via place's and a destination's heading never reaches matching.
    for (const RCPlace& place : seen[0].vecPlaces)
    {
        // Starts are left out, since the start here was given 270. The other places must still
        // have the 361 they came with.
        if (place.m_uiType != RC_PLACE_START)
        {
            EXPECT_EQ(place.m_fHeading, 361.0f);
        }
    }
}

// Tells apart two requests that cannot give a route: an empty list leaves the held route alone,
// while a single place costs it even though the call then fails.
TEST_F(RouteServiceTest, AnEmptyRequestReadsAndPublishesNothing)
{
    ASSERT_EQ(Plan(ThreePlaces()), RC_STATUS_SUCCESS);
    m_recorder.Take();
    std::string strOut;
    EXPECT_EQ(Plan({}, &strOut), RC_STATUS_FAILED);
    EXPECT_TRUE(m_recorder.Take().empty());
    EXPECT_EQ(strOut, "");
    // The held route stays.
    EXPECT_EQ(GetSingleton4RouteCalculation()->GetRCPlaces().size(), 3u);

    // A single place drops the held route first (published empty).
    EXPECT_EQ(Plan({Place(Nowhere(), RC_PLACE_START)}), RC_STATUS_START_UNMATCHED);
    const std::vector<Seen> seen = m_recorder.Take();
    // One publication, the emptied route; the failure itself reaches the caller only as the
    // returned status.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].nLegs, 0u);
}

TEST_F(RouteServiceTest, AThreePlacePlanPublishesTwoJoinedLegsAfterTheEmptiedRoute)
{
    // Gives the service a route to drop, so that the next plan has to publish the emptied one
    // first.
    ASSERT_EQ(Plan({Place(Along("DE", 20), RC_PLACE_START, 90.0f), Place(Along("EF", 90), RC_PLACE_DEST)}),
              RC_STATUS_SUCCESS);
    m_recorder.Take();

    std::string strOut;
    ASSERT_EQ(Plan(ThreePlaces(), &strOut), RC_STATUS_SUCCESS);
    const std::vector<Seen> seen = m_recorder.Take();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].nLegs, 0u);
    EXPECT_EQ(seen[0].uiStatus, static_cast<unsigned int>(RC_STATUS_IDLE));
    const Seen& route = seen[1];
    EXPECT_EQ(route.uiStatus, static_cast<unsigned int>(RC_STATUS_SUCCESS));
    ASSERT_EQ(route.nLegs, 2u);
    EXPECT_EQ(route.vecPlaces.size(), 3u);
    EXPECT_EQ(route.vecLegFirstOffset[0], 0.0f);
    // Offsets run on over the whole route: the second leg starts where the first one ends. The
    // cast is needed because offsets are float and lengths double.
    EXPECT_FLOAT_EQ(route.vecLegFirstOffset[1], static_cast<float>(route.vecLegLength[0]));
    EXPECT_DOUBLE_EQ(route.dLength, route.vecLegLength[0] + route.vecLegLength[1]);
    // The caller's thread hears it before RC_PlanRoute returns.
    EXPECT_EQ(route.thread, std::this_thread::get_id());
    // Matched places are kept: start on AB eastward.
    EXPECT_EQ(route.vecPlaces[0].m_stLinkKey, Key("AB", true));

    // Counts how often a text occurs in the printed output, so that a place printed twice is
    // noticed as well as one left out.
    auto count = [&](const std::string& strText) {
        size_t n = 0;
        for (size_t i = strOut.find(strText); i != std::string::npos; i = strOut.find(strText, i + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("Startplace:"), 1u) << strOut;
    EXPECT_EQ(count("Passplace:"), 1u) << strOut;
    EXPECT_EQ(count("Destplace:"), 1u) << strOut;
    const CMPoint start = Along("AB", 20);
    char szStart[64];
    // Built with the same eight decimals as the expected print. The service must therefore print
    // the point as it was given, not its matched foot on the road.
    std::snprintf(szStart, sizeof szStart, "Startplace:%.8f,%.8f\n", start.getX(), start.getY());
    EXPECT_NE(strOut.find(szStart), std::string::npos) << strOut;
    char szLength[64];
    std::snprintf(szLength, sizeof szLength, "Route Length:%.8f\n", route.dLength);
    EXPECT_NE(strOut.find(szLength), std::string::npos) << strOut;
}

TEST_F(RouteServiceTest, ALegToAPlaceAheadOnItsOwnLinkEndsAtThatPlace)
{
    // Start and via place 80 m apart on AB (120 m): the first leg is those
    // 80 m, not the start's part up to B.
    ASSERT_EQ(Plan({Place(Along("AB", 10), RC_PLACE_START, 90.0f), Place(Along("AB", 90), RC_PLACE_VIA),
                    Place(Along("EF", 60), RC_PLACE_DEST)}),
              RC_STATUS_SUCCESS);
    const std::vector<Seen> seen = m_recorder.Take();
    ASSERT_FALSE(seen.empty());
    const Seen& route = seen.back();
    ASSERT_EQ(route.nLegs, 2u);
    // 90 - 10 = 80 m. The start's part up to B would be 120 - 10 = 110 m, far outside the
    // tolerance of half a metre.
    EXPECT_NEAR(route.vecLegLength[0], 80.0, 0.5);
    EXPECT_FLOAT_EQ(route.vecLegFirstOffset[1], static_cast<float>(route.vecLegLength[0]));
    EXPECT_DOUBLE_EQ(route.dLength, route.vecLegLength[0] + route.vecLegLength[1]);
}

// Feeds matching results to the service one at a time and reads the marks after each. A place
// counts only when the one before it is passed, and only on its link, in its direction and close
// to its point. Reaching the last one deletes the route.
TEST_F(RouteServiceTest, PlacesArePassedInOrderAndTheDestinationEndsTheRoute)
{
    ASSERT_EQ(Plan(ThreePlaces()), RC_STATUS_SUCCESS);
    m_recorder.Take();
    RCRouteCalculation* pService = GetSingleton4RouteCalculation();
    const std::vector<RCPlace> places = pService->GetRCPlaces();
    ASSERT_EQ(places.size(), 3u);
    // Asks the service anew on each call; the list of places taken above is a copy and would not
    // show later marks.
    auto passed = [&] {
        std::vector<bool> out;
        for (const RCPlace& place : pService->GetRCPlaces())
            out.push_back(place.m_bPassed);
        return out;
    };

    // The via place before the start: not marked.
    m_publisher.Publish(MatchAt(places[1].m_stMatchedPoint, 90.0f));
    EXPECT_EQ(passed(), std::vector<bool>({false, false, false}));
    // On place 0's link but 10 m before it: not reached.
    m_publisher.Publish(MatchAt(Along("AB", 10), 90.0f));
    EXPECT_EQ(passed(), std::vector<bool>({false, false, false}));
    // On the link, within 2 m, the wrong way: not reached.
    m_publisher.Publish(MatchAt(Along("AB", 21), 270.0f));
    EXPECT_EQ(passed(), std::vector<bool>({false, false, false}));
    // On the link and direction with a matched point of unknown distance
    // (outside the map's box): not reached.
    _MM_MAP_MATCHING_RESULT unknown = MatchAt(Along("AB", 21), 90.0f);
    // Link and direction stay right, so the missing distance alone must keep the place unmarked.
    unknown.m_stMatchedPoint = CMPoint();
    m_publisher.Publish(unknown);
    EXPECT_EQ(passed(), std::vector<bool>({false, false, false}));
    // 1 m past the start at 20 m and heading the right way: the first place is passed.
    m_publisher.Publish(MatchAt(Along("AB", 21), 90.0f));
    EXPECT_EQ(passed(), std::vector<bool>({true, false, false}));
    // The same spot that was ignored at the beginning counts now, because place 0 has been passed.
    m_publisher.Publish(MatchAt(places[1].m_stMatchedPoint, 90.0f));
    EXPECT_EQ(passed(), std::vector<bool>({true, true, false}));
    EXPECT_FALSE(RC_IsArrivedDest());
    // Passing a place changes the marks only; observers hear nothing until the route itself
    // changes.
    EXPECT_TRUE(m_recorder.Take().empty());

    testsupport::OutputCapture capture;
    m_publisher.Publish(MatchAt(places[2].m_stMatchedPoint, 90.0f));
    const std::string strOut = capture.Stop();
    EXPECT_NE(strOut.find("DeleteRoute\n"), std::string::npos);
    const std::vector<Seen> seen = m_recorder.Take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].uiStatus, static_cast<unsigned int>(RC_STATUS_IDLE));
    EXPECT_EQ(seen[0].nLegs, 0u);
    EXPECT_TRUE(pService->GetRCPlaces().empty());
    // Arriving deletes the route, and the flag is down again when Publish returns. Observers
    // notice the arrival by the emptied route.
    EXPECT_FALSE(RC_IsArrivedDest());
    EXPECT_FALSE(pService->IsArrivedDest());
}

// Follows an off-course result to the new route: a task on another thread takes the vehicle's
// match as the start and keeps the destination. It also checks what must not start a task, namely
// a running simulation and a repeat of the same link and segment.
TEST_F(RouteServiceTest, LeavingTheRouteRunsOneRerouteFromTheVehicle)
{
    ASSERT_EQ(Plan({Place(Along("AB", 20), RC_PLACE_START, 90.0f), Place(Along("EF", 60), RC_PLACE_DEST)}),
              RC_STATUS_SUCCESS);
    m_recorder.Take();
    RCRouteCalculation* pService = GetSingleton4RouteCalculation();

    // While the drive simulation runs: no reroute.
    RC_SetSimulateDrive(true);
    const CMPoint vehicle = Along("CF", 30);
    m_publisher.Publish(MatchAt(vehicle, 0.0f, true));
    EXPECT_TRUE(pService->WaitRerouteIdle(5000));
    // The count of tasks is checked as well as the silence of the recorder, since a task that
    // started and failed might publish nothing.
    EXPECT_EQ(pService->GetRerouteTaskCount(), 0u);
    EXPECT_TRUE(m_recorder.Take().empty());
    RC_SetSimulateDrive(false);

    // Off course on CF driving north (against its digitisation).
    const _MM_MAP_MATCHING_RESULT result = MatchAt(vehicle, 0.0f, true);
    // CF is digitised southward, so driving north gives false. The checks on the new start below
    // rely on this.
    ASSERT_FALSE(result.m_bDir);
    {
        testsupport::OutputCapture quiet;
        m_publisher.Publish(result);
        // A second result on the same link and segment starts nothing more.
        m_publisher.Publish(result);
        ASSERT_TRUE(pService->WaitRerouteIdle(10000));
        // Sent again once the task has finished: the repeat is refused for being on the same link
        // and segment, not just because a task is busy.
        m_publisher.Publish(result);
        ASSERT_TRUE(pService->WaitRerouteIdle(10000));
    }
    EXPECT_EQ(pService->GetRerouteTaskCount(), 1u);
    const std::vector<Seen> seen = m_recorder.Take();
    // First the emptied old route, then the new one.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].nLegs, 0u);
    const Seen& route = seen[1];
    EXPECT_EQ(route.uiStatus, static_cast<unsigned int>(RC_STATUS_SUCCESS));
    EXPECT_NE(route.thread, std::this_thread::get_id());
    ASSERT_EQ(route.vecPlaces.size(), 2u);
    // Compared exactly, because the new start must be the vehicle's own point and not one worked
    // out again.
    EXPECT_EQ(route.vecPlaces[0].m_stPoint.getX(), vehicle.getX());
    EXPECT_EQ(route.vecPlaces[0].m_stPoint.getY(), vehicle.getY());
    // The vehicle's place: its link in the direction it drives, its segment
    // and matched point (the search itself may leave a two-way start link
    // either way).
    EXPECT_EQ(route.vecPlaces[0].m_stLinkKey, Key("CF", false));
    EXPECT_EQ(route.vecPlaces[0].m_iSegment, result.m_iSegment);
    EXPECT_EQ(route.vecPlaces[0].m_stMatchedPoint.getX(), result.m_stMatchedPoint.getX());
    EXPECT_EQ(route.vecPlaces[0].m_stMatchedPoint.getY(), result.m_stMatchedPoint.getY());
    ASSERT_FALSE(route.vecFirstLegLinks.empty());
    // Compares the link without its direction, which the search may choose for itself on a two-way
    // link.
    EXPECT_EQ(route.vecFirstLegLinks.front().m_stKey, Key("CF", false).m_stKey);
    EXPECT_EQ(pService->GetStatus(), RC_STATUS_SUCCESS);
}

// Plans on this thread while another one keeps reporting a vehicle off course, so that plans and
// reroutes meet over the same held route. Each plan must succeed, and at least one reroute must
// have been started in between.
TEST_F(RouteServiceTest, PlansFromOneThreadWhileResultsRerouteFromAnother)
{
    ASSERT_EQ(Plan(ThreePlaces()), RC_STATUS_SUCCESS);
    // Three different links in turn: a result on the same link and segment as the last would start
    // no reroute.
    const std::vector<_MM_MAP_MATCHING_RESULT> offCourse = {MatchAt(Along("CF", 30), 0.0f, true),
                                                            MatchAt(Along("DE", 30), 90.0f, true),
                                                            MatchAt(Along("AD", 30), 180.0f, true)};
    // Shared by both threads without a lock, hence atomic.
    std::atomic<bool> bStop{false};
    std::atomic<size_t> nPublished{0};
    int nSuccess = 0;
    bool bIdle = false;
    {
        testsupport::OutputCapture quiet;
        std::thread matcher([&] {
            for (size_t i = 0; !bStop.load(); ++i)
            {
                // Goes round the three results: CF, DE, AD and CF again.
                m_publisher.Publish(offCourse[i % offCourse.size()]);
                ++nPublished;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        for (int i = 0; i < 200; ++i)
        {
            std::vector<RCPlace> places = ThreePlaces();
            RCCond cond;
            if (RC_PlanRoute(places, cond) == RC_STATUS_SUCCESS)
                ++nSuccess;
            // A plan running holds reroutes off, so back-to-back plans may
            // leave a loaded machine's matcher no moment to start one: every
            // tenth plan waits for a result published wholly after it (the
            // second to complete from now), which finds no plan running.
            if (i % 10 == 0)
            {
                // The count is read after the plan has returned. The next result to complete may
                // have begun while the plan was still running, so only the second one surely began
                // after it: hence nNow + 2.
                const size_t nNow = nPublished.load();
                // Ends the wait after 10 seconds if the other thread gets no further, so that the
                // test fails instead of hanging.
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (nPublished.load() < nNow + 2 && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        }
        // Stop, join, then wait: as long as the matcher thread publishes, a new task could start
        // right after the service was found idle.
        bStop = true;
        matcher.join();
        bIdle = GetSingleton4RouteCalculation()->WaitRerouteIdle(10000);
    }
    EXPECT_TRUE(bIdle);
    EXPECT_EQ(nSuccess, 200);
    EXPECT_GT(GetSingleton4RouteCalculation()->GetRerouteTaskCount(), 0u);
    m_recorder.Take();
}

TEST(RouteServiceConfigTest, WithoutSettingsFileTheDefaultsHoldAndOneLineIsLogged)
{
    // This map comes without a settings file, and the log is caught before RC_Initialize, which is
    // when the settings are read.
    testsupport::NdsTestMap map("small");
    testsupport::LogCapture log;
    ASSERT_EQ(RC_Initialize(), 0);
    const RCConfig& config = GetSingleton4RouteCalculation()->GetConfig();
    EXPECT_EQ(config.GetRCAlgType(), 1);
    EXPECT_TRUE(config.GetUpLevelEnableFlag());
    EXPECT_EQ(config.GetRCCloseListSize(), 1000);
    EXPECT_EQ(config.GetRCDistance(), 20000);
    size_t nMissing = 0;
    // Counted rather than just searched for, because the missing file must be reported once and
    // not for each setting.
    for (const std::string& strMessage : log.Messages())
    {
        if (strMessage.find("rcconfig.ini") != std::string::npos)
            ++nMissing;
    }
    EXPECT_EQ(nMissing, 1u) << log.Joined();
    EXPECT_EQ(RC_Destroy(), 0);
}

// The middle of a link of the levels network (degrees).
CMPoint Middle(const ndsgen::RoadNetwork& network, const std::string& strLink)
{
    // Looks a node up by its name; an unknown name gives a default point, not an error.
    auto point = [&network](const std::string& strNode) {
        for (const ndsgen::RoadNode& node : network.vecNodes)
        {
            if (node.strName == strNode)
                return CMPoint(node.dLon, node.dLat);
        }
        return CMPoint();
    };
    for (const ndsgen::RoadLink& link : network.vecLinks)
    {
        if (link.strName == strLink)
        {
            const CMPoint a = point(link.strFrom);
            const CMPoint b = point(link.strTo);
            // The mean of the two end nodes lies on the link only as long as it runs straight
            // between them.
            return CMPoint((a.getX() + b.getX()) / 2, (a.getY() + b.getY()) / 2);
        }
    }
    return CMPoint();
}

TEST(RouteServiceLevelsTest, TheDefaultSettingsPlanALongLegByClimbing)
{
    // No settings file: the defaults, level climbing included.
    testsupport::NdsTestMap map("levels");
    // Generated here for the coordinates of its nodes, from which the start and the destination
    // are taken by link name.
    const ndsgen::RoadNetwork network = ndsgen::LevelRoadNetwork(ndsgen::LEVELS_SPAN_KM);
    ASSERT_EQ(DM_Initialize(), 0);
    {
        testsupport::OutputCapture quiet;
        ASSERT_EQ(GetSingleton4MapMatching()->Initialize(false), 0);
        ASSERT_EQ(RC_Initialize(), 0);
    }
    EXPECT_TRUE(GetSingleton4RouteCalculation()->GetConfig().GetUpLevelEnableFlag());
    // Asks for the algorithm the way these settings choose it and checks its class, before a plan
    // relies on it.
    std::unique_ptr<IRCAlgImp> pAlg = RCRouteCalculation::CreateLinkAlg(GetSingleton4RouteCalculation()->GetConfig());
    EXPECT_NE(dynamic_cast<RCBiDirAStarWithUpLevelAlgImp*>(pAlg.get()), nullptr);
    // Freed before the plan, so that the check for an empty g_mapRCBiDirAStarImp below is not
    // about the instance made here.
    pAlg.reset();

    Recorder recorder;
    RC_SubscribeRCResult(&recorder);
    recorder.Take();
    std::vector<RCPlace> places(2);
    places[0].m_uiType = RC_PLACE_START;
    places[0].m_stPoint = Middle(network, "A10_5A10_6");
    places[0].m_fHeading = 361.0f;
    places[1].m_uiType = RC_PLACE_DEST;
    places[1].m_stPoint = Middle(network, "B0_5B0_6");
    places[1].m_fHeading = 361.0f;
    testsupport::OutputCapture capture;
    const int iStatus = RC_PlanRoute(places, RCCond());
    const std::string strOutput = capture.Stop();
    EXPECT_EQ(iStatus, RC_STATUS_SUCCESS);
    // The climb can be seen only in the printed text: the links of the finished route are all on
    // level 13 and do not show which level the search used.
    EXPECT_NE(strOutput.find("UpLevel:10LinkKey:"), std::string::npos) << strOutput;
    // Nothing of the search may stay behind in this global map once the plan has returned.
    EXPECT_TRUE(g_mapRCBiDirAStarImp.empty());
    const std::vector<Seen> seen = recorder.Take();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().uiStatus, RC_STATUS_SUCCESS);
    // Town A, the motorway (269 links) and town B, all on level 13.
    EXPECT_GT(seen.back().vecFirstLegLinks.size(), 290u);
    // Each link must be one of level 13, also on the long middle part where the search had
    // climbed.
    for (const RC_LINK_KEY& key : seen.back().vecFirstLegLinks)
        EXPECT_EQ(GetLevelViaTileId(key.m_stKey.m_iTileId), 13);

    // Taken down in the same order as in the fixture: wait for reroutes, then the service, the
    // matcher and the pool, and the map access last.
    EXPECT_TRUE(GetSingleton4RouteCalculation()->WaitRerouteIdle(10000));
    EXPECT_EQ(RC_Destroy(), 0);
    EXPECT_EQ(MM_Destroy(), 0);
    CMSingleton<CMThreadPool>::DestroySingletonInstance();
    DM_Destroy();
}

}  // namespace
