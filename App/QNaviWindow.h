#pragma once

#include <QWidget>

class QAction;
class QCheckBox;
class QConfig;
class QHeadWidget;
class QMenu;
class QNaviWidget;
class QSimuToolBar;
class QStackedWidget;
class QToolBar;
class QToolButton;

// The map window: the 2D map view and the heading view in a view stack, and
// under them one row of the settings toolbar ("Position", the "Debug" button
// that opens the debug-layer menu, "关闭GPS") and the simulation toolbar. It
// runs the heading confirmation, shows the map view's route-plan button once
// a destination is set, switches live positioning, and shows and hides the
// navigation page's debug panels through its three Post signals. Positions
// between the views and this window are in 1/3,686,400-degree units. GUI
// thread only.
class QNaviWindow : public QWidget
{
    Q_OBJECT

public:
    // The debug layers, in menu order.
    static constexpr int LAYER_COUNT = 9;
    // Labels of the debug-layer menu, in menu order.
    static const char* const LAYER_LABELS[LAYER_COUNT];
    // Texts of the two menu entries that show the link attribute panel and
    // the route result panel.
    static const char* const SHOW_LINK_PANEL_TEXT;
    static const char* const SHOW_ROUTE_PANEL_TEXT;

    // config: the main window's settings, kept without owning. parent must
    // be the navigation page: the panel signals are connected to its
    // HandleUse... slots here.
    QNaviWindow(QConfig* config, QWidget* parent);
    // Deletes the debug-layer menu, which has no parent.
    ~QNaviWindow() override;

    // Deletes the simulation toolbar (which stops and deletes a running
    // simulation); a second call does nothing.
    void Release();

    QNaviWidget* GetNaviWidget() const { return m_pNaviWidget; }
    QHeadWidget* GetHeadWidget() const { return m_pHeadWidget; }
    QStackedWidget* GetViewStack() const { return m_pViewStack; }
    QSimuToolBar* GetSimuToolBar() const { return m_pSimuToolBar; }
    QToolBar* GetSetToolBar() const { return m_pSetToolBar; }
    QCheckBox* GetGpsCheckBox() const { return m_pGpsCheckBox; }
    QCheckBox* GetPositionCheckBox() const { return m_pPositionCheckBox; }
    QToolButton* GetDebugButton() const { return m_pDebugButton; }
    QMenu* GetDebugMenu() const { return m_pDebugMenu; }
    QAction* GetLayerAction(int i) const { return m_pLayerActions[i]; }
    bool GetLayerFlag(int i) const { return m_bLayerFlags[i]; }

signals:
    void PostPosDebugInfoStatus(bool bRet);
    void PostLinkDebugInfoStatus(bool bRet);
    void PostRouteDebugInfoStatus(bool bRet);

public slots:
    // Kind -1 hides the route-plan button; another kind shows it when a
    // destination is set, else leaves it. Position, heading, level unused.
    void HandleRPPlace(int iType, double x, double y, double z, double fHeading, int iLevel);
    // Shows the heading view at scale 0.03 centred on (x, y).
    void HandleAdjustHeading(double x, double y);
    // Back to the map view; on true the heading view's place goes to the map
    // view's SetRPPlace unchanged.
    void HandleHeadingAdjustStatus(bool bRet);
    // Checked: live positions off (MM_SetPositionModel(false)); unchecked:
    // on again; the map view is told the opposite.
    void HandleCloseGPS();
    void HandlePosDebugChange();
    // Auxiliary debug information on, then the debug-layer menu at the
    // mouse cursor (modal).
    void HandleAuxiliaryDebugChange();
    // Inverts the flag of the layer whose label equals the action's text
    // (another text changes nothing), keeps the check mark equal to it and
    // passes it to the map view; "Link Info" and "Route调试信息" switched off
    // also hide their panel.
    void HandleAuxiliaryMenu(QAction* pAction);

protected:
    void InitNaviWidget();
    void InitToolBar();
    void InitSetToolBar();
    void InitSimuToolBar();
    void InitMenu();
    void InitLayout();
    void InitEvent();

private:
    // Passes the layer's flag to its map view switch.
    void ApplyLayer(int i);

    QConfig* m_pConfig = nullptr;
    QSimuToolBar* m_pSimuToolBar = nullptr;
    QToolBar* m_pSetToolBar = nullptr;
    QCheckBox* m_pGpsCheckBox = nullptr;
    QCheckBox* m_pPositionCheckBox = nullptr;
    QToolButton* m_pDebugButton = nullptr;
    QMenu* m_pDebugMenu = nullptr;
    QAction* m_pLayerActions[LAYER_COUNT] = {};
    bool m_bLayerFlags[LAYER_COUNT] = {};
    QStackedWidget* m_pViewStack = nullptr;
    QNaviWidget* m_pNaviWidget = nullptr;
    QHeadWidget* m_pHeadWidget = nullptr;
};
