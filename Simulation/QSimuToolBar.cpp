/*
 * Turns clicks on five buttons into commands for one simulation and sets the buttons from the
 * statuses that the event hub sends. HandleActionTrigger carries out a command and then emits its
 * code to the hub; HandleSimulationStatus takes the hub's status and picks the method that updates
 * the buttons. The route box, start position and HD level are stored as they are reported and
 * handed over when play creates a simulation, so they must arrive before that click.
 */
#include "Simulation/QSimuToolBar.h"

#include <QAction>
#include <QIcon>

#include "HorizonProvider/HPInterface.h"
#include "MapView/QEventManage.h"
#include "Simulation/QSimulation.h"

// The pointer belongs to the class, so a second toolbar would share it, and destroying either one
// would delete the simulation for both.
QSimulation* QSimuToolBar::m_pSimulation = nullptr;
unsigned int QSimuToolBar::m_uiSpeed = QSimulation::MIN_SPEED;

namespace {

const char* const kPlayText = "开始模拟";
const char* const kResumeText = "继续模拟";

}  // namespace

QSimuToolBar::QSimuToolBar(QConfig* config, QWidget* parent) : QToolBar(parent), m_pConfig(config)
{
    m_bStopped = false;
    m_bHDLevel = false;
    // The buttons must exist before the hub is connected, because the status handlers use the
    // action pointers without testing them.
    InitAction();
    InitEvent();
}

QSimuToolBar::~QSimuToolBar()
{
    DeleteSimulation();
}

void QSimuToolBar::InitAction()
{
    struct Button
    {
        QAction** ppAction;
        int iCode;
        const char* szText;
        const char* szIcon;
    };
    // The order of the rows is the order on the toolbar. HandleActionTrigger acts on the code
    // alone, which lets the play button change from start (0) to resume (1) without a second
    // action.
    const Button buttons[] = {
        {&m_pPlayAction, 0, kPlayText, "./res/png/simu_play.png"},
        {&m_pPauseAction, 2, "暂停模拟", "./res/png/simu_pause.png"},
        {&m_pStopAction, 5, "停止模拟", "./res/png/simu_stop.png"},
        {&m_pSlowerAction, 4, "减速", "./res/png/speed_down.png"},
        {&m_pFasterAction, 3, "加速", "./res/png/speed_up.png"},
    };
    for (const Button& button : buttons)
    {
        QAction* pAction = new QAction(QIcon(QString::fromUtf8(button.szIcon)), QString::fromUtf8(button.szText), this);
        connect(pAction, &QAction::triggered, this, &QSimuToolBar::HandleActionTrigger);
        // All buttons start disabled; a route status of 1 is what first enables play.
        pAction->setEnabled(false);
        pAction->setData(button.iCode);
        addAction(pAction);
        *button.ppAction = pAction;
    }
}

void QSimuToolBar::InitEvent()
{
    QEventManage* pHub = QEventManage::GetInstance();
    connect(pHub, &QEventManage::PostRoutePlanStatus, this, &QSimuToolBar::HandleRoutePlanStatus);
    connect(pHub, &QEventManage::PostSimulationStatus, this, &QSimuToolBar::HandleSimulationStatus);
    connect(pHub, &QEventManage::PostLaneSimulationPosition, this, &QSimuToolBar::HandleLaneSimulationPosition);
    connect(pHub, &QEventManage::PostLaneSimulationRect, this, &QSimuToolBar::HandleLaneSimulationRect);
    connect(pHub, &QEventManage::PostIsHDLevel, this, &QSimuToolBar::HandleIsHDLevel);
    connect(this, &QSimuToolBar::PostSimulationStatus, pHub, &QEventManage::HandleSimulationStatus);
    connect(this, &QSimuToolBar::PostStopButtonStatus, pHub, &QEventManage::HandleStopButtonStatus);
}

QSimulation* QSimuToolBar::CreateSimulation()
{
    return new QSimulation(m_pConfig, nullptr);
}

void QSimuToolBar::SetSimuInfo(bool bStopped)
{
    HP_SetSimuInfo(bStopped);
}

void QSimuToolBar::DeleteSimulation()
{
    if (m_pSimulation == nullptr)
        return;
    // Stop must come before the delete: the destructor waits for the thread, and without Stop that
    // wait would last until the route's end, or for good while the drive is paused.
    m_pSimulation->Stop();
    delete m_pSimulation;  // waits for its thread; its queued status goes with it
    m_pSimulation = nullptr;
}

void QSimuToolBar::HandleLaneSimulationPosition(double x, double y, double z, double angle)
{
    // The values are only stored. A simulation already running keeps the start it was given.
    m_stStartPoint = CMPoint(x, y, z);
    m_dStartHeading = angle;
}

void QSimuToolBar::HandleLaneSimulationRect(double xmin, double xmax, double ymin, double ymax)
{
    OGREnvelope envelope;
    envelope.MinX = xmin;
    envelope.MaxX = xmax;
    envelope.MinY = ymin;
    envelope.MaxY = ymax;
    m_rctRoute = CMRect(envelope);
}

