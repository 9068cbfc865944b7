/*
 * Bridges the event hub and the 3D map provider: each connected hub signal ends in a slot here
 * that hands its values on unchanged. The class stores no provider pointer and asks for the
 * singleton in each slot. Showing the page also tells the provider that it is accepted.
 */
#include "App/Pages3D/QPageNavi3D.h"

#include <QQmlContext>
#include <QShowEvent>

#include "App/Pages3D/Page3DUrlGuard.h"
#include "Common/CMSingleton.h"
#include "Map3D/Map3DProvider.h"
#include "MapView/QEventManage.h"

QPageNavi3D::QPageNavi3D(QConfig* config, QWidget* parent) : QQuickWidget(parent), m_pConfig(config)
{
    InitNaviWidget();
    QEventManage* pHub = QEventManage::GetInstance();
    // With this page as the receiver, Qt drops the four connections when the page is destroyed.
    connect(pHub, &QEventManage::PostCarPoint, this, &QPageNavi3D::HandleCarPoint);
    connect(pHub, &QEventManage::PostCenterPoint, this, &QPageNavi3D::HandleCenterPoint);
    connect(pHub, &QEventManage::PostLoadDataBox, this, &QPageNavi3D::HandleLoadDataBox);
    connect(pHub, &QEventManage::PostHaveNewData, this, &QPageNavi3D::HandleHaveNewData);
}

void QPageNavi3D::InitNaviWidget()
{
    Page3DUrlGuard::Install();
    rootContext()->setContextProperty("Map3DProvider", GetSingletonMap3DProvider());
    setResizeMode(QQuickWidget::SizeRootObjectToView);
    setSource(QUrl("qrc:/qml/navi3d.qml"));
}

void QPageNavi3D::Release()
{
    GetSingletonMap3DProvider();
    DestroySingletonMap3DProvider();
}

void QPageNavi3D::HandleCarPoint(double fLon, double fLat, double fAlt, double fAngle)
{
    GetSingletonMap3DProvider()->SetCar(fLon, fLat, fAlt, fAngle);
}

// Unlike the car point and the load box, these values are map units, not degrees, and no
// conversion happens on the way.
void QPageNavi3D::HandleCenterPoint(double fLon, double fLat, double fAlt)
{
    GetSingletonMap3DProvider()->SetCenter(fLon, fLat, fAlt);
}

void QPageNavi3D::HandleLoadDataBox(double fMinX, double fMaxX, double fMinY, double fMaxY)
{
    GetSingletonMap3DProvider()->SetLoadDataBox(fMinX, fMaxX, fMinY, fMaxY);
}

void QPageNavi3D::HandleHaveNewData(bool bHave)
{
    GetSingletonMap3DProvider()->HaveNewData(bHave);
}

void QPageNavi3D::showEvent(QShowEvent* event)
{
    QQuickWidget::showEvent(event);
    if (!event->isAccepted())
        return;
    GetSingletonMap3DProvider()->SetAccepted(true);
    setFocus();
}
