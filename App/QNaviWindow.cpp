/*
 * Builds the navigation window: a stack with the map view and the heading view above two tool
 * bars, plus a pop-up menu of debug layers. m_bLayerFlags holds the state of the layers;
 * ApplyLayer pushes a flag to the map view and the menu's check marks follow it. A heading
 * adjustment switches the stack to the heading view and back, carrying the chosen place to the map
 * view. Requests for debug panels leave as signals, which InitEvent connects to slots of the
 * parent widget.
 */
#include "App/QNaviWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QMenu>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "MapMatching/MMInterface.h"
#include "MapView/QEventManage.h"
#include "MapView/QHeadWidget.h"
#include "MapView/QNaviWidget.h"
#include "Simulation/QSimuToolBar.h"

// The order must match LAYER_SWITCHES and the LAYER_ index constants. HandleAuxiliaryMenu finds a
// layer by its text, so the labels must differ from one another and from the two panel texts
// below.
const char* const QNaviWindow::LAYER_LABELS[LAYER_COUNT] = {
    "Tile", "RoadKey", "通行方向", "Link节点", "Link Info", "Route匹配结果", "Route调试信息", "地物信息", "车道中心线",
};
const char* const QNaviWindow::SHOW_LINK_PANEL_TEXT = "显示Link Info面板";
const char* const QNaviWindow::SHOW_ROUTE_PANEL_TEXT = "显示Route调试面板";

namespace {

// The map view switch of each layer, in menu order.
using LayerSwitch = void (*)(QNaviWidget&, bool);
const LayerSwitch LAYER_SWITCHES[QNaviWindow::LAYER_COUNT] = {
    [](QNaviWidget& v, bool b) { v.PostShowTileStatus(b); },
    [](QNaviWidget& v, bool b) { v.PostShowRoadKeyStatus(b); },
    [](QNaviWidget& v, bool b) { v.PostShowDirectionStatus(b); },
    [](QNaviWidget& v, bool b) { v.PostShowNodesStatus(b); },
    [](QNaviWidget& v, bool b) { v.PostShowLinkInfoStatus(b); },
    [](QNaviWidget& v, bool b) { v.PostShowRouteMatchStatus(b); },
    [](QNaviWidget& v, bool b) { v.PostShowRouteDebugStatus(b); },
    [](QNaviWidget& v, bool b) { v.PostShowMarkingStatus(b); },
    [](QNaviWidget& v, bool b) { v.PostShowCenterLineStatus(b); },
};

// Positions in LAYER_LABELS counted from 0: "Link Info" is the fifth entry. They have to move with
// the list.
constexpr int LAYER_LINK_INFO = 4;
constexpr int LAYER_ROUTE_DEBUG = 6;

constexpr double HEADING_VIEW_SCALE = 0.03;

}  // namespace

QNaviWindow::QNaviWindow(QConfig* config, QWidget* parent) : QWidget(parent), m_pConfig(config)
{
    // The order matters: InitToolBar reaches InitMenu, which already calls the map view, while
    // InitLayout and InitEvent use the widgets made before them.
    InitNaviWidget();
    InitToolBar();
    InitLayout();
    InitEvent();
}

QNaviWindow::~QNaviWindow()
{
    // The menu has no parent, so it is deleted by hand; the layer actions are children of this
    // window and go with it.
    delete m_pDebugMenu;
}

void QNaviWindow::InitNaviWidget()
{
    m_pNaviWidget = new QNaviWidget(m_pConfig, nullptr);
    m_pHeadWidget = new QHeadWidget(nullptr);
    m_pNaviWidget->LoadMap();
    m_pHeadWidget->LoadMap();
    m_pViewStack = new QStackedWidget(nullptr);
    // The order of adding fixes the page numbers used later: 0 is the map view, 1 the heading
    // view.
    m_pViewStack->addWidget(m_pNaviWidget);
    m_pViewStack->addWidget(m_pHeadWidget);
    m_pViewStack->setCurrentIndex(0);
}

void QNaviWindow::InitToolBar()
{
    InitSetToolBar();
    InitSimuToolBar();
    InitMenu();
}

