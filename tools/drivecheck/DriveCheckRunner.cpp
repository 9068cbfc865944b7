// tavrin_drivecheck: the engine side of the drive check. It starts the real
// engine on a program directory, plans one route through the route service
// (several rounds of the same request), drives it along the route's own
// geometry at a steady speed in wall-clock time and stands at its end, and
// writes everything that went in and came out to a capture file: the
// request, each round's published route, the drive's line, every position
// fed, every matching result, every ADASIS v2 frame from a socket-pair CAN
// bus and every ADASIS v3 envelope from a ZeroMQ subscriber on port 7755,
// each with its wall-clock time; the capture is written once the drive is
// over and again after the engine has stopped. Or it writes the demo map's
// road and lane network. tools/drivecheck/drivecheck.py runs it and judges
// the captures.
//
//   tavrin_drivecheck --root DIR --network FILE
//   tavrin_drivecheck --root DIR --capture FILE --places LON,LAT,HEADING;LON,LAT,HEADING[;...]
//                     [--speed M/S] [--plan before|after] [--rounds N] [--stand SECONDS]
//
// The root is a program directory (config/ with CAN use and both ADASIS
// versions on, map/, logconfig.property, the DBC file); it becomes the
// working directory. A heading above 360 stands for none. The exit code is
// 0 when the capture (or the network) was written, 1 when not, 2 for bad
// arguments.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <linux/can.h>

#include "Common/CMCommon.h"
#include "Common/CMObservable.h"
#include "Common/communication/CanProcess/CommonCan.h"
#include "Common/communication/ZMQ/Subscriber.h"
#include "Common/log/CMLog.h"
#include "HorizonProvider/HProvider_V3/HProvider_V3_Protobuf/adasis_v3.pb.h"
#include "MapDisplay/MEInterface.h"
#include "MapMatching/MMInterface.h"
#include "RouteCalculation/RCInterface.h"
#include "RouteCalculation/RCRouteCalculation.h"
#include "tools/drivecheck/DrivePath.h"
#include "tools/drivecheck/JsonText.h"
#include "tools/drivecheck/NetworkDump.h"

using namespace drivecheck;

