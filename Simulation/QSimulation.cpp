/*
 * Drives a vehicle along a copy of the current route on its own thread. The run loop prepares road
 * or lane driving, then repeats one step of m_uiSpeed centimetres and a timed wait until the path
 * ends or Stop is called. SetMMPosition is the way out for positions: to map matching, to the
 * scene, which follows the vehicle, and to the log. Commands from the GUI thread reach the loop
 * through atomic members. Call SetRect before LoadMapSence, and both before start.
 */
#include "Simulation/QSimulation.h"

#include <cstdio>

#include <QElapsedTimer>
#include <QTextStream>

#include "Common/CMGeoCalc.h"
#include "MapDisplay/MDInterface.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/MELink.h"
#include "MapMatching/MMInterface.h"
#include "MapView/QConfig.h"
#include "MapView/QEventManage.h"
#include "Common/SimDataPointStore.h"

bool QSimulation::g_bSimLCM = false;

namespace {

// The step between two speeds, taken from the speed before the change.
unsigned int SpeedIncrement(unsigned int uiSpeed)
{
    // The bands are not symmetric at their edges: 1000 goes up by 50 to 1050, but 1050 is in the
    // next band and goes down by 500 to 550.
    if (uiSpeed <= 1000)
        return 50;
    if (uiSpeed <= 3000)
        return 500;
    return 1000;
}

}  // namespace

QSimulation::QSimulation(QConfig* config, QObject* parent) : QThread(parent), m_pConfig(config)
{
    QEventManage* pHub = QEventManage::GetInstance();
    // The status reaches the hub through an event posted to this object: a
    // simulation deleted before the event is handled takes its status with
    // it, so a replaced simulation's end never reaches the toolbar.
    connect(this, &QSimulation::PostSimulationStatus, this,
            [pHub](int iRet) { pHub->HandleSimulationStatus(iRet); }, Qt::QueuedConnection);
    connect(this, &QSimulation::PostDriveLengthUpdate, pHub, &QEventManage::HandleDriveLengthUpdate);
    connect(this, &QSimulation::SendMapScale, pHub, &QEventManage::HandleReceiveMapScale);
    // A QThread object belongs to the thread that made it, so these slots do not run on the
    // simulation thread even while run is active.
    connect(pHub, &QEventManage::PostSetMapScale, this, &QSimulation::HandleSetMapScale);
    connect(pHub, &QEventManage::PostSimMapLevelScale, this, &QSimulation::HandleReceiveSimMapLevelScale);
    connect(pHub, &QEventManage::PostSimRouteScaleRange, this, &QSimulation::HandleReceiveSimRouteScaleRange);
    connect(pHub, &QEventManage::PostIsHDLevel, this, &QSimulation::HandleIsHDLevel);

    if (m_pConfig != nullptr && m_pConfig->IsSaveSimulationLog())
    {
        m_fileLog.setFileName(QStringLiteral("simlog.txt"));
        m_fileLog.open(QIODevice::WriteOnly);  // a failure only leaves the drive unlogged
    }
    MD_GetRCResult(m_stRoute);
    g_SimDataPoints.Clear();
}

QSimulation::~QSimulation()
{
    // The thread reads the scene and the route, so it must have ended before either is released.
    // The wait returns at once if the thread was never started.
    wait();
    if (m_pScene != nullptr)
        DM_FreeMapScene(m_pScene);
    m_stRoute.clear();
}

void QSimulation::setStartPosition(double x, double y, double z, double heading)
{
    m_stStartPoint.setX(x);
    m_stStartPoint.setY(y);
    m_stStartPoint.setZ(z);
    m_dStartHeading = heading;
}

void QSimulation::SetRect(CMRect rect)
{
    m_rctRoute = rect;
}

void QSimulation::LoadMapSence()
{
    if (m_pScene == nullptr)
    {
        // Without a rectangle the scene gets a zero size and is not moved below. A second call
        // keeps the scene and only moves it.
        const CMSize size = m_rctRoute.IsInit() ? m_rctRoute.GetSize() : CMSize(0, 0);
        m_pScene = DM_AllocMapScene(MAP_APP_SIMULATION, m_ucLevel, size);
    }
    if (m_pScene != nullptr && m_rctRoute.IsInit())
        m_pScene->MoveTo(m_rctRoute.Center());
}

