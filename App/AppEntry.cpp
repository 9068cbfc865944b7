#include "App/AppEntry.h"

#include <cstdio>
#include <exception>

#include <QApplication>
#include <QDir>
#include <QIcon>

#include "App/MainWindow.h"
#include "Common/log/CMLog.h"
#include "MapDisplay/MEInterface.h"

namespace app {

const char* const VERSION_TEXT = "V1.0.0527_NDS2.5.3.1.1";

const EngineCalls& DefaultEngineCalls()
{
    static const EngineCalls calls = {
        [](const std::string& strFile) { InitLog4cplus(strFile); },
        [] { return static_cast<int>(ME_Initialize()); },
        [] { return static_cast<int>(ME_Destroy()); },
        [] { ShutdownLogger(); },
    };
    return calls;
}

QString WindowTitle()
{
    return QString::asprintf("TAVRIN_SDK(%s)", VERSION_TEXT);
}

bool StartUp(QApplication& app, const EngineCalls& calls)
{
    const QString strExeDir = QCoreApplication::applicationDirPath();
    if (!QDir::setCurrent(strExeDir))
    {
        // Without a path (the program's file or folder gone while it
        // starts) the line says so instead of ending in a blank.
        std::fprintf(stderr, "TAVRIN_SDK: cannot work in the program's directory %s\n",
                     strExeDir.isEmpty() ? "(its path is unknown)" : strExeDir.toLocal8Bit().constData());
        return false;
    }
    QCoreApplication::addLibraryPath("./res");
    calls.InitLog((strExeDir + "/logconfig.property").toStdString());
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    app.setWindowIcon(QIcon("./res/icon/map.png"));
    calls.Initialize();
    return true;
}

void ShowMainWindow(MainWindow& window)
{
    window.setWindowTitle(WindowTitle());
    window.resize(WINDOW_WIDTH, WINDOW_HEIGHT);
    window.show();
}

void ShutDown(MainWindow& window, const EngineCalls& calls)
{
    window.Release();
    calls.Destroy();
    calls.ShutdownLog();
}

namespace {

int RunWindow(QApplication& app, const EngineCalls& calls)
{
    if (!StartUp(app, calls))
        return 1;
    // A window closed while start-up still runs (before the loop) ends the
    // loop as soon as it starts: Qt's own quit on the last window is lost
    // outside the loop.
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    MainWindow window(nullptr);
    ShowMainWindow(window);
    QApplication::exec();
    ShutDown(window, calls);
    return 0;
}

}  // namespace

int RunGuarded(const std::function<int()>& body)
{
    try
    {
        return body();
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "TAVRIN_SDK: stopped: %s\n", e.what());
    }
    catch (...)
    {
        std::fprintf(stderr, "TAVRIN_SDK: stopped by an unknown error\n");
    }
    return 1;
}

int Run(int argc, char* argv[], const EngineCalls& calls)
{
    return RunGuarded([&] {
        QApplication app(argc, argv);
        return RunWindow(app, calls);
    });
}

}  // namespace app
