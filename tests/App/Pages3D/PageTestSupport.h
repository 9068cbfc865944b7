// What the tests of the 3D pages share: Qt WebEngine set up before the
// application exists, the pages' log, and a pixel count of a grab.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QImage>
#include <QMutex>
#include <QString>
#include <QtGlobal>
#include <QtWebEngine/qtwebengineglobal.h>

namespace pagetest {

// Qt WebEngine needs its shared GL context before the application exists;
// this runs before the test main builds it. Software GL under Xvfb, and no
// sandbox (the tests may run as root).
inline const bool g_bWebEngineReady = [] {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--ignore-gpu-blocklist --disable-gpu-sandbox");
    QtWebEngine::initialize();
    return true;
}();

// Messages of the pages (QML console, scene script) while it lives.
class PageLog
{
public:
    PageLog()
    {
        s_pLog = this;
        m_previous = qInstallMessageHandler(&PageLog::Handle);
    }
    ~PageLog()
    {
        qInstallMessageHandler(m_previous);
        s_pLog = nullptr;
    }
    PageLog(const PageLog&) = delete;
    PageLog& operator=(const PageLog&) = delete;

    std::vector<std::string> Messages() const
    {
        QMutexLocker lock(&m_mutex);
        return m_messages;
    }
    bool Has(const std::string& text) const
    {
        for (const std::string& message : Messages())
            if (message.find(text) != std::string::npos)
                return true;
        return false;
    }
    // The last message that contains text; empty when none does.
    std::string Last(const std::string& text) const
    {
        std::string last;
        for (const std::string& message : Messages())
            if (message.find(text) != std::string::npos)
                last = message;
        return last;
    }
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> errors;
        for (const std::string& message : Messages())
            if (message.find("scene error") != std::string::npos || message.find(".qml:") != std::string::npos ||
                message.find("Uncaught") != std::string::npos || message.find("blocked request") != std::string::npos)
                errors.push_back(message);
        return errors;
    }

private:
    static void Handle(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        if (s_pLog == nullptr)
            return;
        QMutexLocker lock(&s_pLog->m_mutex);
        s_pLog->m_messages.push_back(text.toStdString());
        if (text.contains("scene"))
            fprintf(stderr, "%s\n", qPrintable(text));
    }
    static inline PageLog* s_pLog = nullptr;
    mutable QMutex m_mutex;
    std::vector<std::string> m_messages;
    QtMessageHandler m_previous = nullptr;
};

// Pixels of the image close to the colour.
inline int CountColour(const QImage& image, QRgb colour, int tolerance = 24)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
        {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) <= tolerance && std::abs(qGreen(p) - qGreen(colour)) <= tolerance &&
                std::abs(qBlue(p) - qBlue(colour)) <= tolerance)
                ++n;
        }
    return n;
}

// Pixels of the image whose three channels are all at least iMin: light
// lines on the scene's dark ground.
inline int CountLight(const QImage& image, int iMin = 128)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
        {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) >= iMin && qGreen(p) >= iMin && qBlue(p) >= iMin)
                ++n;
        }
    return n;
}

}  // namespace pagetest
