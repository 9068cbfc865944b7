/*
 * Turns a car position and heading into a GeoJSON document and writes it into a string owned
 * elsewhere. TransformPosition2Json fills the properties, has TransformLine2GeoJson join them with
 * the point into a feature, and stores the serialised collection through the pointer that must
 * have been set beforehand. The constructor links the object's own signal to the event hub.
 */
#include "Map3D/ProcessCarPosition.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "Common/CMSingleton.h"
#include "Common/CMSleep.h"
#include "Common/CMThread.h"
#include "MapView/QEventManage.h"

ProcessCarPosition* GetSingletonProcessCarPosition()
{
    return CMSingleton<ProcessCarPosition>::GetSingletonInstance();
}

ProcessCarPosition::ProcessCarPosition()
{
    connect(this, &ProcessCarPosition::UpdateCarPoint, QEventManage::GetInstance(),
            &QEventManage::HandleUpdateCarPoint);
}

void ProcessCarPosition::SetCar(double x, double y, double z)
{
    m_ptCar = CMPoint(x, y, z);
}

QJsonObject ProcessCarPosition::TransformLine2GeoJson(QJsonObject& properties, const CMPoint& point)
{
    QJsonObject geometry;
    geometry.insert("type", "Point");
    // GeoJSON puts longitude before latitude, which matches the x, y order of the point; altitude
    // comes third.
    geometry.insert("coordinates", QJsonArray{point.getX(), point.getY(), point.getZ()});
    QJsonObject feature;
    feature.insert("type", "Feature");
    feature.insert("properties", properties);
    feature.insert("geometry", geometry);
    return feature;
}

// Works from its arguments, not from the stored car point and angle, so SetCar alone leaves the
// text as it was.
void ProcessCarPosition::TransformPosition2Json(CMPoint point, double fHeading)
{
    if (m_pPosition == nullptr)
        return;
    QJsonObject properties;
    properties.insert("speed", "0");
    // Default formatting keeps six significant digits: 123.456789 becomes "123.457".
    properties.insert("heading", QString("%1").arg(fHeading));
    properties.insert("currentLane", "0");
    QJsonObject collection;
    collection.insert("type", "FeatureCollection");
    collection.insert("features", QJsonArray{TransformLine2GeoJson(properties, point)});
    *m_pPosition = QString::fromUtf8(QJsonDocument(collection).toJson(QJsonDocument::Compact));
}

void ProcessCarPosition::ProcessData()
{
    if (!m_bAccepted)
        return;
}

void* ProcessCarPosition::MainLoop(void* pContext)
{
    ProcessCarPosition* pHolder = static_cast<ProcessCarPosition*>(pContext);
    while (pHolder != nullptr && pHolder->m_pThread != nullptr && !pHolder->m_pThread->IsTerminate())
    {
        pHolder->ProcessData();
        SleepMS(10);
    }
    return nullptr;
}
