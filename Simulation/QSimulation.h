#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

#include <QFile>
#include <QThread>

#include "Common/CMPoint.h"
#include "Common/CMRect.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELaneLayer.h"
#include "MapMatching/MMRecords.h"
#include "MapView/KSimuData.h"
#include "RouteCalculation/RCResult.h"

class MELaneLink;
class QConfig;

// Where the simulated vehicle is. Route-shape driving uses every field;
// lane-level driving only the segment (the index of the current lane-path
// segment) and the state. All zero when constructed.
struct KSegIndex
{
    RC_LINK_KEY m_stLinkKey{GeoLineKey(0, 0, 0), false};  // route link being driven
    std::int16_t m_sLeg = 0;          // number (from 1) of the last leg whose destination was reached
    std::int16_t m_sOrdinal = 0;      // geo-line ordinal within the route link
    std::int16_t m_sDestOrdinal = 0;  // geo-line ordinal of the leg's destination
    std::int16_t m_sSegment = 0;      // shape-segment index (lane level: lane-path segment)
    std::int16_t m_sDestSegment = 0;  // shape-segment index of the destination
    // Route shape: 1 driving, 2 the leg's destination fixed, 3 re-found after a
    // mode change. Lane level: 1 path just built, 3 driving.
    std::int16_t m_sState = 0;
};

// A simulated vehicle that drives the current route on a thread of its own.
// Every step (the step time, 100 ms, after the step's own work) it advances
// the speed in centimetres along the route, either on the road shapes of the
// route links (route-shape mode) or on one lane-level path built from the
// route's lane links with Bézier lane changes (lane-level mode), and hands
// the position to map matching as if it came from the vehicle bus.
//
// Positions are degrees (x longitude, y latitude, z altitude), headings
// degrees clockwise from north, lengths centimetres, the speed centimetres
// per step.
//
// Threads: construction, the commands, the slots and destruction run on the
// GUI thread; run() and everything it calls on the simulation thread. The
// commands only set atomic members that the run loop reads. The destructor
// waits for the thread: call Stop() first.
class QSimulation : public QThread
{
    Q_OBJECT

public:
    static constexpr unsigned int MIN_SPEED = 100;   // cm per step
    static constexpr unsigned int MAX_SPEED = 5000;  // cm per step

    // Copies the current route (MD_GetRCResult), connects the bus, empties
    // the shared lane path and, when the settings ask for it, creates or
    // empties "simlog.txt" in the working directory. config is not owned.
    QSimulation(QConfig* config, QObject* parent = nullptr);
    // Waits for the thread, frees the scene and the route copy.
    ~QSimulation() override;

    // The thread body: prepares the drive, steps until the route end or
    // Stop, closes the log and emits PostSimulationStatus(5).
    void run() override;
    // The start of the drive (degrees) and its heading (stored only).
    virtual void setStartPosition(double x, double y, double z, double heading);
    // Allocates the simulation's scene with the size of the route rectangle
    // and moves it to the rectangle's centre.
    virtual void LoadMapSence();
    // The route's box in degrees.
    virtual void SetRect(CMRect rect);
    // Prepares route-shape driving; false when the route has no leg.
    virtual bool LoadSimluData();

    // Builds (or, after a lane link was missing, resumes) the lane path;
    // false when the route has no leg.
    bool LoadSimluDataHD();

    // Commands (GUI thread): each only sets a member.
    void Pause() { m_bPause = true; }
    void Resume() { m_bPause = false; }
    void Stop() { m_bRunning = false; }
    void SetSpeed(unsigned int uiSpeed) { m_uiSpeed = uiSpeed; }
    unsigned int GetSpeed() const { return m_uiSpeed; }
    // The next higher speed (steps of 50 up to 1000, 500 up to 3000, then
    // 1000), at most MAX_SPEED.
    void SpeedUp();
    // The next lower speed, the step taken from the speed before the change;
    // MIN_SPEED at or below it.
    void SpeedDown();
    bool isHighestSpeed() const { return m_uiSpeed == MAX_SPEED; }
    bool isLowestSpeed() const { return m_uiSpeed == MIN_SPEED; }
    bool IsWorking() const { return m_bWorking; }
    // Lane-level driving for the run (set before start; without relocation).
    void IsHDLevel(bool bHD) { m_bHDMode = bHD; }
    bool IsHDMode() const { return m_bHDMode; }
    // While set, positions are not handed to map matching.
    static void SetSimulationLCM(bool bLCM) { g_bSimLCM = bLCM; }

