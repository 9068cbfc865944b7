#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <set>
#include <vector>

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "Common/CMLine.h"
#include "Common/CMPoint.h"
#include "Common/CMRect.h"
#include "Common/CMSharedData.h"
#include "Common/CMWork.h"
#include "Map3D/Map3DSupport.h"
#include "MapMatching/MMRecords.h"
#include "MapModel/MEMapKey.h"
#include "NDSReader/LandmarkKey.h"

class DMMapScene;
class MELaneBoundary;
class MELaneSection;
class MELink;
class Map3DCodec;
class ProcessCarPosition;

// Arrow kinds of road markings (the NDS marking type values).
enum MARKING_TYPE
{
    TEXT = 0,
    ARROW_STRAIGHT = 1,
    ARROW_LEFT = 2,
    ARROW_RIGHT = 3,
    ARROW_STRAIGHT_AND_LEFT = 4,
    ARROW_STRAIGHT_AND_RIGHT = 5,
    ARROW_LEFT_AND_RIGHT = 6,
    LINE_ELEMENT = 7,
    STOP_LINE = 8,
    CROSSWALK = 9,
    SIGN = 10,
    DASHED_LINE_ELEMENT = 11,
};

// The data side of the 3D navigation page. It keeps a lane-level display
// scene of its own over the box the 2D map has loaded, queues the lane
// sections of newly added tiles (the matched road, its successors and
// predecessors first) and converts one section every 50 ms on its worker
// "Map3DProvider" into four GeoJSON documents (lane boundaries, arrow
// markings, stop lines, light poles), which wait in four lists that the page
// drains through read-only properties. The car position, the map centre,
// tile deletions and the simulated route reach the page as signals.
//
// Positions in the documents are [longitude, latitude, height / 100]:
// degrees and the map model's height divided by 100. Documents are compact
// JSON text.
//
// Threads: page calls, slots, property reads and SetCar on the GUI thread;
// the cycle (ProcessData and everything it calls) on the worker. The queue
// holds section keys, never pointers: a key whose tile the scene dropped is
// purged after each scene move and a key is looked up in the scene when it
// is converted. m_lockSections guards the queue and the loaded-tile set,
// m_lockJson the four lists and the deleted-tile text; the two are never
// held together. The worker's builders and scene walks hold the scene mutex
// (DMMapScene::ms_mtxAccessMapData) first.
class Map3DProvider : public QObject, public CMWork
{
    Q_OBJECT
    Q_PROPERTY(QVariantList lane READ getLaneJson)
    Q_PROPERTY(QVariantList lanemark READ getLanemarkJson)
    Q_PROPERTY(QVariantList stopline READ getStoplineJson)
    Q_PROPERTY(QVariantList pole READ getPoleJson)
    Q_PROPERTY(QString trafficsign READ getTrafficsignJson)
    Q_PROPERTY(QString trafficlight READ getTrafficlightJson)
    Q_PROPERTY(QString locationObject READ getLocationObjectJson)
    Q_PROPERTY(QString tileiddeleted READ getDeleteTileIDJson)
    Q_PROPERTY(QString speedlimit READ getSpeedLimitJson)
    Q_PROPERTY(QStringList lineids READ getPorfileLineIds)

public:
    // Takes the car-position holder and the tile bookkeeping (which it owns
    // from then on), hands the holder its position text, connects the hub
    // and, with bStartWorker, starts the worker. A provider made without
    // worker makes its own bookkeeping without worker too (tests drive both
    // by hand).
    explicit Map3DProvider(bool bStartWorker = true);
    // Stops the worker, frees the scene and deletes the bookkeeping.
    ~Map3DProvider() override;

    // Page calls (GUI thread).
    // x, y degrees, z map height (divided by 100 here), heading degrees.
    Q_INVOKABLE void SetCar(double x, double y, double z, double fHeading);
    // x, y in 1/3,686,400 degree.
    Q_INVOKABLE void SetCenter(double x, double y, double z);
    // Degrees.
    Q_INVOKABLE void SetLoadDataBox(double minX, double maxX, double minY, double maxY);
    Q_INVOKABLE void HaveNewData(bool bHave);
    Q_INVOKABLE void SetAccepted(bool bAccepted);

    // Property reads: the pending documents, emptying their list.
    QVariantList getLaneJson() { return TakeList(m_lstLane); }
    QVariantList getLanemarkJson() { return TakeList(m_lstLanemark); }
    QVariantList getStoplineJson() { return TakeList(m_lstStopline); }
    QVariantList getPoleJson() { return TakeList(m_lstPole); }
    QString getTrafficsignJson() const { return m_strTrafficsign; }
    QString getTrafficlightJson() const { return m_strTrafficlight; }
    QString getLocationObjectJson() const { return m_strLocationObject; }
    QString getDeleteTileIDJson();
    QString getSpeedLimitJson() const { return m_strSpeedLimit; }
    QStringList getPorfileLineIds() const { return m_lstLineIds; }

