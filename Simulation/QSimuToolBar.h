#pragma once

#include <QToolBar>

#include "Common/CMPoint.h"
#include "Common/CMRect.h"

class QAction;
class QConfig;
class QSimulation;

// The map window's toolbar for the drive simulation: play (start, and
// resume after a pause), pause, stop, slow down and speed up. It owns the
// one simulation, creates it on every start with the route box and start
// position the map view reported, and keeps its buttons in step with the
// route and simulation statuses of the event hub. GUI thread only.
//
// Command and status codes: 0 start, 1 resume, 2 pause, 3 faster, 4 slower,
// 5 stop (or the simulation ended).
class QSimuToolBar : public QToolBar
{
    Q_OBJECT

public:
    // config is passed on to every simulation, not owned.
    QSimuToolBar(QConfig* config, QWidget* parent = nullptr);
    // Stops and deletes a running simulation.
    ~QSimuToolBar() override;

    void InitAction();
    void InitEvent();

    void updateStartSimulation();
    void updateResumeSimulation();
    void updatePauseSimulation();
    void updateSpeedSimulation();
    void updateStopSimulation();

    // The buttons, for the map window and tests.
    QAction* PlayAction() const { return m_pPlayAction; }
    QAction* PauseAction() const { return m_pPauseAction; }
    QAction* FasterAction() const { return m_pFasterAction; }
    QAction* SlowerAction() const { return m_pSlowerAction; }
    QAction* StopAction() const { return m_pStopAction; }

    // The one simulation (null when none) and its speed as last shown.
    static QSimulation* m_pSimulation;
    static unsigned int m_uiSpeed;

signals:
    void PostSimulationStatus(int iRet);
    void PostStopButtonStatus(bool bStatus);

public slots:
    void HandleLaneSimulationPosition(double x, double y, double z, double angle);
    void HandleLaneSimulationRect(double xmin, double xmax, double ymin, double ymax);
    void HandleIsHDLevel(bool bShow) { m_bHDLevel = bShow; }
    // 1 a route was planned, 2 it was cleared.
    void HandleRoutePlanStatus(int iRet);
    void HandleActionTrigger();
    void HandleSimulationStatus(int iRet);

protected:
    // A new simulation with the configuration and no parent.
    virtual QSimulation* CreateSimulation();
    // Tells the horizon provider that the simulation starts (bStopped
    // false, play) or was stopped with the stop button (true):
    // HP_SetSimuInfo.
    virtual void SetSimuInfo(bool bStopped);

private:
    // Stops the simulation, waits for its thread and deletes it.
    void DeleteSimulation();

    QAction* m_pPlayAction = nullptr;
    QAction* m_pPauseAction = nullptr;
    QAction* m_pFasterAction = nullptr;
    QAction* m_pSlowerAction = nullptr;
    QAction* m_pStopAction = nullptr;
    double m_dStartHeading = 0;
    CMPoint m_stStartPoint;
    CMRect m_rctRoute;
    bool m_bStopped = false;
    bool m_bHDLevel = false;
    QConfig* m_pConfig = nullptr;
};