void QNaviWindow::InitSetToolBar()
{
    m_pSetToolBar = new QToolBar(nullptr);

    m_pPositionCheckBox = new QCheckBox("Position", this);
    m_pPositionCheckBox->setChecked(false);
    // clicked is emitted for the user's clicks but not for setChecked, so setting the start state
    // triggers no handler.
    connect(m_pPositionCheckBox, &QCheckBox::clicked, this, &QNaviWindow::HandlePosDebugChange);
    m_pSetToolBar->addWidget(m_pPositionCheckBox);

    // Nothing else opens the debug-layer menu.
    m_pDebugButton = new QToolButton(this);
    m_pDebugButton->setText("Debug");
    connect(m_pDebugButton, &QToolButton::clicked, this, &QNaviWindow::HandleAuxiliaryDebugChange);
    m_pSetToolBar->addWidget(m_pDebugButton);

    auto* pSpacer = new QWidget(this);
    // The expanding spacer takes the free width and pushes the GPS box to the far end of the bar.
    pSpacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_pSetToolBar->addWidget(pSpacer);
    m_pSetToolBar->addSeparator();

    m_pGpsCheckBox = new QCheckBox(QString::fromUtf8("关闭GPS"), this);
    m_pGpsCheckBox->setChecked(false);
    connect(m_pGpsCheckBox, &QCheckBox::clicked, this, &QNaviWindow::HandleCloseGPS);
    m_pSetToolBar->addWidget(m_pGpsCheckBox);
    m_pSetToolBar->addSeparator();
}

void QNaviWindow::InitSimuToolBar()
{
    m_pSimuToolBar = new QSimuToolBar(m_pConfig, nullptr);
    m_pSimuToolBar->addSeparator();
}

void QNaviWindow::InitMenu()
{
    for (int i = 0; i < LAYER_COUNT; ++i)
    {
        m_bLayerFlags[i] = false;
        // Sends the off state of each layer to the map view, so that view and menu start out in
        // agreement.
        ApplyLayer(i);
    }
    m_pNaviWidget->PostAuxiliaryDebugInfoStatus(true);

    m_pDebugMenu = new QMenu(nullptr);
    connect(m_pDebugMenu, &QMenu::triggered, this, &QNaviWindow::HandleAuxiliaryMenu);
    for (int i = 0; i < LAYER_COUNT; ++i)
    {
        QAction* pAction = new QAction(QString::fromUtf8(LAYER_LABELS[i]), this);
        pAction->setCheckable(true);
        pAction->setChecked(m_bLayerFlags[i]);
        m_pDebugMenu->addAction(pAction);
        m_pLayerActions[i] = pAction;
    }
    // The two panels that only the layers above hide are shown from here.
    m_pDebugMenu->addSeparator();
    QAction* pLinkPanel = m_pDebugMenu->addAction(QString::fromUtf8(SHOW_LINK_PANEL_TEXT));
    // The menu's triggered signal fires for this entry too; HandleAuxiliaryMenu then finds no
    // label with its text and does nothing.
    connect(pLinkPanel, &QAction::triggered, this, [this] { emit PostLinkDebugInfoStatus(true); });
    QAction* pRoutePanel = m_pDebugMenu->addAction(QString::fromUtf8(SHOW_ROUTE_PANEL_TEXT));
    connect(pRoutePanel, &QAction::triggered, this, [this] { emit PostRouteDebugInfoStatus(true); });
}

void QNaviWindow::InitLayout()
{
    auto* pToolBars = new QHBoxLayout;
    pToolBars->addWidget(m_pSetToolBar);
    pToolBars->addWidget(m_pSimuToolBar);
    auto* pLayout = new QVBoxLayout;
    pLayout->addWidget(m_pViewStack);
    pLayout->addLayout(pToolBars);
    setLayout(pLayout);
}

void QNaviWindow::InitEvent()
{
    connect(QEventManage::GetInstance(), &QEventManage::PostRPPlace, this, &QNaviWindow::HandleRPPlace);
    connect(m_pNaviWidget, &QNaviWidget::PostHeadingAdjust, this, &QNaviWindow::HandleAdjustHeading);
    connect(m_pHeadWidget, &QHeadWidget::PostHeadingAdjustStatus, this, &QNaviWindow::HandleHeadingAdjustStatus);
    // Read once during construction: a window created without a parent gets none of the three
    // connections below, even if it is given one later.
    QWidget* pPage = parentWidget();
    if (pPage == nullptr)
        return;
    // The parent is known here only as a QWidget, so its slots are looked up by name at run time.
    // Renaming one still compiles, but the connection then fails with no more than a warning.
    connect(this, SIGNAL(PostPosDebugInfoStatus(bool)), pPage, SLOT(HandleUseDebugInfo(bool)));
    connect(this, SIGNAL(PostLinkDebugInfoStatus(bool)), pPage, SLOT(HandleUseLinkDebugInfo(bool)));
    connect(this, SIGNAL(PostRouteDebugInfoStatus(bool)), pPage, SLOT(HandleUseRouteDebugInfo(bool)));
}