namespace {

struct Place
{
    double dLon = 0, dLat = 0, dHeading = 361;
};

struct Options
{
    std::string strRoot;
    std::string strNetwork;
    std::string strCapture;
    std::vector<Place> vecPlaces;
    double dSpeed = 20;
    bool bPlanBefore = true;
    int iRounds = 3;
    double dStand = 3;
};

// Seconds since the epoch: the one clock of every time in the capture.
double Now()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The capture's lines, gathered from several threads and written at the end.
class Capture
{
public:
    void Add(const JsonText& json) { AddLine(json.Text()); }
    void AddLine(const std::string& strLine)
    {
        std::lock_guard<std::mutex> guard(m_mtx);
        m_vecLines.push_back(strLine);
    }
    bool Write(const std::string& strFile)
    {
        std::lock_guard<std::mutex> guard(m_mtx);
        std::ofstream file(strFile);
        for (const std::string& strLine : m_vecLines)
            file << strLine << "\n";
        return static_cast<bool>(file);
    }

private:
    std::mutex m_mtx;
    std::vector<std::string> m_vecLines;
};

std::string Hex(const unsigned char* p, size_t n)
{
    static const char* const kDigits = "0123456789abcdef";
    std::string str;
    for (size_t i = 0; i < n; ++i)
    {
        str += kDigits[p[i] >> 4];
        str += kDigits[p[i] & 15];
    }
    return str;
}

// Every frame that reaches the peer end of the CAN bus, read on a thread of
// its own so that the engine's sender never waits on a full socket.
class FrameReader
{
public:
    FrameReader(int iFd, Capture& capture) : m_iFd(iFd), m_capture(capture), m_thread([this] { Read(); }) {}
    ~FrameReader() { Stop(); }
    void Stop()
    {
        m_bStop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    size_t Count() const { return m_nFrames.load(); }

private:
    void Read()
    {
        while (!m_bStop)
        {
            pollfd p{m_iFd, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            can_frame frame{};
            const ssize_t n = recv(m_iFd, &frame, sizeof(frame), 0);
            if (n <= 0)
                return;  // the engine closed its end
            if (n != static_cast<ssize_t>(sizeof(frame)))
                continue;
            JsonText json;
            json.Open().Key("kind").Str("v2").Key("t").Num(Now());
            json.Key("id").Int(frame.can_id).Key("data").Str(Hex(frame.data, 8)).Close();
            m_capture.Add(json);
            ++m_nFrames;
        }
    }

    int m_iFd;
    Capture& m_capture;
    std::atomic<bool> m_bStop{false};
    std::atomic<size_t> m_nFrames{0};
    std::thread m_thread;
};

// Every ADASIS v3 envelope published on port 7755, re-serialised as it was
// parsed, read on a thread of its own.
class EnvelopeReader
{
public:
    explicit EnvelopeReader(Capture& capture) : m_capture(capture), m_thread([this] { Read(); }) {}
    ~EnvelopeReader() { Stop(); }
    void Stop()
    {
        m_bStop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    bool Connected() const { return m_bConnected.load(); }

private:
    void Read()
    {
        std::unique_ptr<ZMQ::Subscriber> pSub;
        try
        {
            pSub = std::make_unique<ZMQ::Subscriber>("tcp://127.0.0.1:7755");
        }
        catch (const std::exception&)
        {
            std::fprintf(stderr, "tavrin_drivecheck: no ZeroMQ subscriber on port 7755\n");
            return;
        }
        m_bConnected = true;
        while (!m_bStop)
        {
            adasis_v3::v3_MessageOnBus envelope;
            if (pSub->recv(&envelope) != 0)
                continue;
            const double t = Now();
            std::string strBytes;
            envelope.SerializeToString(&strBytes);
            JsonText json;
            json.Open().Key("kind").Str("v3").Key("t").Num(t);
            json.Key("data").Str(Hex(reinterpret_cast<const unsigned char*>(strBytes.data()), strBytes.size()));
            json.Close();
            m_capture.Add(json);
        }
    }

    Capture& m_capture;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bConnected{false};
    std::thread m_thread;
};

void WriteLinkKey(JsonText& json, const GeoLineKey& key)
{
    json.OpenArray().Int(key.m_iTileId).Int(key.m_usIndex).Int(key.m_usOrdinal).CloseArray();
}

void WriteLaneKey(JsonText& json, const ME_LANE_LINK_KEY& key)
{
    const GeoLineKey& link = key.m_stSectionKey.m_stLinkKey;
    json.OpenArray().Int(link.m_iTileId).Int(link.m_usIndex).Int(link.m_usOrdinal);
    json.Int(key.m_stSectionKey.m_usLaneGroupId).Int(key.m_ucIndex).CloseArray();
}

void WritePlace(JsonText& json, const RCPlace& place)
{
    json.Open();
    json.Key("point").Point(place.m_stPoint.getX(), place.m_stPoint.getY());
    json.Key("matched").Point(place.m_stMatchedPoint.getX(), place.m_stMatchedPoint.getY());
    json.Key("link");
    WriteLinkKey(json, place.m_stLinkKey.m_stKey);
    json.Key("dir").Bool(place.m_stLinkKey.m_bDir);
    json.Key("lane");
    WriteLaneKey(json, place.m_stLaneLinkKey);
    json.Key("segment").Int(place.m_iSegment);
    json.Key("heading").Num(place.m_fHeading);
    json.Close();
}

void WriteResult(JsonText& json, const RC_ROUT_CALCULATION_RESULT& result)
{
    json.Open();
    json.Key("status").Int(result.m_uiStatus);
    json.Key("lane_data").Bool(result.m_bLaneData);
    json.Key("length").Num(result.m_dLength);
    json.Key("places").OpenArray();
    for (const RCPlace& place : result.m_vecPlace)
        WritePlace(json, place);
    json.CloseArray();
    json.Key("legs").OpenArray();
    for (const RCResult* pLeg : result.m_vecResult)
    {
        if (pLeg == nullptr)
            continue;
        json.Open();
        json.Key("length").Num(pLeg->m_dLength);
        json.Key("start");
        WritePlace(json, pLeg->m_stStart);
        json.Key("dest");
        WritePlace(json, pLeg->m_stDest);
        json.Key("links").OpenArray();
        for (const RCResultLink* pLink : pLeg->m_vecLink)
        {
            if (pLink == nullptr)
                continue;
            json.Open();
            json.Key("key");
            WriteLinkKey(json, pLink->m_stKey.m_stKey);
            json.Key("dir").Bool(pLink->m_stKey.m_bDir);
            json.Key("length").Num(pLink->m_fLength);
            json.Key("offset").Num(pLink->m_fOffset);
            json.Key("role").Int(pLink->m_iPlaceRole);
            json.Key("diff").Int(pLink->m_ucDiffId);
            json.Key("head").Point(pLink->m_stHead.getX(), pLink->m_stHead.getY());
            json.Key("tail").Point(pLink->m_stTail.getX(), pLink->m_stTail.getY());
            json.Key("groups").OpenArray();
            for (const RCLaneGroupInfo& group : pLink->m_vecLaneGroup)
            {
                json.Open();
                json.Key("link");
                WriteLinkKey(json, group.m_stKey.m_stLinkKey);
                json.Key("group").Int(group.m_stKey.m_usLaneGroupId);
                json.Key("offset").Num(group.m_fOffset);
                json.Key("length").Num(group.m_fLength);
                json.Key("dir").Bool(group.m_bDir);
                json.Key("lanes").OpenArray();
                for (const RCLaneInfo& lane : group.m_vecLaneInfo)
                {
                    json.Open().Key("key");
                    WriteLaneKey(json, lane.m_stKey);
                    json.Key("length").Num(lane.m_fLength).Key("change").Bool(lane.m_bLaneChange).Close();
                }
                json.CloseArray();
                json.Close();
            }
            json.CloseArray();
            json.Close();
        }
        json.CloseArray();
        json.Close();
    }
    json.CloseArray();
    json.Close();
}

// Keeps what the route service publishes: the record of the last result and
// an owning copy of the last one that holds a route.
class RouteRecorder : public CMObserver
{
public:
    ~RouteRecorder() override { Reset(); }
    void Update(CMObservable* pObservable, void* pRecord) override
    {
        if (pObservable == nullptr || pRecord == nullptr || pObservable->GetType() != CM_OBSERVABLE_RC_RESULT)
            return;
        const auto* pResult = static_cast<const RC_ROUT_CALCULATION_RESULT*>(pRecord);
        std::lock_guard<std::mutex> guard(m_mtx);
        m_json.Clear();
        WriteResult(m_json, *pResult);
        m_bPublished = true;
        if (m_pCapture != nullptr)
        {
            // A route published while driving (a new plan from the vehicle's
            // position, a deleted route).
            JsonText json;
            json.Open().Key("kind").Str("published").Key("t").Num(Now()).Key("status").Int(pResult->m_uiStatus);
            json.Key("legs").Int(static_cast<long long>(pResult->m_vecResult.size()));
            json.Key("length").Num(pResult->m_dLength).Close();
            m_pCapture->Add(json);
        }
        if (pResult->IsExistRoute())
        {
            ClearRoute();
            m_pRoute = pResult->clone();
        }
    }
    // Forgets what was published.
    void Reset()
    {
        std::lock_guard<std::mutex> guard(m_mtx);
        m_bPublished = false;
        m_json.Clear();
        ClearRoute();
    }
    bool Published()
    {
        std::lock_guard<std::mutex> guard(m_mtx);
        return m_bPublished;
    }
    std::string Json()
    {
        std::lock_guard<std::mutex> guard(m_mtx);
        return m_json.Text();
    }
    // The last route held, or null; valid until the next Update or Reset.
    const RC_ROUT_CALCULATION_RESULT* Route() const { return m_pRoute; }
    // From now on every publication is also written to the capture.
    void RecordInto(Capture* pCapture)
    {
        std::lock_guard<std::mutex> guard(m_mtx);
        m_pCapture = pCapture;
    }

private:
    void ClearRoute()
    {
        if (m_pRoute != nullptr)
        {
            m_pRoute->clear();
            delete m_pRoute;
            m_pRoute = nullptr;
        }
    }

    std::mutex m_mtx;
    bool m_bPublished = false;
    JsonText m_json;
    RC_ROUT_CALCULATION_RESULT* m_pRoute = nullptr;
    Capture* m_pCapture = nullptr;
};

// Every matching result, with its time.
class MatchRecorder : public CMObserver
{
public:
    explicit MatchRecorder(Capture& capture) : m_capture(capture) {}
    void Update(CMObservable* pObservable, void* pRecord) override
    {
        if (pObservable == nullptr || pRecord == nullptr || pObservable->GetType() != CM_OBSERVABLE_MM_RESULT)
            return;
        const auto* pResult = static_cast<const _MM_MAP_MATCHING_RESULT*>(pRecord);
        JsonText json;
        json.Open().Key("kind").Str("match").Key("t").Num(Now());
        json.Key("valid").Bool(pResult->m_bValid);
        json.Key("link");
        WriteLinkKey(json, pResult->m_stLinkKey);
        json.Key("dir").Bool(pResult->m_bDir);
        json.Key("lane");
        WriteLaneKey(json, pResult->m_stLaneLinkKey);
        json.Key("point").Point(pResult->m_stPoint.getX(), pResult->m_stPoint.getY());
        json.Key("matched").Point(pResult->m_stMatchedPoint.getX(), pResult->m_stMatchedPoint.getY());
        json.Key("heading").Num(pResult->m_fHeading).Key("link_angle").Num(pResult->m_fLinkAngle);
        json.Close();
        m_capture.Add(json);
        if (!pResult->m_bValid)
            return;
        ++m_nValid;
        // The matcher's first answer at a place can lack the lane it gives
        // a cycle later: an answer holds once the next one repeats it.
        std::lock_guard<std::mutex> guard(m_mtx);
        const bool bSame = m_nSame > 0 && pResult->m_stLinkKey == m_stLink && pResult->m_bDir == m_bDir &&
                           pResult->m_stLaneLinkKey == m_stLane;
        m_nSame = bSame ? m_nSame + 1 : 1;
        m_stLink = pResult->m_stLinkKey;
        m_bDir = pResult->m_bDir;
        m_stLane = pResult->m_stLaneLinkKey;
    }
    unsigned int Valid() const { return m_nValid.load(); }
    // Valid answers in a row naming the same link, direction and lane.
    unsigned int Same() const
    {
        std::lock_guard<std::mutex> guard(m_mtx);
        return m_nSame;
    }

private:
    Capture& m_capture;
    std::atomic<unsigned int> m_nValid{0};
    mutable std::mutex m_mtx;
    unsigned int m_nSame = 0;
    GeoLineKey m_stLink;
    bool m_bDir = false;
    ME_LANE_LINK_KEY m_stLane;
};

void Usage()
{
    std::fprintf(stderr,
                 "usage: tavrin_drivecheck --root DIR --network FILE\n"
                 "       tavrin_drivecheck --root DIR --capture FILE --places LON,LAT,HEADING;LON,LAT,HEADING[;...]\n"
                 "                         [--speed M/S] [--plan before|after] [--rounds N] [--stand SECONDS]\n");
}

bool ParsePlaces(const std::string& strValue, std::vector<Place>& vecPlaces)
{
    std::istringstream places(strValue);
    std::string strPlace;
    while (std::getline(places, strPlace, ';'))
    {
        std::istringstream stream(strPlace);
        Place place;
        char c1 = 0, c2 = 0;
        if (!(stream >> place.dLon >> c1 >> place.dLat >> c2 >> place.dHeading) || c1 != ',' || c2 != ',' ||
            !IsValidCoord(place.dLon, place.dLat) || !std::isfinite(place.dHeading))
            return false;
        vecPlaces.push_back(place);
    }
    return vecPlaces.size() >= 2;
}

bool ParseNumber(const std::string& strValue, double dMin, double dMax, double& dOut)
{
    char* pEnd = nullptr;
    const double d = std::strtod(strValue.c_str(), &pEnd);
    if (pEnd == strValue.c_str() || *pEnd != '\0' || !(d >= dMin && d <= dMax))
        return false;
    dOut = d;
    return true;
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string strArg = argv[i];
        const std::string strValue = argv[i + 1];
        double d = 0;
        if (strArg == "--root")
            options.strRoot = strValue;
        else if (strArg == "--network")
            options.strNetwork = strValue;
        else if (strArg == "--capture")
            options.strCapture = strValue;
        else if (strArg == "--places")
        {
            if (!ParsePlaces(strValue, options.vecPlaces))
                return false;
        }
        else if (strArg == "--speed" && ParseNumber(strValue, 0.5, 80, d))
            options.dSpeed = d;
        else if (strArg == "--plan" && (strValue == "before" || strValue == "after"))
            options.bPlanBefore = strValue == "before";
        else if (strArg == "--rounds" && ParseNumber(strValue, 1, 20, d))
            options.iRounds = static_cast<int>(d);
        else if (strArg == "--stand" && ParseNumber(strValue, 0, 60, d))
            options.dStand = d;
        else
            return false;
    }
    if (argc % 2 != 1 || options.strRoot.empty())
        return false;
    if (!options.strNetwork.empty())
        return options.strCapture.empty();
    return !options.strCapture.empty() && !options.vecPlaces.empty();
}

std::string g_strExeFile;

// One route link's stretch of the drive's line.
struct PathLink
{
    size_t nLeg = 0, nLink = 0;
    const RCResultLink* pLink = nullptr;
    double dFrom = 0, dTo = 0;  // metres along the drive's line
};

// The line the route drives: each leg's links joined in driving order (each
// link's line turned round where the route travels it against its
// digitisation), from the leg's start place to its destination, the places
// taken onto the leg's first and last link; and where each link lies on it.
DrivePath RoutePath(const RC_ROUT_CALCULATION_RESULT& route, const DemoScene& scene, std::vector<PathLink>& vecLinks,
                    std::string& strWhy)
{
    DrivePath path;
    for (size_t nLeg = 0; nLeg < route.m_vecResult.size(); ++nLeg)
    {
        const RCResult* pLeg = route.m_vecResult[nLeg];
        if (pLeg == nullptr || pLeg->m_vecLink.empty())
            continue;
        DrivePath legPath;
        std::vector<PathLink> vecLegLinks;
        int iFirstEnd = -1, iLastStart = 0;
        for (size_t i = 0; i < pLeg->m_vecLink.size(); ++i)
        {
            const RCResultLink* pLink = pLeg->m_vecLink[i];
            std::vector<GeoPoint> vecLine = scene.LinkLine(pLink->m_stKey.m_stKey);
            if (vecLine.size() < 2)
            {
                strWhy = "a route link is not in the map";
                return DrivePath();
            }
            if (!pLink->m_stKey.m_bDir)
                std::reverse(vecLine.begin(), vecLine.end());
            const int iStart = std::max(0, static_cast<int>(legPath.Points().size()) - 1);
            if (i + 1 == pLeg->m_vecLink.size())
                iLastStart = iStart;
            legPath.Append(vecLine);
            const int iEnd = static_cast<int>(legPath.Points().size()) - 1;
            if (i == 0)
                iFirstEnd = iEnd;
            PathLink stretch;
            stretch.nLeg = nLeg;
            stretch.nLink = i;
            stretch.pLink = pLink;
            stretch.dFrom = legPath.DistanceOf(static_cast<size_t>(iStart));
            stretch.dTo = legPath.DistanceOf(static_cast<size_t>(iEnd));
            vecLegLinks.push_back(stretch);
        }
        const CMPoint& start = pLeg->m_stStart.m_stPoint;
        const CMPoint& dest = pLeg->m_stDest.m_stPoint;
        const double dFrom = legPath.Project(GeoPoint{start.getX(), start.getY()}, 0, iFirstEnd);
        double dTo = legPath.Project(GeoPoint{dest.getX(), dest.getY()}, iLastStart, -1);
        if (dTo < dFrom)
            dTo = dFrom;
        const double dBase = path.Length();
        path.Append(legPath.Cut(dFrom, dTo).Points());
        for (PathLink& stretch : vecLegLinks)
        {
            stretch.dFrom = dBase + std::max(0.0, std::min(stretch.dFrom, dTo) - dFrom);
            stretch.dTo = dBase + std::max(0.0, std::min(stretch.dTo, dTo) - dFrom);
            vecLinks.push_back(stretch);
        }
    }
    if (path.Empty())
        strWhy = "the route has no length";
    return path;
}

// Feeds one position to the matcher and records it.
void Feed(Capture& capture, const GeoPoint& point, double dDistance, double dHeading, double dSpeed)
{
    _MM_VEHICLE_POSITION position;
    position.m_stPoint = CMPoint(point.dLon, point.dLat);
    position.m_stOriPoint = position.m_stPoint;
    position.m_fHeading = static_cast<float>(dHeading);
    position.m_fSpeed = static_cast<float>(dSpeed);
    const double t = Now();
    position.m_llTimestamp = static_cast<long long>(t * 1000);
    MM_SetVehiclePosition(&position);
    JsonText json;
    json.Open().Key("kind").Str("fed").Key("t").Num(t).Key("at").Point(point.dLon, point.dLat);
    json.Key("d").Num(dDistance).Key("heading").Num(dHeading).Key("speed").Num(dSpeed).Close();
    capture.Add(json);
}

std::vector<RCPlace> Request(const Options& options)
{
    std::vector<RCPlace> vecPlaces;
    for (size_t i = 0; i < options.vecPlaces.size(); ++i)
    {
        RCPlace place;
        place.m_uiType =
            i == 0 ? RC_PLACE_START : (i + 1 == options.vecPlaces.size() ? RC_PLACE_DEST : RC_PLACE_VIA);
        place.m_stPoint = CMPoint(options.vecPlaces[i].dLon, options.vecPlaces[i].dLat);
        place.m_fHeading = static_cast<float>(options.vecPlaces[i].dHeading);
        vecPlaces.push_back(place);
    }
    return vecPlaces;
}

// Plans the rounds and records each; the status of the last.
int PlanRounds(const Options& options, RouteRecorder& routes, Capture& capture)
{
    int iStatus = 0;
    for (int r = 1; r <= options.iRounds; ++r)
    {
        routes.Reset();
        std::vector<RCPlace> vecPlaces = Request(options);
        RCCond cond;
        cond.m_uiCond = RC_COND_RECOMMEND;
        const double t = Now();
        iStatus = RC_PlanRoute(vecPlaces, cond);
        JsonText head;
        head.Open().Key("kind").Str("round").Key("t").Num(t).Key("round").Int(r).Key("status").Int(iStatus);
        head.Key("published").Bool(routes.Published());
        JsonText places;
        places.OpenArray();
        for (const RCPlace& place : GetSingleton4RouteCalculation()->GetRCPlaces())
            WritePlace(places, place);
        places.CloseArray();
        // The head without its closing brace, then the published result and
        // the places the service holds after matching.
        std::string strLine = head.Text();
        const std::string strResult = routes.Json();
        if (!strResult.empty())
            strLine += ",\"result\":" + strResult;
        strLine += ",\"places\":" + places.Text() + "}";
        capture.AddLine(strLine);
    }
    return iStatus;
}

int RunRoute(const Options& options)
{
    Capture capture;
    {
        JsonText json;
        json.Open().Key("kind").Str("request").Key("t").Num(Now()).Key("speed").Num(options.dSpeed);
        json.Key("plan").Str(options.bPlanBefore ? "before" : "after").Key("rounds").Int(options.iRounds);
        json.Key("places").OpenArray();
        for (const Place& place : options.vecPlaces)
            json.OpenArray().Num(place.dLon).Num(place.dLat).Num(place.dHeading).CloseArray();
        json.CloseArray().Close();
        capture.Add(json);
    }

    int fds[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0)
    {
        std::fprintf(stderr, "tavrin_drivecheck: no socket pair for the CAN bus\n");
        return 1;
    }
    FrameReader frames(fds[1], capture);
    EnvelopeReader envelopes(capture);
    MatchRecorder matches(capture);
    RouteRecorder routes;

    ME_Initialize();
    if (!GetSingleton4CommonCan()->zevra_UseCan())
        std::fprintf(stderr, "tavrin_drivecheck: CAN use is off in config/hmiconfig.ini\n");
    GetSingleton4CommonCan()->zevra_AttachCAN(fds[0]);
    MM_SubscribeMMResult(&matches);
    RC_SubscribeRCResult(&routes);
    std::unique_ptr<DemoScene> pScene = std::make_unique<DemoScene>();

    const auto tick = std::chrono::milliseconds(100);
    int iStatus = 0;
    if (options.bPlanBefore)
        iStatus = PlanRounds(options, routes, capture);
    else
    {
        // At the start, as if arriving there, until the matcher has it and
        // gives the same answer twice (link, direction and lane): the rounds
        // then plan from one start.
        const Place& first = options.vecPlaces.front();
        const GeoPoint at{first.dLon, first.dLat};
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; i < 50 && matches.Same() < 2; ++i)
        {
            Feed(capture, at, -1, first.dHeading <= 360 ? first.dHeading : 0, options.dSpeed);
            next += tick;
            std::this_thread::sleep_until(next);
        }
        iStatus = PlanRounds(options, routes, capture);
    }

    std::string strWhy;
    DrivePath path;
    std::vector<PathLink> vecLinks;
    if (iStatus == 1 && routes.Route() != nullptr)
        path = RoutePath(*routes.Route(), *pScene, vecLinks, strWhy);
    else
        strWhy = "no route to drive";
    routes.RecordInto(&capture);
    {
        JsonText json;
        json.Open().Key("kind").Str("path").Key("length").Num(path.Length());
        json.Key("why").Str(strWhy).Key("line").OpenArray();
        for (const GeoPoint& point : path.Points())
            json.Point(point.dLon, point.dLat);
        json.CloseArray();
        json.Key("links").OpenArray();
        for (const PathLink& stretch : vecLinks)
        {
            json.Open().Key("leg").Int(static_cast<long long>(stretch.nLeg));
            json.Key("index").Int(static_cast<long long>(stretch.nLink)).Key("key");
            WriteLinkKey(json, stretch.pLink->m_stKey.m_stKey);
            json.Key("dir").Bool(stretch.pLink->m_stKey.m_bDir);
            json.Key("from").Num(stretch.dFrom).Key("to").Num(stretch.dTo);
            json.Key("lanes").Bool(!stretch.pLink->m_vecLaneGroup.empty()).Close();
        }
        json.CloseArray().Close();
        capture.Add(json);
    }

    if (!path.Empty())
    {
        // The drive: a position every 100 ms, dSpeed metres a second along the
        // line; then standing at its end.
        const double dLength = path.Length();
        auto next = std::chrono::steady_clock::now();
        double dDistance = 0;
        for (int k = 0; dDistance < dLength; ++k)
        {
            dDistance = std::min(dLength, options.dSpeed * 0.1 * k);
            double dHeading = 0;
            const GeoPoint point = path.PointAt(dDistance, &dHeading);
            Feed(capture, point, dDistance, dHeading, options.dSpeed);
            next += tick;
            std::this_thread::sleep_until(next);
        }
        double dHeading = 0;
        const GeoPoint end = path.PointAt(dLength, &dHeading);
        for (int k = 0; k < static_cast<int>(options.dStand * 10); ++k)
        {
            Feed(capture, end, dLength, dHeading, 0);
            next += tick;
            std::this_thread::sleep_until(next);
        }
    }
    // The last cycles' output; the capture so far is written before the
    // engine stops, so that a run whose shut-down hangs (and is killed) can
    // still be judged.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    capture.Write(options.strCapture);  // a failure is reported after shut-down

    pScene.reset();
    GetSingleton4RouteCalculation()->Detach(&routes);
    ME_Destroy();
    frames.Stop();
    envelopes.Stop();
    {
        JsonText json;
        json.Open().Key("kind").Str("end").Key("t").Num(Now()).Key("frames").Int(static_cast<long long>(frames.Count()));
        json.Key("subscriber").Bool(envelopes.Connected()).Close();
        capture.Add(json);
    }
    if (!capture.Write(options.strCapture))
    {
        std::fprintf(stderr, "tavrin_drivecheck: cannot write %s\n", options.strCapture.c_str());
        return 1;
    }
    return 0;
}

int WriteNetworkFile(const Options& options)
{
    ME_Initialize();
    bool bOk = false;
    {
        DemoScene scene;
        bOk = WriteNetwork(scene, options.strNetwork);
    }
    ME_Destroy();
    if (!bOk)
        std::fprintf(stderr, "tavrin_drivecheck: cannot write %s\n", options.strNetwork.c_str());
    return bOk ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options))
    {
        Usage();
        return 2;
    }
    // As the program does: its directory is the working directory (the DBC
    // file is read by bare name), logging first, and the engine finds
    // config/ and map/ beside "its executable".
    if (chdir(options.strRoot.c_str()) != 0)
    {
        std::fprintf(stderr, "tavrin_drivecheck: no directory %s\n", options.strRoot.c_str());
        return 1;
    }
    InitLog4cplus(options.strRoot + "/logconfig.property");
    g_strExeFile = options.strRoot + "/TAVRIN_SDK";
    MEModuleCalls calls = MEDefaultModuleCalls();
    calls.CM_Initialize = [] { return CM_InitializeFor(g_strExeFile); };
    ME_SetModuleCalls(&calls);

    const int iResult = options.strNetwork.empty() ? RunRoute(options) : WriteNetworkFile(options);
    ShutdownLogger();
    return iResult;
}
