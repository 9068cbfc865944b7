/*
 * The constructor prepares the page, while the shared provider is ended by a separate static call.
 */
#include "App/Pages3D/QPageAdasis.h"

#include <QQmlContext>

#include "App/Pages3D/AdasisDataProvider.h"
#include "App/Pages3D/Page3DUrlGuard.h"

QPageAdasis::QPageAdasis(QConfig* config, QWidget* parent) : QQuickWidget(parent), m_pConfig(config)
{
    Page3DUrlGuard::Install();
    // Set before setSource() so that the name already resolves when the QML is loaded.
    rootContext()->setContextProperty("AdasisDataProvider", GetSingletonAdasisDataProvider());
    setResizeMode(QQuickWidget::SizeRootObjectToView);
    setSource(QUrl("qrc:/qml/adasis.qml"));
}

void QPageAdasis::Release()
{
    GetSingletonAdasisDataProvider();
    DestroySingletonAdasisDataProvider();
}