    // Worker operations (worker thread; public for tests that drive the cycle).
    // One cycle: nothing until accepted; on new data the scene load and the
    // queueing of added tiles; then DataChanged.
    void ProcessData();
    void LoadMapSence();
    void ConvertRoadSection();
    // Queues the positive sections of the link and of its single successors
    // and predecessors up to and including the depth-th fork; each link is
    // walked once.
    void AddMathingSection(GeoLineKey& key, std::map<ME_LANE_SECTION_KEY, MELaneSection*>& mapLocal,
                           signed char depth);
    void DataChanged();
    void DeleteTile();
    // The documents of one section, each appended to its list (null: nothing).
    void GetLane(MELaneSection* pSection);
    void GetLanemark(MELaneSection* pSection);
    void GetStopline(MELaneSection* pSection);
    void GetPole(MELaneSection* pSection);
    void GetTrafficsign(MELaneSection*) {}
    void GetTrafficlight(MELaneSection*) {}
    void GetLocationObject(MELaneSection*) { emit locationObjectChanged(); }
    void LaneLine2JsonProperties(QJsonObject& properties, MELaneBoundary* pBoundary);
    QJsonObject TransformLine2GeoJson(QJsonObject& properties, const CMLine& shape, MELaneBoundary* pBoundary);

    // Arrow drawing (metres, directions in degrees counter-clockwise from east).
    void AddHDArrow(LandmarkKey key, CMPoint& position, double theta, MARKING_TYPE type, QJsonArray& features);
    // head(P, a, len, half): P and the two corners half to each side of the
    // point len ahead of P.
    void DrawTriangulate(const CMPoint& point, double a, double len, double half, std::vector<CMPoint>& out);
    // triangle(A, B, h): A, B and the point h to the left of AB's middle.
    void DrawTriangulate(const CMPoint& a, const CMPoint& b, double h, std::vector<CMPoint>& out);
    // rectangle(A, B, w) / slanted(A, B, tilt, w).
    void DrawRectangle(const CMPoint& a, const CMPoint& b, double w, std::vector<CMPoint>& out);
    void DrawRectangle(const CMPoint& a, const CMPoint& b, double tilt, double w, std::vector<CMPoint>& out);
    // Appends {"coordinates": [[lon, lat, height], ...]} to polygons.
    void TransformPoints2GeoJson(const std::vector<CMPoint>& points, QJsonArray& polygons);

    // Guide route (GUI thread): removal, then the document of the
    // simulation's route points when there are any.
    void GetGuideResult();
    void RemoveGuideResult();

    // Sections waiting, front first (for tests).
    std::vector<ME_LANE_SECTION_KEY> GetQueuedSections();
    Map3DCodec* GetCodec() const { return m_pCodec; }
    DMMapScene* GetMapScene() const { return m_pMapScene.load(); }
    double GetCarAngle() const { return m_fCarAngle; }
    bool IsGuideResult() const { return m_bGuideResult; }

public slots:
    void HandleUpdateCarPoint() {}
    void HandleSimulationStatus(int iRet);

signals:
    void refreshMap();
    void sectionDataChanged();
    void positionChanged(QString position);
    void trafficsignChanged();
    void trafficlightChanged();
    void locationObjectChanged();
    void speedLimitChanged();
    void postDeleteTile();
    void dataReadySlope(double x, double y);
    void dataReadyCurvature(double x, double y);
    void sendCenterData(double x, double y, double z);
    void sendCarData(double x, double y, double z, double a);
    void simulationStatus(bool status);
    void guideResultChanged(QString result);
    void removeGuideResult();

private:
    QVariantList TakeList(QStringList& list);
    // Appends the positive sections of the link not yet in mapLocal.
    void QueueLinkSections(MELink* pLink, std::map<ME_LANE_SECTION_KEY, MELaneSection*>& mapLocal);
    // One walk from the link over single successors (bForward) or
    // predecessors up to the depth-th fork.
    void WalkLinks(MELink* pStart, bool bForward, signed char depth,
                   std::map<ME_LANE_SECTION_KEY, MELaneSection*>& mapLocal);
    // Drops queued keys whose tile the scene no longer holds (m_lockSections held).
    void PurgeDroppedSections();

    Map3DWorker m_worker;
    QStringList m_lstLane;
    QStringList m_lstLanemark;
    QStringList m_lstStopline;
    QStringList m_lstPole;
    QString m_strTrafficlight;
    QString m_strLocationObject;
    QString m_strTrafficsign;
    QString m_strSpeedLimit;
    QString m_strPosition;
    QString m_strTileDeleted;
    QStringList m_lstLineIds;
    ProcessCarPosition* m_pCarPosition = nullptr;
    Map3DCodec* m_pCodec = nullptr;
    bool m_bCodecSingleton = false;
    // Made by the worker at its first move, read by others: published whole.
    std::atomic<DMMapScene*> m_pMapScene{nullptr};
    int m_iLevel = 13;
    double m_fCarAngle = 0;
    double m_fLastAngle = 0;
    CMPoint m_ptCar;
    CMPoint m_ptLastCar;
    CMPoint m_ptCenter;
    CMRect m_rctLoadBox;
    std::atomic<bool> m_bHaveNewData{false};
    std::atomic<bool> m_bAccepted{false};
    bool m_bCenterSent = false;
    bool m_bGuideResult = false;
    int m_iCarCount = 0;
    double m_fAngleEpsilon = 0.00001;
    _MM_MAP_MATCHING_RESULT m_mmResult;
    std::map<int, int> m_mapLoadedTiles;
    std::deque<ME_LANE_SECTION_KEY> m_queSections;
    CMSharedData<int> m_lockSections;
    CMSharedData<int> m_lockJson;
};

// The process-wide provider, created on the first call (GUI thread).
Map3DProvider* GetSingletonMap3DProvider();
// Deletes the process-wide provider (worker stopped first) and forgets it.
void DestroySingletonMap3DProvider();
