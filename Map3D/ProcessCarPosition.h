#pragma once

#include <atomic>
#include <mutex>

#include <QJsonObject>
#include <QObject>
#include <QString>

#include "Common/CMPoint.h"
#include "Common/CMWork.h"

class CMThread;

// Holder of the car position of the 3D navigation page: the car point
// (longitude and latitude in degrees, altitude in metres) and heading
// (degrees clockwise from north) that the 3D map provider hands in, and the
// writer of the car's GeoJSON into the provider's position text. Its worker
// is never started; MainLoop, when run, calls ProcessData every 10 ms.
// All calls are made on the GUI thread.
class ProcessCarPosition : public QObject, public CMWork
{
    Q_OBJECT

public:
    // Connects UpdateCarPoint to the hub's relay slot.
    ProcessCarPosition();
    ~ProcessCarPosition() override = default;

    void SetCar(double x, double y, double z);
    void SetCarAngle(double fAngle) { m_fCarAngle = fAngle; }
    void SetAccepted(bool bAccepted) { m_bAccepted = bAccepted; }
    // The text the car document is written into (not owned; null: none).
    void SetPositionStringPointer(QString* pPosition) { m_pPosition = pPosition; }
    QString* GetPositionStringPointer() const { return m_pPosition; }

    const CMPoint& GetCar() const { return m_ptCar; }
    double GetCarAngle() const { return m_fCarAngle; }
    bool IsAccepted() const { return m_bAccepted.load(); }

    // Writes a feature collection of one point feature (compact JSON) with
    // "speed" "0", "heading" the heading as text and "currentLane" "0" into
    // the position text; nothing while no text is set.
    void TransformPosition2Json(CMPoint point, double fHeading);
    // The point feature of the given properties.
    QJsonObject TransformLine2GeoJson(QJsonObject& properties, const CMPoint& point);

    // Does nothing but test the accepted flag.
    void ProcessData();
    // The worker loop (context: the holder); ends when its thread stops.
    static void* MainLoop(void* pContext);

signals:
    void UpdateCarPoint();

private:
    CMThread* m_pThread = nullptr;
    double m_fCarAngle = 0;
    CMPoint m_ptCar;
    std::atomic<bool> m_bAccepted{false};
    QString* m_pPosition = nullptr;
};

// The process-wide holder, created on the first call (GUI thread).
ProcessCarPosition* GetSingletonProcessCarPosition();
