#pragma once

#include <cstdint>
#include <vector>

#include <QJsonObject>
#include <QObject>
#include <QString>

#include "Common/CMLine.h"
#include "Common/CMPoint.h"
#include "Common/CMWork.h"
#include "Map3D/Map3DSupport.h"
#include "MapModel/MEMapKey.h"

class DMMapScene;
class MELaneSection;

// One line of the ADASIS page's lane document: the line id (written out as an
// unsigned decimal; 2147483647 means not set) and the line in WGS84 degrees
// with heights.
struct AdasisLineString
{
    int32_t m_iLineID = 2147483647;
    CMLine m_line;
};

// The data source of the ADASIS page ("qrc:/qml/adasis.qml"), reached by the
// page as the context property "AdasisDataProvider". It holds six GeoJSON
// texts, of which only the lane text is ever written: getLane() turns the
// lanes of the current ADASIS v3 path into a feature collection of lane
// lines, looked up in a level-13 display scene of its own.
//
// Its worker "AdasisDataProvider" runs an empty pass every 20 ms while the
// provider exists. Threads: getLane, FindLaneSection and the conversions run
// on their caller's thread, the property getters on the GUI thread; the scene
// is used only through FindLaneSection, under the scene mutex.
class AdasisDataProvider : public QObject, public CMWork
{
    Q_OBJECT
    Q_PROPERTY(QString position READ getPositionJson)
    Q_PROPERTY(QString node READ getNodeJson)
    Q_PROPERTY(QString lane READ getLaneJson)
    Q_PROPERTY(QString trafficsign READ getTrafficsignJson)
    Q_PROPERTY(QString trafficlight READ getTrafficlightJson)
    Q_PROPERTY(QString speedlimit READ getSpeedLimitJson)

public:
    // Starts the worker, then allocates the scene (not moved yet).
    explicit AdasisDataProvider(QObject* parent = nullptr);
    // Stops the worker and waits for it, then frees the scene.
    ~AdasisDataProvider() override;

    QString getPositionJson() const { return m_strPosition; }
    QString getNodeJson() const { return m_strNode; }
    QString getLaneJson() const { return m_strLane; }
    QString getTrafficsignJson() const { return m_strTrafficsign; }
    QString getTrafficlightJson() const { return m_strTrafficlight; }
    QString getSpeedLimitJson() const { return m_strSpeedLimit; }

    // The worker's pass: nothing to do.
    void ProcessData() {}
    // Builds the lane text from the lane groups of the current ADASIS v3
    // path (HP_GetPathLaneGroup) and emits laneinfoChanged(); nothing changes
    // for an empty path. A group's section is looked up at the start of its
    // first lane (the scene moves there when it does not hold it); groups
    // whose section is not in the map are skipped.
    void getLane();
    // The scene's lane section of the key; when there is none and a point
    // (degrees) is given, the scene moves there and looks again. May be null.
    MELaneSection* FindLaneSection(const ME_LANE_SECTION_KEY& key, CMPoint* point);

    // {"type":"FeatureCollection","features":[...]}: one "HLane" feature per
    // entry of lanes, then one "HVLine" feature per entry of lines; entries
    // with an empty line give no feature (debug "error"). Compact JSON.
    QString transformLane2Json(std::vector<AdasisLineString>& lanes, std::vector<AdasisLineString>& lines);
    void LaneLine2JsonProperties(QJsonObject& properties, const AdasisLineString& line);
    QJsonObject transformLINEGeoJson(const QJsonObject& properties, CMLine& line);
    QJsonObject transformPOINTGeoJson(const QJsonObject& properties, CMPoint& point);

    DMMapScene* GetMapScene() const { return m_pMapScene; }
    bool IsWorkerRunning() const { return m_worker.IsRunning(); }

signals:
    void laneinfoChanged();
    void positionChanged();
    void trafficsignChanged();
    void trafficlightChanged();
    void speedLimitChanged();
    void sigDeleteData();

private:
    AdasisDataProvider(const AdasisDataProvider&) = delete;
    AdasisDataProvider& operator=(const AdasisDataProvider&) = delete;

    Map3DWorker m_worker;
    QString m_strLane;
    QString m_strTrafficlight;
    QString m_strTrafficsign;
    QString m_strSpeedLimit;
    QString m_strNode;
    QString m_strPosition;
    DMMapScene* m_pMapScene = nullptr;
};

// The process-wide provider, created on the first call.
AdasisDataProvider* GetSingletonAdasisDataProvider();
// Deletes the process-wide provider (worker joined first) and forgets it.
void DestroySingletonAdasisDataProvider();