    // The position feed: hands the position to map matching, moves the scene
    // there and appends a log line when logging is on.
    virtual void SetMMPosition(double x, double y, double z, double heading);

    // Route-shape driving. One step of step cm: 1 when the route end has
    // been reached, else 0.
    int CalcNextPoint(int step);
    // Moves along one route link from (ordinal, segment) by step cm; true
    // when the step ended on it (newPosition, leftover = what is left of the
    // segment), false when it ran off the link or reached the leg's
    // destination (leftover = what is left of the step).
    bool CalcPosition(RCResultLink* pLink, short ordinal, short segment, CMPoint& current, CMPoint& newPosition,
                      double remaining, double step, double& leftover);
    // Feeds the point part/length (whole cm) of the way from from to to, with
    // the heading from from to to. A length of 0 gives to.
    void CalcPosition(CMPoint& from, CMPoint& to, CMPoint& result, int length, int part);
    // Fixes the destination (place n) of leg n on its last route link.
    void CalDestPositon(RC_ROUT_CALCULATION_RESULT& route, RCResultLink* pLink, short n);
    // On the destination's segment: length := the destination length.
    void SetDestLenth(short ordinal, short segment, double& length);
    // Shape points of geo line ordinal of the route link; 0 when missing.
    int GetLinePointCount(RCResultLink* pLink, short ordinal);
    // Length of a shape segment in cm; 0 when the geo line is missing.
    double GetLinkSegmengLenth(RCResultLink* pLink, short ordinal, short segment);
    // Finds the point on the nearest route link; false without a leg.
    bool FindRoadRouteResult(CMPoint& point);

    // Lane-level driving. One step of step cm along the lane path: 1 at the
    // path end, else 0.
    int CalcNextPointHD(int step);

    // Read by tests and the views.
    const KSimuData& GetPositionRecord() const { return m_stSimuData; }
    const KSimuData& GetLanePath() const { return m_stLaneData; }
    const KSegIndex& GetSegIndex() const { return m_stSegIndex; }
    const RC_ROUT_CALCULATION_RESULT& GetRoute() const { return m_stRoute; }
    DMMapScene* GetScene() const { return m_pScene; }

