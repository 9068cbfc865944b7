#pragma once

#include <cstdint>

#include <QObject>
#include <QString>

// The window's message hub. Widgets that do not know each other exchange
// notifications through its one instance: a producer connects its signal
// (prefix Post) to the hub's relay slot (prefix Handle), the relay slot
// re-emits the hub's signal with the same arguments, and consumers connect
// the hub's signal to their own slots. The hub lives on the GUI thread; a
// producer that emits on another thread reaches the relay slot as a queued
// call, so every consumer slot runs on the GUI thread.
//
// Units: positions in 1/3,686,400-degree units unless a signal says degrees;
// lengths in centimetres; headings in degrees.
class QEventManage : public QObject
{
    Q_OBJECT

public:
    // The one instance, created on the first call (GUI thread only; no lock).
    // Never deleted.
    static QEventManage* GetInstance();

    explicit QEventManage(QObject* parent = nullptr);

signals:
    void PostUpdateADAS(void* p);
    void PostUpdateCurrentMap(void* p);
    void PostPickUpdate(void* p);
    // 1 a route was planned, 2 there is no route to simulate.
    void PostRoutePlanStatus(int iRet);
    // 1: a new route result is ready for display.
    void PostRoutePlanStatusShow(int iRet);
    // A route place: iType 0 the vehicle origin, 1 or 2 a waypoint or the
    // destination, -1 (with zeros) all places cleared; fHeading degrees,
    // iLevel map level.
    void PostRPPlace(int iType, double x = 0, double y = 0, double z = 0, double fHeading = 0, int iLevel = 0);
    void PostCoordListUpdate(void* p);
    void PostCenterPointUpdate(double fLon, double fLat);
    // iType 1 the newest matched vehicle position, 0 a picked point.
    void PostFocusPointUpdate(double fLon, double fLat, short iMapLevel, short iType);
    // (0, 0, 13) clears the link panel.
    void PostShowLinkAtrribute(double fLon, double fLat, short iMapLevel);
    void PostFocusPointClear();
    void PostPoiSearchUpdate(void* p, int iRet);
    // Commands 0 start, 1 resume, 2 pause, 3 faster, 4 slower, 5 stop; the
    // simulation posts 5 when its run ends and -1 when a step failed.
    void PostSimulationStatus(int iRet);
    void PostStopButtonStatus(bool bStatus);
    void PostOrgPositionUpdate(double dLongi, double dLati, int iAltitude, float dHeading, int iZLevel = 31,
                               long nINSTimeStamp = 0);
    void ForceUpdateADAS();
    // Centimetres.
    void PostDriveLengthUpdate(double fRunLength, double fRemainLength);
    // Degrees, altitude, heading in degrees.
    void PostLaneSimulationPosition(double x, double y, double z, double angle);
    void PostMapDisplayRect(double xmin, double xmax, double ymin, double ymax);
    // Degrees.
    void PostLaneSimulationRect(double xmin, double xmax, double ymin, double ymax);
    void PostSetMapScale(double fScale);
    void PostMapScale(double fScale);
    void PostSimMapLevelScale(int iLevel, double fScale);
    void PostSimRouteScaleRange(double fMin, double fMax);
    // Key fields separated by "-".
    void PostShowLinkInfo(QString sLinkKey, QString sLinkDiffID);
    void PostShowLinkDetailed(int iTileID, short iLinkID, short iNum, short iType);
    // iType 1 start node, 2 end node; iPointer 0 removes the highlight.
    void PostShowLinkNodePointer(int64_t iPointer, short iType);
    void PostShowLaneGroupDetailed(int iTileID, short iLinkID, short iNum, short iLaneGroup);
    void PostShowRouteDetailed(bool bShow);
    void PostIsHDLevel(bool bShow);
    // Degrees, altitude, heading in degrees with the heading bias added.
    void PostCarPoint(double fLon, double fLat, double fAlt, double fAngle);
    void PostCenterPoint(double fLon, double fLat, double fAlt);
    // Degrees.
    void PostLoadDataBox(double fMinX, double fMaxX, double fMinY, double fMaxY);
    void PostHaveNewData(bool bHave);
    void PostDeleteTileKey(int iKey);
    void PostAddTileKey(int iKey);
    void UpdateCarPoint();

public slots:
    // Each re-emits its signal once with the same arguments.
    void HandleUpdateADAS(void* p);
    void HandleUpdateCurrentMap(void* p);
    void HandlePickUpdate(void* p);
    void HandleRoutePlanStatus(int iRet);
    void HandleRoutePlanStatusShow(int iRet);
    void HandleRPPlace(int iType, double x, double y, double z, double fHeading, int iLevel);
    void HandleCoordListUpdate(void* p);
    void HandleCenterPointUpdate(double fLon, double fLat);
    void HandleFocusPointUpdate(double fLon, double fLat, short iMapLevel, short iType);
    void HandleShowLinkAtrribute(double fLon, double fLat, short iMapLevel);
    void HandleFocusPointClear();
    void HandlePoiSearchUpdate(void* p, int iRet);
    void HandleSimulationStatus(int iRet);
    void HandleStopButtonStatus(bool bStatus);
    void HandleDriveLengthUpdate(double fRunLength, double fRemainLength);
    void HandleLaneSimulationPosition(double x, double y, double z, double angle);
    void HandleMapDisplayRect(double xmin, double xmax, double ymin, double ymax);
    void HandleLaneSimulationRect(double xmin, double xmax, double ymin, double ymax);
    void HandleSetSimMapScale(double fScale);  // re-emits PostSetMapScale
    void HandleReceiveMapScale(double fScale);  // re-emits PostMapScale
    void HandleReceiveSimMapLevelScale(int iLevel, double fScale);  // re-emits PostSimMapLevelScale
    void HandleReceiveSimRouteScaleRange(double fMin, double fMax);  // re-emits PostSimRouteScaleRange
    void HandleShowLinkInfo(QString sLinkKey, QString sLinkDiffID);
    void HandleShowLinkDetailed(int iTileID, short iLinkID, short iNum, short iType);
    void HandleShowLinkNodePointer(int64_t iPointer, short iType);
    void HandleShowLaneGroupDetailed(int iTileID, short iLinkID, short iNum, short iLaneGroup);
    void HandleShowRouteDetailed(bool bShow);
    void HandleIsHDLevel(bool bShow);
    void HandleCarPoint(double fLon, double fLat, double fAlt, double fAngle);
    void HandleCenterPoint(double fLon, double fLat, double fAlt);
    void HandleLoadDataBox(double fMinX, double fMaxX, double fMinY, double fMaxY);
    void HandleHaveNewData(bool bHave);
    void HandleDeleteTileKey(int iKey);
    void HandleAddTileKey(int iKey);
    void HandleUpdateCarPoint();  // re-emits UpdateCarPoint

public:
    static QEventManage* m_pInstance;
};
