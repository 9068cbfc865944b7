#pragma once

#include <functional>
#include <string>

#include <QString>

class QApplication;
class MainWindow;

// The program entry's steps, split so that tests can run them one by one.
// The entry works in the executable's directory: every relative path of the
// program (config/, map/, log/, res/, the route file, the simulation log)
// resolves there.
namespace app {

// The engine and logging calls of start-up and shut-down. The default table
// calls the real ones; tests put in recording wrappers.
struct EngineCalls
{
    void (*InitLog)(const std::string& strPropertyFile);
    int (*Initialize)();
    int (*Destroy)();
    void (*ShutdownLog)();
};
const EngineCalls& DefaultEngineCalls();

// The version text and the window title made from it.
extern const char* const VERSION_TEXT;
QString WindowTitle();
constexpr int WINDOW_WIDTH = 1200;
constexpr int WINDOW_HEIGHT = 800;

// Start-up before any window: the executable's directory becomes the working
// directory, "./res" joins the plug-in paths, logging is configured from
// "<exe dir>/logconfig.property" (a missing file leaves it unconfigured), the
// native-sibling attribute is set, the window icon comes from
// "./res/icon/map.png" (none when missing) and the engine starts. False, with
// one line on standard error and nothing else done, when the working
// directory cannot be changed.
bool StartUp(QApplication& app, const EngineCalls& calls);
// Title, 1200 x 800, shown.
void ShowMainWindow(MainWindow& window);
// After the event loop: the window gives back its engine resources, the
// engine stops, logging shuts down, in that order. The window itself is
// destroyed afterwards by the caller.
void ShutDown(MainWindow& window, const EngineCalls& calls);

// Runs body; an exception escaping it is reported as one line on standard
// error and gives 1. Otherwise what body returns.
int RunGuarded(const std::function<int()>& body);

// The whole entry: application, start-up, window, event loop, shut-down.
// 0 after a normal run; 1 when start-up stops, or when an exception escapes
// (one line on standard error).
int Run(int argc, char* argv[], const EngineCalls& calls);

}  // namespace app