void QSimulation::run()
{
    if (m_bHDMode)
    {
        // A failed preparation only clears m_bRunning: the loop is skipped, but the log is still
        // closed and the end status emitted.
        if (!LoadSimluDataHD())
            m_bRunning = false;
        m_stSegIndexHD.m_sState = 1;
        g_SimDataPoints.RaiseFlag();
    }
    else if (!LoadSimluData())
    {
        m_bRunning = false;
    }

    int iResult = 0;
    while (m_bRunning)
    {
        if (m_bPause)
        {
            // Polling every 10 ms also lets Stop end a paused drive, since the loop condition is
            // tested after each sleep.
            QThread::msleep(10);
            continue;
        }
        // Speed and mode are read once per step, so a change made meanwhile takes effect with the
        // next one.
        const int iStep = static_cast<int>(m_uiSpeed.load());
        const int iEnd = m_bHDMode ? CalcNextPointHD(iStep) : CalcNextPoint(iStep);
        if (iEnd == 1)
        {
            iResult = 5;
            break;
        }
        // The step time in slices, so that a Stop does not wait for it.
        QElapsedTimer sleep;
        sleep.start();
        // The rest is measured from the clock, so sleeps that run long do not add up: with 96 of
        // 100 ms gone, the last slice is 4 ms.
        for (qint64 iLeft = m_iStepTime; iLeft > 0 && m_bRunning; iLeft = m_iStepTime - sleep.elapsed())
            QThread::msleep(static_cast<unsigned long>(iLeft < 10 ? iLeft : 10));
    }
    // Cleared before the status is emitted, so a receiver that asks IsWorking gets false.
    m_bWorking = false;
    if (!m_bRunning)
        iResult = 5;
    if (m_fileLog.isOpen())
        m_fileLog.close();
    emit PostSimulationStatus(iResult);
}

void QSimulation::SpeedUp()
{
    const unsigned int uiSpeed = m_uiSpeed;
    const unsigned int uiNext = uiSpeed + SpeedIncrement(uiSpeed);
    // From 4050 the next speed would be 5050 and becomes 5000. The exact limit matters because
    // isHighestSpeed tests for equality.
    m_uiSpeed = uiNext > MAX_SPEED ? MAX_SPEED : uiNext;
}

void QSimulation::SpeedDown()
{
    const unsigned int uiSpeed = m_uiSpeed;
    if (uiSpeed <= MIN_SPEED)
        m_uiSpeed = MIN_SPEED;
    else
        m_uiSpeed = uiSpeed - SpeedIncrement(uiSpeed);
}

void QSimulation::HandleReceiveSimMapLevelScale(int iLevel, double fScale)
{
    if (iLevel == 13)
        m_mapLevelScale.clear();
    m_mapLevelScale.insert(std::make_pair(static_cast<signed char>(iLevel), fScale));
}

void QSimulation::HandleIsHDLevel(bool bShow)
{
    // The relocation flag is set before the mode, so a step that sees the new mode also finds the
    // request to relocate.
    if (bShow != m_bHDMode)
        m_bRelocate = true;
    m_bHDMode = bShow;
}

void QSimulation::RefreshScale()
{
    if (m_iScaleMode == 0)
    {
        // Each call closes 5% of the gap to the minimum: from 1.0 with a minimum of 0.1 the scale
        // falls by 0.045 to 0.955. The other branch closes only 0.5% of the gap to the maximum.
        const double dDelta = (m_dMapScale - m_dMinScale) * static_cast<double>(0.05f);
        m_dMapScale -= dDelta;
        if (m_dMapScale < m_dMinScale)
            m_dMapScale = m_dMinScale;
    }
    else if (m_iScaleMode == 1 || m_iScaleMode == 2)
    {
        const double dDelta = (m_dMaxScale - m_dMapScale) * static_cast<double>(0.005f);
        m_dMapScale += dDelta;
        if (m_dMapScale > m_dMaxScale)
            m_dMapScale = m_dMaxScale;
    }
    emit SendMapScale(m_dMapScale);
}

void QSimulation::SetMMPosition(double x, double y, double z, double heading)
{
    CMPoint point(x, y, z);
    if (!g_bSimLCM)
    {
        _MM_VEHICLE_POSITION position;
        position.m_stPoint = point;
        position.m_stOriPoint = point;
        // Centimetres per step become metres per second at ten steps a second: 100 gives 1 m per
        // step and so 10 m/s.
        position.m_fSpeed = static_cast<float>(static_cast<double>(m_uiSpeed.load()) / 100.0 * 10.0);
        position.m_fHeading = static_cast<float>(heading);
        HandOverPosition(position);
    }
    // The scene follows even when map matching gets no position, because the drive reads its links
    // from the scene's tables.
    if (m_pScene != nullptr)
        m_pScene->MoveTo(point);
    if (m_fileLog.isOpen())
    {
        char szLine[160];
        std::snprintf(szLine, sizeof(szLine), "%0.7f,%0.7f,%0.7f,%0.1f;", x, y, z, heading);
        QTextStream stream(&m_fileLog);
        stream << szLine << '\n';
        stream.flush();
    }
}

void QSimulation::HandOverPosition(const _MM_VEHICLE_POSITION& position)
{
    MM_SetVehiclePosition(&position);
}

const DMMapScene::LinkMap& QSimulation::GetLinkTable() const
{
    // Static, so that the returned reference stays valid after the call; a local table would be
    // gone by then.
    static const DMMapScene::LinkMap s_empty;
    return m_pScene != nullptr ? m_pScene->GetLinks() : s_empty;
}

const MELaneLayer::LaneLinkMap& QSimulation::GetLaneLinkTable() const
{
    static const MELaneLayer::LaneLinkMap s_empty;
    return m_pScene != nullptr ? m_pScene->GetLaneLinks() : s_empty;
}
