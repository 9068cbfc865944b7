/*
 * Lays out the map page once, in the constructor, and afterwards only switches panel visibility.
 * InitNaviWidget builds the map window and three panels and puts them in one splitter, which
 * becomes the page's menu entry. From then on the HandleUse... slots show or hide one panel each,
 * without rebuilding it.
 */
#include "App/QPageNavigator.h"

#include <QSplitter>

#include "App/LinkInfo/QLinkInfoDebugWidget.h"
#include "App/Position/QPositonWidget.h"
#include "App/RouteDebug/QRouteDebugWidget.h"
#include "App/QNaviWindow.h"

QPageNavigator::QPageNavigator(QConfig* config, QWidget* parent) : QListTabWidget(parent), m_pConfig(config)
{
    InitNaviWidget();
}

void QPageNavigator::InitNaviWidget()
{
    m_pSplitter = new QSplitter(Qt::Horizontal, nullptr);
    // The map window connects its panel signals to this page while it is
    // built: its parent must be this page now.
    m_pNaviWindow = new QNaviWindow(m_pConfig, this);
    // Built without a parent: addWidget below reparents it to the splitter, which then owns it.
    m_pPositionWidget = new QPositonWidget(nullptr);
    m_pRouteWidget = new QRouteDebugWidget(this);
    m_pLinkWidget = new QLinkInfoDebugWidget(this);

    m_pSplitter->addWidget(m_pPositionWidget);
    m_pSplitter->addWidget(m_pLinkWidget);
    m_pSplitter->addWidget(m_pRouteWidget);
    m_pSplitter->addWidget(m_pNaviWindow);
    // The indexes follow the addWidget order above. With all four visible, the factors 1, 1, 1, 2
    // favour the map window.
    m_pSplitter->setStretchFactor(0, 1);
    m_pSplitter->setStretchFactor(1, 1);
    m_pSplitter->setStretchFactor(2, 1);
    m_pSplitter->setStretchFactor(3, 2);
    AppendMenuWidget(m_pSplitter, QString::fromUtf8("地图"));

    // An explicit hide survives the page being shown later, so a panel stays away until its slot
    // shows it.
    m_pPositionWidget->hide();
    m_pLinkWidget->hide();
    m_pRouteWidget->hide();
}

void QPageNavigator::Release()
{
    m_pNaviWindow->Release();
    m_pRouteWidget->Release();
    m_pLinkWidget->Release();
}

void QPageNavigator::ShowWidget(QWidget* pWidget)
{
    pWidget->setVisible(true);
}

void QPageNavigator::HandleUseDebugInfo(bool bShow)
{
    if (bShow)
        ShowWidget(m_pPositionWidget);
    else
        m_pPositionWidget->hide();
}

void QPageNavigator::HandleUseLinkDebugInfo(bool bShow)
{
    if (bShow)
        ShowWidget(m_pLinkWidget);
    else
        m_pLinkWidget->hide();
}

void QPageNavigator::HandleUseRouteDebugInfo(bool bShow)
{
    if (bShow)
        ShowWidget(m_pRouteWidget);
    else
        m_pRouteWidget->hide();
}
