/*
 * Filters web requests by URL scheme alone: an allowed one returns untouched, any other is
 * counted, logged and blocked.
 */
#include "App/Pages3D/Page3DUrlGuard.h"

#include <QCoreApplication>
#include <QDebug>
#include <QtWebEngine/QQuickWebEngineProfile>

bool Page3DUrlGuard::IsAllowed(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == "qrc" || scheme == "data" || scheme == "blob";
}

void Page3DUrlGuard::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    if (IsAllowed(info.requestUrl()))
        return;
    ++m_iBlocked;
    qWarning() << "3D page: blocked request to" << info.requestUrl().toString();
    info.block(true);
}

Page3DUrlGuard* Page3DUrlGuard::Install()
{
    static Page3DUrlGuard* s_pGuard = nullptr;
    if (s_pGuard == nullptr)
    {
        // The application object is the parent, so the guard outlives single pages; the static
        // pointer makes later calls return this same object.
        s_pGuard = new Page3DUrlGuard(QCoreApplication::instance());
        QQuickWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(s_pGuard);
    }
    return s_pGuard;
}