    static bool g_bSimLCM;

signals:
    // 5 when run ends.
    void PostSimulationStatus(int iRet);
    // Route-shape mode: centimetres driven and left on the segment.
    void PostDriveLengthUpdate(double fRunLength, double fRemainLength);
    void SendMapScale(double fScale);

public slots:
    void HandleSetMapScale(double fScale) { m_dMapScale = fScale; }
    // Level 13 empties the table first; an existing level keeps its scale.
    void HandleReceiveSimMapLevelScale(int iLevel, double fScale);
    void HandleReceiveSimRouteScaleRange(double fMin, double fMax)
    {
        m_dMinScale = fMin;
        m_dMaxScale = fMax;
    }
    // A mode change relocates the vehicle at the next step.
    void HandleIsHDLevel(bool bShow);

public:
    // Scale easing (not called by the program).
    void RefreshScale();
    double GetMapScale() const { return m_dMapScale; }
    const std::map<signed char, double>& GetLevelScales() const { return m_mapLevelScale; }

protected:
    // Hands a fed position to map matching (MM_SetVehiclePosition).
    virtual void HandOverPosition(const _MM_VEHICLE_POSITION& position);
    // The geo lines and lane links the drive reads: the scene's tables
    // (empty ones without a scene).
    virtual const DMMapScene::LinkMap& GetLinkTable() const;
    virtual const MELaneLayer::LaneLinkMap& GetLaneLinkTable() const;

private:
    // Lane-level helpers.
    bool CalcStartPosition(RCResultLink* pLink, CMPoint& start);
    bool CalcEndPosition(RCResultLink* pLink, CMPoint& dest);
    bool CalcSameLinkPosition(RCResultLink* pLink, CMPoint& start, CMPoint& dest);
    MELaneLink* LaneLink(const ME_LANE_LINK_KEY& key) const;
    bool FindLaneLink(ME_LANE_LINK_KEY key);
    bool FindLaneLink(ME_LANE_LINK_KEY key, unsigned int k, CMPoint& p, int kind);
    bool FindLaneLink(ME_LANE_LINK_KEY key, unsigned int k1, CMPoint& p1, unsigned int k2, CMPoint& p2);
    bool CalcBezier(std::vector<RCLaneInfo>& lanes);
    bool CalcBezier(std::vector<RCLaneInfo>& lanes, unsigned int k, CMPoint& p, int kind);
    bool CalcBezier(std::vector<RCLaneInfo>& lanes, unsigned int k1, CMPoint& p1, unsigned int k2, CMPoint& p2);
    // One lane change from P0 (with Q0 after it on A) towards B; L the
    // length that decides the handle; tail appended by the caller's rule.
    void AppendBezier(const MELaneLink& a, const MELaneLink& b, const CMPoint& p0, const CMPoint& q0, CMPoint p3,
                      CMPoint q3, double dLength, unsigned int uiFirst, int& j);
    int FindLaneLinkLengthIndex(MELaneLink* pLink, double dLimit, int iFirst);
    CMPoint CalcAlt(CMPoint& point, MELaneLink* pLink);
    void SaveLastRCLink(RCResultLink* pLink);
    bool FindLaneRouteResult(CMPoint& point, int& index);
    int ProjectEx(std::vector<CMPoint>& points, CMPoint& point, CMPoint& foot, int& travelled, int& remaining);
    void AppendPathPoint(const CMPoint& point);
    // A lane group: the whole lane or the lane change; false when a lane
    // link is missing.
    bool AppendLaneGroup(RCLaneGroupInfo& group);
    // The start (kind 0) or destination (kind 1) piece of a lane group: the
    // lane from or to the place's foot, or the lane change; false when the
    // lane the place lies on is missing.
    bool AppendPlacePiece(RCLaneGroupInfo& group, const CMPoint& place, int kind);
    // The first and last lane link of a lane change; false when either is
    // missing or the group names fewer than two.
    bool LaneChangeEnds(const std::vector<RCLaneInfo>& lanes, MELaneLink*& pA, MELaneLink*& pB) const;

    // True while a resumed build passes over a piece it had appended already.
    bool SkipPiece();
    const MELink* GeoLine(const RCResultLink* pLink, short ordinal) const;
    int DiffId(const RCResultLink* pLink) const;

    std::int32_t m_iLaneSegLength = 0;     // cm, current lane-path segment
    std::int32_t m_iLaneSegTravelled = 0;  // cm
    std::int32_t m_iLaneSegRemaining = 0;  // cm
    std::atomic<unsigned int> m_uiSpeed{MIN_SPEED};
    std::int32_t m_iStepTime = 100;  // ms
    std::int32_t m_iScaleMode = -1;
    CMRect m_rctRoute;
    double m_dMapScale = 1.0;
    double m_dMinScale = 0.1;
    double m_dMaxScale = 1.0;
    std::map<signed char, double> m_mapLevelScale;
    DMMapScene* m_pScene = nullptr;
    unsigned char m_ucLevel = 13;
    CMPoint m_stStartPoint;
    CMPoint m_stDestPoint;
    double m_dStartHeading = 0;
    std::atomic<bool> m_bHDMode{false};
    std::atomic<bool> m_bRelocate{false};
    QFile m_fileLog;
    QConfig* m_pConfig = nullptr;
    KSegIndex m_stSegIndex;
    KSimuData m_stSimuData;
    RC_ROUT_CALCULATION_RESULT m_stRoute;
    KSegIndex m_stSegIndexHD;
    KSimuData m_stLaneData;
    // Where a stopped lane-path build resumes: leg and link index, and the
    // pieces it had appended on that link already (never appended twice).
    std::size_t m_uiResumeLeg = 0;
    std::size_t m_uiResumeLink = 0;
    std::size_t m_uiResumeSkip = 0;
    std::size_t m_uiPiecesOnLink = 0;
    int m_iLaneSegIndex = 0;  // current lane-path segment
    std::atomic<bool> m_bRunning{true};
    std::atomic<bool> m_bWorking{true};
    std::atomic<bool> m_bPause{false};
};
