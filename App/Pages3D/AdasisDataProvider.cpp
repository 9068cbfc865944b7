/*
 * Turns the lanes of the path into a GeoJSON text. Lane groups from the horizon provider name a
 * lane section and the lanes the route uses; each section is looked up in this object's own
 * display scene, which is moved when it lacks the section, and the centre lines found are sorted
 * into route lanes and other lanes. The finished text is stored before the change signal goes out.
 * The worker runs on this object, so it is stopped before the scene is freed.
 */
#include "App/Pages3D/AdasisDataProvider.h"

#include <algorithm>
#include <map>

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

#include "Common/CMMutex.h"
#include "Common/CMSingleton.h"
#include "HorizonProvider/HPInterface.h"
#include "HorizonProvider/HPRouteV3.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELaneLink.h"
#include "MapEngine/MELaneSection.h"

namespace {

// Four level-13 tiles each way, in degrees.
constexpr double kViewportDegrees = 4 * 360.0 / (1 << 14);

} // namespace

AdasisDataProvider* GetSingletonAdasisDataProvider()
{
    return CMSingleton<AdasisDataProvider>::GetSingletonInstance();
}

void DestroySingletonAdasisDataProvider()
{
    CMSingleton<AdasisDataProvider>::DestroySingletonInstance();
}

AdasisDataProvider::AdasisDataProvider(QObject* parent) : QObject(parent)
{
    SetName("AdasisDataProvider");
    m_worker.Start(this, 20, [this] { ProcessData(); });
    // One level-13 tile is 360 / 16384, about 0.022 degrees, so the window is about 0.088 degrees
    // each way.
    m_pMapScene = DM_AllocMapScene(MAP_APP_DISPLAY, 13, CMSize(kViewportDegrees, kViewportDegrees));
}

AdasisDataProvider::~AdasisDataProvider()
{
    m_worker.Stop();
    if (m_pMapScene != nullptr)
        DM_FreeMapScene(m_pMapScene);
}

// Moves the scene only after a failed look-up and when a point is given, so sections close to each
// other can share one move. The result is null when the section is not found after the move
// either.
MELaneSection* AdasisDataProvider::FindLaneSection(const ME_LANE_SECTION_KEY& key, CMPoint* point)
{
    if (m_pMapScene == nullptr)
        return nullptr;
    CMAutoMutex guard(DMMapScene::ms_mtxAccessMapData);
    MELaneSection* pSection = m_pMapScene->FindLaneSection(key);
    if (pSection == nullptr && point != nullptr)
    {
        m_pMapScene->MoveTo(*point);
        pSection = m_pMapScene->FindLaneSection(key);
    }
    return pSection;
}

void AdasisDataProvider::getLane()
{
    std::map<unsigned, HPLaneGroupInfo> groups;
    HP_GetPathLaneGroup(groups);

    // The lanes the route uses become "HLane" lines, the other lanes of
    // their sections "HVLine" lines.
    std::vector<AdasisLineString> lanes;
    std::vector<AdasisLineString> lines;
    for (const auto& entry : groups)
    {
        const HPLaneGroupInfo& group = entry.second;
        // Where the group's first lane starts: the scene moves there when it
        // does not hold the section (it starts out unmoved, holding nothing).
        CMPoint start;
        if (!group.m_vLanes.empty())
            start = group.m_vLanes.front().m_ptStart;
        MELaneSection* pSection = FindLaneSection(group.m_stKey, group.m_vLanes.empty() ? nullptr : &start);
        if (pSection == nullptr)
            continue;
        CMAutoMutex guard(DMMapScene::ms_mtxAccessMapData);
        for (size_t i = 0; i < group.m_vLanes.size(); ++i)
        {
            // Lane numbers are a single byte: without the bound, index 256 would wrap to 0 and
            // return the first lane's link again.
            MELaneLink* pLaneLink = i < 256 ? pSection->GetLaneLink(static_cast<unsigned char>(i)) : nullptr;
            if (pLaneLink == nullptr)
            {
                qDebug() << "ADASIS page: lane" << i << "has no lane link in its section";
                continue;
            }
            AdasisLineString line;
            line.m_iLineID = static_cast<int32_t>(group.m_vLanes[i].m_uiCenterLineID);
            line.m_line = pLaneLink->GetCenterLine();
            // m_vRouteLanes holds indexes into m_vLanes: with three lanes and a route list of {1},
            // lane 1 goes to lanes, and lanes 0 and 2 go to lines.
            const bool bRoute = std::find(group.m_vRouteLanes.begin(), group.m_vRouteLanes.end(),
                                          static_cast<uint16_t>(i)) != group.m_vRouteLanes.end();
            (bRoute ? lanes : lines).push_back(line);
        }
    }
    // With no line found the previous text stays in place and no signal is sent.
    if (lanes.empty() && lines.empty())
        return;
    m_strLane = transformLane2Json(lanes, lines);
    emit laneinfoChanged();
}

QString AdasisDataProvider::transformLane2Json(std::vector<AdasisLineString>& lanes,
                                               std::vector<AdasisLineString>& lines)
{
    QJsonArray features;
    const auto append = [&](std::vector<AdasisLineString>& entries, const char* pszName) {
        for (AdasisLineString& entry : entries)
        {
            QJsonObject properties;
            properties.insert("name", pszName);
            // The cast back to unsigned restores the id that getLane stored as signed: 3000000000
            // is held as -1294967296 and written as "3000000000".
            properties.insert("LineID", QString::number(static_cast<uint32_t>(entry.m_iLineID)));
            LaneLine2JsonProperties(properties, entry);
            // A line without points is left out, since its feature would have no geometry.
            if (entry.m_line.getNumPoints() > 0)
                features.append(transformLINEGeoJson(properties, entry.m_line));
            else
                qDebug() << "error";
        }
    };
    append(lanes, "HLane");
    append(lines, "HVLine");
    QJsonObject collection;
    collection.insert("type", "FeatureCollection");
    collection.insert("features", features);
    return QString::fromUtf8(QJsonDocument(collection).toJson(QJsonDocument::Compact));
}

void AdasisDataProvider::LaneLine2JsonProperties(QJsonObject& properties, const AdasisLineString&)
{
    properties.insert("color", QJsonArray{0});
    properties.insert("type", QJsonArray{0});
}

QJsonObject AdasisDataProvider::transformLINEGeoJson(const QJsonObject& properties, CMLine& line)
{
    QJsonObject feature;
    feature.insert("type", "Feature");
    feature.insert("properties", properties);
    const int iCount = line.getNumPoints();
    if (iCount < 1)
        return feature;
    QJsonArray coordinates;
    for (int i = 0; i < iCount; ++i)
    {
        const double x = line.getX(i);
        const double y = line.getY(i);
        // The range checks only log; the point is written whatever its values.
        if (x > 180 || x < 100)
            qDebug() << "ADASIS page: longitude" << x;
        if (y < 6)
            qDebug() << "ADASIS page: latitude" << y;
        coordinates.append(QJsonArray{x, y, line.getZ(i)});
    }
    feature.insert("geometry", QJsonObject{{"type", "LineString"}, {"coordinates", coordinates}});
    return feature;
}

// The height goes in as the third coordinate, as for lines; no range is checked here.
QJsonObject AdasisDataProvider::transformPOINTGeoJson(const QJsonObject& properties, CMPoint& point)
{
    QJsonObject feature;
    feature.insert("type", "Feature");
    feature.insert("properties", properties);
    feature.insert("geometry", QJsonObject{{"type", "Point"},
                                           {"coordinates", QJsonArray{point.getX(), point.getY(), point.getZ()}}});
    return feature;
}
