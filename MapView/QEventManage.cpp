/*
 * Passes each notification on unchanged: a relay slot is called through a producer's connection
 * and emits the matching hub signal once with the arguments it received. The relays keep no state
 * and check no values, so order and meaning are settled between producer and consumer. With direct
 * connections all consumers have run before the relay slot returns. A queued call arrives later,
 * from the event loop of the hub's thread.
 */
#include "MapView/QEventManage.h"

#include <QMetaType>

QEventManage* QEventManage::m_pInstance = nullptr;

// The thread of the first call becomes the hub's thread, where queued relay calls are then
// delivered, so that call decides where the consumers run.
QEventManage* QEventManage::GetInstance()
{
    if (m_pInstance == nullptr)
        m_pInstance = new QEventManage(nullptr);
    return m_pInstance;
}

QEventManage::QEventManage(QObject* parent) : QObject(parent)
{
    // Queued calls (a producer on another thread) copy their arguments by
    // type name; Qt does not know this name by default.
    qRegisterMetaType<int64_t>("int64_t");
}

// For the relays with a void* only the address travels. The object behind it must still exist when
// the slot runs, which for a queued call is after the producer's emit has returned.
void QEventManage::HandleUpdateADAS(void* p) { emit PostUpdateADAS(p); }
void QEventManage::HandleUpdateCurrentMap(void* p) { emit PostUpdateCurrentMap(p); }
void QEventManage::HandlePickUpdate(void* p) { emit PostPickUpdate(p); }
void QEventManage::HandleRoutePlanStatus(int iRet) { emit PostRoutePlanStatus(iRet); }
void QEventManage::HandleRoutePlanStatusShow(int iRet) { emit PostRoutePlanStatusShow(iRet); }

void QEventManage::HandleRPPlace(int iType, double x, double y, double z, double fHeading, int iLevel)
{
    emit PostRPPlace(iType, x, y, z, fHeading, iLevel);
}

// The address is that of the table's QObject part, so a receiver casts it back to QObject* first
// and only then across to QCoordListSource.
void QEventManage::HandleCoordListUpdate(void* p) { emit PostCoordListUpdate(p); }
void QEventManage::HandleCenterPointUpdate(double fLon, double fLat) { emit PostCenterPointUpdate(fLon, fLat); }

void QEventManage::HandleFocusPointUpdate(double fLon, double fLat, short iMapLevel, short iType)
{
    emit PostFocusPointUpdate(fLon, fLat, iMapLevel, iType);
}

void QEventManage::HandleShowLinkAtrribute(double fLon, double fLat, short iMapLevel)
{
    emit PostShowLinkAtrribute(fLon, fLat, iMapLevel);
}

void QEventManage::HandleFocusPointClear() { emit PostFocusPointClear(); }
void QEventManage::HandlePoiSearchUpdate(void* p, int iRet) { emit PostPoiSearchUpdate(p, iRet); }
// Commands and the simulation's own reports share this signal, so a widget that both posts and
// listens also gets its own message back.
void QEventManage::HandleSimulationStatus(int iRet) { emit PostSimulationStatus(iRet); }
void QEventManage::HandleStopButtonStatus(bool bStatus) { emit PostStopButtonStatus(bStatus); }

void QEventManage::HandleDriveLengthUpdate(double fRunLength, double fRemainLength)
{
    emit PostDriveLengthUpdate(fRunLength, fRemainLength);
}

void QEventManage::HandleLaneSimulationPosition(double x, double y, double z, double angle)
{
    emit PostLaneSimulationPosition(x, y, z, angle);
}

// The order is both x limits, then both y limits, unlike QBoxF::set with its left, bottom, right,
// top. Since all four are doubles, a mix-up compiles.
void QEventManage::HandleMapDisplayRect(double xmin, double xmax, double ymin, double ymax)
{
    emit PostMapDisplayRect(xmin, xmax, ymin, ymax);
}

void QEventManage::HandleLaneSimulationRect(double xmin, double xmax, double ymin, double ymax)
{
    emit PostLaneSimulationRect(xmin, xmax, ymin, ymax);
}

void QEventManage::HandleSetSimMapScale(double fScale) { emit PostSetMapScale(fScale); }
void QEventManage::HandleReceiveMapScale(double fScale) { emit PostMapScale(fScale); }
void QEventManage::HandleReceiveSimMapLevelScale(int iLevel, double fScale) { emit PostSimMapLevelScale(iLevel, fScale); }
void QEventManage::HandleReceiveSimRouteScaleRange(double fMin, double fMax) { emit PostSimRouteScaleRange(fMin, fMax); }
void QEventManage::HandleShowLinkInfo(QString sLinkKey, QString sLinkDiffID) { emit PostShowLinkInfo(sLinkKey, sLinkDiffID); }

void QEventManage::HandleShowLinkDetailed(int iTileID, short iLinkID, short iNum, short iType)
{
    emit PostShowLinkDetailed(iTileID, iLinkID, iNum, iType);
}

// The one relay whose argument type needs the registration made in the constructor; the others use
// types Qt already knows.
void QEventManage::HandleShowLinkNodePointer(int64_t iPointer, short iType) { emit PostShowLinkNodePointer(iPointer, iType); }

void QEventManage::HandleShowLaneGroupDetailed(int iTileID, short iLinkID, short iNum, short iLaneGroup)
{
    emit PostShowLaneGroupDetailed(iTileID, iLinkID, iNum, iLaneGroup);
}

void QEventManage::HandleShowRouteDetailed(bool bShow) { emit PostShowRouteDetailed(bShow); }
void QEventManage::HandleIsHDLevel(bool bShow) { emit PostIsHDLevel(bShow); }

void QEventManage::HandleCarPoint(double fLon, double fLat, double fAlt, double fAngle)
{
    emit PostCarPoint(fLon, fLat, fAlt, fAngle);
}

// Every QMapBase connects its PostCenterPoint to this slot, so consumers hear of the centre of
// each canvas, and the arguments do not tell which one moved.
void QEventManage::HandleCenterPoint(double fLon, double fLat, double fAlt) { emit PostCenterPoint(fLon, fLat, fAlt); }

void QEventManage::HandleLoadDataBox(double fMinX, double fMaxX, double fMinY, double fMaxY)
{
    emit PostLoadDataBox(fMinX, fMaxX, fMinY, fMaxY);
}

void QEventManage::HandleHaveNewData(bool bHave) { emit PostHaveNewData(bHave); }
void QEventManage::HandleDeleteTileKey(int iKey) { emit PostDeleteTileKey(iKey); }
void QEventManage::HandleAddTileKey(int iKey) { emit PostAddTileKey(iKey); }
void QEventManage::HandleUpdateCarPoint() { emit UpdateCarPoint(); }
