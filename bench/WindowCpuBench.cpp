// The program's CPU use with its window, as a user meets it: the engine and
// the main window on the demo town in one process (the shipped settings),
// and the process's CPU time (every thread, software GL's included) per wall
// second over 20 s. Idle: the window as it starts, nothing planned. Drive: a
// route along the town's main street planned and played at the simulation's
// default speed, the map following the car heading-up. DriveWithTwoPanels:
// the same with the link attribute and route result panels open beside the
// map. Counters: cpu_pct_of_one_core and map_frames_per_s. Run under an X
// display (xvfb-run).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QTimer>

#include "App/AppEntry.h"
#include "App/MainWindow.h"
#include "App/QNaviWindow.h"
#include "App/QPageNavigator.h"
#include "Common/CMCommon.h"
#include "Common/CMPoint.h"
#include "Common/log/CMLog.h"
#include "MapDisplay/MEInterface.h"
#include "MapMatching/MMInterface.h"
#include "MapView/QNaviWidget.h"
#include "Simulation/QSimuToolBar.h"
#include "bench/QuietStdout.h"
#include "tools/ndsgen/RoadNetwork.h"
#include "tools/ndsgen/RoadScenarios.h"

namespace
{
namespace fs = std::filesystem;

constexpr int kMeasuredSeconds = 20;

std::string g_strExeFile;

// A program directory beside the build's: the shipped settings, the demo map,
// the pictures, the broker port closed.
std::string MakeRoot()
{
    char szDir[] = "/tmp/tavrin-windowbench.XXXXXX";
    const std::string strDir = mkdtemp(szDir) != nullptr ? szDir : "/tmp/tavrin-windowbench";
    fs::copy(std::string(TAVRIN_BIN_DIR) + "/config", strDir + "/config", fs::copy_options::recursive);
    fs::copy_file(std::string(TAVRIN_BIN_DIR) + "/logconfig.property", strDir + "/logconfig.property");
    fs::copy_file(std::string(TAVRIN_BIN_DIR) + "/" + TAVRIN_DBC_NAME, strDir + "/" + TAVRIN_DBC_NAME);
    fs::create_directory_symlink(std::string(TAVRIN_BIN_DIR) + "/map", strDir + "/map");
    fs::create_directory_symlink(std::string(TAVRIN_BIN_DIR) + "/res", strDir + "/res");
    std::ofstream(strDir + "/config/mapsync.ini") << "BrokerHost = 127.0.0.1\nBrokerPort = 1\n";
    return strDir;
}

CMPoint Between(const std::string& strFrom, const std::string& strTo, double k)
{
    CMPoint a, b;
    for (const ndsgen::RoadNode& node : ndsgen::DemoRoadNetwork().vecNodes)
    {
        if (node.strName == strFrom)
            a = CMPoint(node.dLon, node.dLat);
        if (node.strName == strTo)
            b = CMPoint(node.dLon, node.dLat);
    }
    return CMPoint(a.getX() + k * (b.getX() - a.getX()), a.getY() + k * (b.getY() - a.getY()));
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop for the time.
void Spin(int iMilliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(iMilliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// The engine and the shown main window, for the whole run.
class Program
{
public:
    Program() : m_strDir(MakeRoot())
    {
        fs::current_path(m_strDir);
        const benchdemo::QuietStdout quiet;
        InitLog4cplus(m_strDir + "/logconfig.property");
        g_strExeFile = m_strDir + "/TAVRIN_SDK";
        m_calls = MEDefaultModuleCalls();
        m_calls.CM_Initialize = [] { return CM_InitializeFor(g_strExeFile); };
        ME_SetModuleCalls(&m_calls);
        ME_Initialize();
        m_pWindow = std::make_unique<MainWindow>(nullptr);
        app::ShowMainWindow(*m_pWindow);
        // A message box of a failed plan would wait for a click.
        QObject::connect(&m_closeBoxes, &QTimer::timeout, [] {
            if (QWidget* pModal = QApplication::activeModalWidget())
                pModal->close();
        });
        m_closeBoxes.start(100);
        Spin(3000);
    }
    ~Program()
    {
        const benchdemo::QuietStdout quiet;
        m_pWindow->Release();
        ME_Destroy();
        m_pWindow.reset();
        ME_SetModuleCalls(nullptr);
        ShutdownLogger();
        std::error_code error;
        fs::remove_all(m_strDir, error);
    }

    QPageNavigator* Page() const { return m_pWindow->GetNavigator(); }
    QNaviWindow* Map() const { return Page()->GetNaviWindow(); }
    QNaviWidget* View() const { return Map()->GetNaviWidget(); }

    // Live positions off, the README's places along the main street, the
    // plan; play at the default speed. False when no route came.
    bool StartDrive()
    {
        const benchdemo::QuietStdout quiet;
        if (MM_GetPositionModel())
            Map()->GetGpsCheckBox()->click();
        const CMPoint start = Between("T01", "T11", 0.5);
        const CMPoint via = Between("T11", "T21", 0.5);
        const CMPoint dest = Between("T21", "T31", 0.9);
        View()->SetRPPlace(0, start.getX() * CM_NAVI_PER_DEGREE, start.getY() * CM_NAVI_PER_DEGREE, 90, 13);
        View()->SetRPPlace(2, via.getX() * CM_NAVI_PER_DEGREE, via.getY() * CM_NAVI_PER_DEGREE, 0, 13);
        View()->SetRPPlace(1, dest.getX() * CM_NAVI_PER_DEGREE, dest.getY() * CM_NAVI_PER_DEGREE, 0, 13);
        View()->HandleRoutePlan();
        if (!View()->GetRouteResult().IsExistRoute())
            return false;
        Map()->GetSimuToolBar()->PlayAction()->trigger();
        Spin(3000);
        return View()->IsSimulationRunning();
    }
    void StopDrive()
    {
        const benchdemo::QuietStdout quiet;
        if (QSimuToolBar::m_pSimulation != nullptr)
            Map()->GetSimuToolBar()->StopAction()->trigger();
        Spin(1000);
    }

private:
    std::string m_strDir;
    MEModuleCalls m_calls;
    std::unique_ptr<MainWindow> m_pWindow;
    QTimer m_closeBoxes;
};

Program* g_pProgram = nullptr;

void Measure(benchmark::State& state)
{
    double dCpu = 0;
    double dWall = 0;
    unsigned long ulFrames = 0;
    for (auto _ : state)
    {
        const unsigned long ulFrames0 = g_pProgram->View()->GetFrameCount();
        const double dCpu0 = CpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        {
            const benchdemo::QuietStdout quiet;
            Spin(kMeasuredSeconds * 1000);
        }
        dWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        dCpu = CpuSeconds() - dCpu0;
        ulFrames = g_pProgram->View()->GetFrameCount() - ulFrames0;
    }
    state.counters["cpu_pct_of_one_core"] = 100.0 * dCpu / dWall;
    state.counters["map_frames_per_s"] = static_cast<double>(ulFrames) / dWall;
}

void Idle(benchmark::State& state)
{
    Measure(state);
}
BENCHMARK(Idle)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void Drive(benchmark::State& state)
{
    if (!g_pProgram->StartDrive())
    {
        state.SkipWithError("no route planned");
        return;
    }
    Measure(state);
    g_pProgram->StopDrive();
}
BENCHMARK(Drive)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void DriveWithTwoPanels(benchmark::State& state)
{
    g_pProgram->Page()->HandleUseLinkDebugInfo(true);
    g_pProgram->Page()->HandleUseRouteDebugInfo(true);
    if (!g_pProgram->StartDrive())
    {
        state.SkipWithError("no route planned");
        return;
    }
    Measure(state);
    g_pProgram->StopDrive();
    g_pProgram->Page()->HandleUseLinkDebugInfo(false);
    g_pProgram->Page()->HandleUseRouteDebugInfo(false);
}
BENCHMARK(DriveWithTwoPanels)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char* argv[])
{
    if (std::getenv("DISPLAY") == nullptr)
    {
        std::fprintf(stderr, "bench_window_cpu needs an X display (xvfb-run)\n");
        return 1;
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    {
        Program program;
        g_pProgram = &program;
        benchmark::RunSpecifiedBenchmarks();
        g_pProgram = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
