#pragma once

#include <atomic>

#include <QWebEngineUrlRequestInterceptor>

// Keeps the 3D pages off the network: every request whose scheme is not one
// of the compiled-in resources ("qrc"), "data" or "blob" is blocked and
// counted. Installed once on the default web profile by the pages.
class Page3DUrlGuard : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    static bool IsAllowed(const QUrl& url);
    // Installs the guard on the default profile (once) and returns it.
    static Page3DUrlGuard* Install();
    int GetBlockedCount() const { return m_iBlocked.load(); }

private:
    std::atomic<int> m_iBlocked{0};
};