// Deletes the simulation tool bar ahead of the window itself; with the pointer reset, a second
// call deletes null, which does nothing.
void QNaviWindow::Release()
{
    delete m_pSimuToolBar;
    m_pSimuToolBar = nullptr;
}

void QNaviWindow::HandleRPPlace(int iType, double, double, double, double, int)
{
    // Type -1 turns route planning off. Any other type turns it on only when the map view reports
    // it ready; otherwise the current state stays.
    if (iType == -1)
        m_pNaviWidget->enableRoutePlan(false);
    else if (m_pNaviWidget->isRoutePlanReady())
        m_pNaviWidget->enableRoutePlan(true);
}

// Opens the heading view centred on the point the map view reported; HandleHeadingAdjustStatus
// ends the adjustment.
void QNaviWindow::HandleAdjustHeading(double x, double y)
{
    m_pViewStack->setCurrentIndex(1);
    m_pHeadWidget->SetScale(HEADING_VIEW_SCALE);
    m_pHeadWidget->SetCenter(x, y, 0);
}

void QNaviWindow::HandleHeadingAdjustStatus(bool bRet)
{
    // The map view returns in either case; only a true result carries the place over from the
    // heading view.
    m_pViewStack->setCurrentIndex(0);
    if (!bRet)
        return;
    int iType = 0;
    double x = 0;
    double y = 0;
    double dHeading = 0;
    int iLevel = 0;
    m_pHeadWidget->GetRPPlace(iType, x, y, dHeading, iLevel);
    m_pNaviWidget->SetRPPlace(iType, x, y, dHeading, iLevel);
}

void QNaviWindow::HandleCloseGPS()
{
    const bool bChecked = m_pGpsCheckBox->checkState() == Qt::Checked;
    // The box means "GPS off", and the two calls take opposite values: when it is ticked,
    // MM_SetPositionModel gets false and the map view gets true.
    MM_SetPositionModel(!bChecked);
    m_pNaviWidget->SetPositionModel(bChecked);
}

void QNaviWindow::HandlePosDebugChange()
{
    emit PostPosDebugInfoStatus(m_pPositionCheckBox->isChecked());
}

void QNaviWindow::HandleAuxiliaryDebugChange()
{
    m_pNaviWidget->PostAuxiliaryDebugInfoStatus(true);
    // exec returns only after the menu has closed; a chosen entry is handled meanwhile through the
    // triggered signal.
    m_pDebugMenu->exec(QCursor::pos());
}

void QNaviWindow::HandleAuxiliaryMenu(QAction* pAction)
{
    if (pAction == nullptr)
        return;
    const QString strText = pAction->text();
    for (int i = 0; i < LAYER_COUNT; ++i)
    {
        if (strText != QString::fromUtf8(LAYER_LABELS[i]))
            continue;
        // Qt has already toggled the check mark of the clicked action; setting it from the flag
        // keeps the flag decisive.
        m_bLayerFlags[i] = !m_bLayerFlags[i];
        m_pLayerActions[i]->setChecked(m_bLayerFlags[i]);
        ApplyLayer(i);
        // Switching a layer off also hides its panel, but switching it on does not show it.
        // Unticking "Link Info" (i = 4) emits PostLinkDebugInfoStatus(false); ticking it emits
        // nothing, as the panel has its own menu entry.
        if (i == LAYER_LINK_INFO && !m_bLayerFlags[i])
            emit PostLinkDebugInfoStatus(false);
        if (i == LAYER_ROUTE_DEBUG && !m_bLayerFlags[i])
            emit PostRouteDebugInfoStatus(false);
        return;
    }
}

// Sends the stored flag as it stands, so callers set m_bLayerFlags[i] first; i must lie in 0 ..
// LAYER_COUNT - 1.
void QNaviWindow::ApplyLayer(int i)
{
    LAYER_SWITCHES[i](*m_pNaviWidget, m_bLayerFlags[i]);
}
