#pragma once

#include "App/QListTabWidget.h"

class QConfig;
class QSplitter;
class QNaviWindow;
class QPositonWidget;
class QRouteDebugWidget;
class QLinkInfoDebugWidget;

// The navigation page: one page titled "地图" (map), a horizontal splitter
// holding, left to right, the position panel, the link attribute panel, the
// route result panel (each hidden at start) and the map window. The map
// window shows and hides the panels through the three slots. GUI thread only.
class QPageNavigator : public QListTabWidget
{
    Q_OBJECT

public:
    // config: the main window's settings, kept without owning.
    QPageNavigator(QConfig* config, QWidget* parent = nullptr);

    // Gives back the engine resources of the page, in order: the map window
    // (the simulation stops), the route result panel, the link attribute
    // panel.
    void Release();
    // Makes the widget visible.
    void ShowWidget(QWidget* pWidget);

    QSplitter* GetSplitter() const { return m_pSplitter; }
    QNaviWindow* GetNaviWindow() const { return m_pNaviWindow; }
    QPositonWidget* GetPositionPanel() const { return m_pPositionWidget; }
    QRouteDebugWidget* GetRoutePanel() const { return m_pRouteWidget; }
    QLinkInfoDebugWidget* GetLinkPanel() const { return m_pLinkWidget; }

public slots:
    // True shows, false hides the position, link attribute and route result
    // panel respectively.
    void HandleUseDebugInfo(bool bShow);
    void HandleUseLinkDebugInfo(bool bShow);
    void HandleUseRouteDebugInfo(bool bShow);

protected:
    void InitNaviWidget();

private:
    QConfig* m_pConfig = nullptr;
    QSplitter* m_pSplitter = nullptr;
    QNaviWindow* m_pNaviWindow = nullptr;
    QPositonWidget* m_pPositionWidget = nullptr;
    QRouteDebugWidget* m_pRouteWidget = nullptr;
    QLinkInfoDebugWidget* m_pLinkWidget = nullptr;
};