void QSimuToolBar::HandleRoutePlanStatus(int iRet)
{
    if (iRet == 1)
    {
        // Code 0 makes the next click start a new drive on the new route, even if the button stood
        // at resume. An existing simulation is left alone here and deleted by that click.
        m_pPlayAction->setData(0);
        m_pPlayAction->setText(QString::fromUtf8(kPlayText));
        m_pPlayAction->setEnabled(true);
    }
    else if (iRet == 2)
    {
        m_pPlayAction->setEnabled(false);
        DeleteSimulation();
    }
    // These four are disabled for any status, also one that is neither 1 nor 2.
    m_pPauseAction->setEnabled(false);
    m_pFasterAction->setEnabled(false);
    m_pSlowerAction->setEnabled(false);
    m_pStopAction->setEnabled(false);
}

void QSimuToolBar::HandleActionTrigger()
{
    // The sender is null when the slot is called directly and not by a button's signal; nothing is
    // done then.
    QAction* pAction = qobject_cast<QAction*>(sender());
    if (pAction == nullptr)
        return;
    const int iCode = pAction->data().toInt();
    switch (iCode)
    {
    case 0:
        SetSimuInfo(false);
        // The old thread must have ended before the new simulation is made, because the
        // constructor empties g_SimDataPoints, which is shared between simulations.
        DeleteSimulation();
        m_bStopped = false;
        emit PostStopButtonStatus(false);
        m_pSimulation = CreateSimulation();
        // The order matters: LoadMapSence takes the scene's size and centre from the rectangle,
        // and everything must be set before start because the new thread reads it.
        m_pSimulation->SetRect(m_rctRoute);
        m_pSimulation->setStartPosition(m_stStartPoint.getX(), m_stStartPoint.getY(), m_stStartPoint.getZ(),
                                        m_dStartHeading);
        m_pSimulation->IsHDLevel(m_bHDLevel);
        m_pSimulation->LoadMapSence();
        m_pSimulation->start(QThread::InheritPriority);
        break;
    case 1:
        if (m_pSimulation != nullptr)
            m_pSimulation->Resume();
        break;
    case 2:
        if (m_pSimulation != nullptr)
            m_pSimulation->Pause();
        break;
    case 3:
        if (m_pSimulation != nullptr)
            m_pSimulation->SpeedUp();
        break;
    case 4:
        if (m_pSimulation != nullptr)
            m_pSimulation->SpeedDown();
        break;
    case 5:
        SetSimuInfo(true);
        DeleteSimulation();
        // updateStopSimulation reads this flag to decide on the play button, so it is set before
        // the status is emitted below. The deleted simulation's own queued status is gone, so that
        // emit is what reports the stop.
        m_bStopped = true;
        emit PostStopButtonStatus(true);
        break;
    default:
        break;
    }
    // The code goes out after the command has taken effect, so updateSpeedSimulation reads the new
    // speed. After one click on faster at 100 it finds 150 and enables the slower button.
    emit PostSimulationStatus(iCode);
}

void QSimuToolBar::HandleSimulationStatus(int iRet)
{
    switch (iRet)
    {
    case 0:
        updateStartSimulation();
        break;
    case 1:
        updateResumeSimulation();
        break;
    case 2:
        updatePauseSimulation();
        break;
    case 3:
    case 4:
        updateSpeedSimulation();
        break;
    case 5:
        updateStopSimulation();
        break;
    default:
        break;
    }
}

void QSimuToolBar::updateStartSimulation()
{
    // From now on the play button means resume. It stays disabled while driving, and
    // updatePauseSimulation enables it.
    m_pPlayAction->setData(1);
    m_pPlayAction->setText(QString::fromUtf8(kResumeText));
    m_pPlayAction->setEnabled(false);
    m_pPauseAction->setEnabled(true);
    m_pStopAction->setEnabled(true);
    // A new simulation starts at MIN_SPEED, so this normally enables faster and leaves slower
    // disabled.
    updateSpeedSimulation();
}

void QSimuToolBar::updateResumeSimulation()
{
    m_pPlayAction->setEnabled(false);
    m_pPauseAction->setEnabled(true);
}

void QSimuToolBar::updatePauseSimulation()
{
    m_pPlayAction->setEnabled(true);
    m_pPauseAction->setEnabled(false);
}

void QSimuToolBar::updateSpeedSimulation()
{
    if (m_pSimulation == nullptr)
        return;
    m_uiSpeed = m_pSimulation->GetSpeed();
    m_pFasterAction->setEnabled(!m_pSimulation->isHighestSpeed());
    m_pSlowerAction->setEnabled(!m_pSimulation->isLowestSpeed());
}

void QSimuToolBar::updateStopSimulation()
{
    m_pPlayAction->setData(0);
    m_pPlayAction->setText(QString::fromUtf8(kPlayText));
    // After a drive that ended by itself m_bStopped is still false from the start, so play stays
    // disabled until a route status of 1 enables it.
    m_pPlayAction->setEnabled(m_bStopped);
    m_pPauseAction->setEnabled(false);
    m_pFasterAction->setEnabled(false);
    m_pSlowerAction->setEnabled(false);
    m_pStopAction->setEnabled(false);
    // After the stop button the pointer is already null and this block is skipped; it serves a
    // drive that reached its end.
    if (m_pSimulation != nullptr)
    {
        // The status came from this simulation's own end, delivered by an
        // event of that object: it goes once the event is handled.
        QSimulation* pEnded = m_pSimulation;
        m_pSimulation = nullptr;
        pEnded->Stop();
        pEnded->deleteLater();
    }
}
