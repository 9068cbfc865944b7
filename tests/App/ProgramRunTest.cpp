// The built program started as a user would: from another directory, found
// by its exact window title, closed as a window manager closes a window.
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include "tests/App/AppTestSupport.h"
#include "tests/support/MosquittoBroker.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

const char* const TITLE_PATTERN = "^TAVRIN_SDK\\(V1\\.0\\.0527_NDS2\\.5\\.3\\.1\\.1\\)$";

// Runs xdotool with the arguments; its standard output, empty on failure.
std::string Xdotool(const QStringList& args)
{
    QProcess tool;
    tool.start("xdotool", args);
    if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
        return std::string();
    return tool.readAllStandardOutput().trimmed().toStdString();
}

// The window of the process with exactly the program's title, polled until
// it appears or the process ends; empty when there is none.
std::string FindWindow(QProcess& program)
{
    for (int i = 0; i < 1200 && program.state() == QProcess::Running; ++i)
    {
        const std::string strId =
            Xdotool({"search", "--all", "--onlyvisible", "--pid", QString::number(program.processId()), "--name",
                     TITLE_PATTERN});
        if (!strId.empty())
            return strId.substr(0, strId.find('\n'));
        program.waitForFinished(100);
    }
    return std::string();
}

// Asks the window to close as a window manager does: WM_DELETE_WINDOW.
bool CloseWindow(const std::string& strId)
{
    xcb_connection_t* pConnection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(pConnection) != 0)
    {
        xcb_disconnect(pConnection);
        return false;
    }
    const auto atom = [pConnection](const char* pszName) {
        xcb_intern_atom_reply_t* pReply = xcb_intern_atom_reply(
            pConnection, xcb_intern_atom(pConnection, 0, std::strlen(pszName), pszName), nullptr);
        const xcb_atom_t a = pReply != nullptr ? pReply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        free(pReply);
        return a;
    };
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(std::stoul(strId));
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(pConnection, 0, event.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    // A round trip: the server has carried the event out before this
    // connection goes.
    free(xcb_get_input_focus_reply(pConnection, xcb_get_input_focus(pConnection), nullptr));
    const bool bSent = xcb_connection_has_error(pConnection) == 0;
    xcb_disconnect(pConnection);
    return bSent;
}

// Starts the program of exeDir in strWorkDir, its standard output and error
// merged into one pipe.
void StartProgram(QProcess& program, const apptest::ProgramDir& exeDir, const std::string& strWorkDir)
{
    program.setWorkingDirectory(QString::fromStdString(strWorkDir));
    program.setProcessChannelMode(QProcess::MergedChannels);
    // The GL driver is unloaded at exit and its allocations then carry no
    // module a suppression could name; the window tree's own leaks are
    // checked in-process (MainWindowTest).
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    program.setProcessEnvironment(env);
    program.start(QString::fromStdString(exeDir / "TAVRIN_SDK"), QStringList());
}

// Names of the entries of a directory (not recursive).
std::vector<std::string> Entries(const std::string& strDir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(strDir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool HasCoreFile(const std::string& strDir)
{
    for (const std::string& name : Entries(strDir))
        if (name == "core" || name.rfind("core.", 0) == 0)
            return true;
    return false;
}

// One run: how the program directory is changed first, and what the
// program's output must then hold.
struct RunCase
{
    const char* pszName;
    std::function<void(const apptest::ProgramDir&)> prepare;
    const char* pszOutputHas;  // empty: nothing asked
    // What the program directory holds afterwards (none: nothing asked).
    std::function<void(const apptest::ProgramDir&)> check;
};

class ProgramRunTest : public ::testing::TestWithParam<RunCase>
{
};

TEST_P(ProgramRunTest, StartsFromAnotherDirectoryShowsItsWindowAndClosesWithStatusZero)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X display (xvfb-run)";
    apptest::ProgramDir exeDir(true);
    GetParam().prepare(exeDir);
    testsupport::TempDir elsewhere;

    QProcess program;
    StartProgram(program, exeDir, elsewhere.Path());
    ASSERT_TRUE(program.waitForStarted(10000));

    const std::string strWindow = FindWindow(program);
    ASSERT_FALSE(strWindow.empty()) << program.readAll().toStdString();
    EXPECT_NE(Xdotool({"getwindowgeometry", QString::fromStdString(strWindow)}).find("Geometry: 1200x800"),
              std::string::npos);

    ASSERT_TRUE(CloseWindow(strWindow));
    const bool bEnded = program.waitForFinished(5000);
    if (!bEnded)
    {
        program.kill();
        program.waitForFinished(10000);
    }
    const std::string strOutput = program.readAll().toStdString();
    ASSERT_TRUE(bEnded) << "still running 5 s after the close\n" << strOutput;
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << strOutput;
    EXPECT_EQ(program.exitCode(), 0) << strOutput;
    if (GetParam().pszOutputHas[0] != '\0')
    {
        const std::string strLogs = strOutput + exeDir.LogText();
        EXPECT_NE(strLogs.find(GetParam().pszOutputHas), std::string::npos) << strLogs;
    }

    // Relative outputs (the log, map synchronisation's folders) land beside
    // the program, none where it was started.
    EXPECT_EQ(Entries(elsewhere.Path()), std::vector<std::string>{});
    EXPECT_TRUE(fs::is_directory(exeDir / "log"));
    EXPECT_FALSE(HasCoreFile(exeDir.Path()));
    EXPECT_FALSE(HasCoreFile(elsewhere.Path()));
    if (GetParam().check)
        GetParam().check(exeDir);
}

// The program's folder removed between its start and its first step: the
// working directory cannot be changed to it. A launcher keeps the executable
// open, removes its folder and runs it from the open file.
TEST(ProgramRunStopTest, AFailedChangeToTheProgramsDirectoryPrintsOneLineAndExitsWithOne)
{
    testsupport::TempDir exeDir;
    testsupport::TempDir elsewhere;
    testsupport::TempDir runtime;
    const std::string strBin = exeDir / "bin";
    fs::create_directory(strBin);
    fs::copy_file(std::string(TAVRIN_BIN_DIR) + "/TAVRIN_SDK", strBin + "/TAVRIN_SDK");
    const char* const pszLauncher =
        "import os, shutil, sys\n"
        "fd = os.open(sys.argv[1] + '/TAVRIN_SDK', os.O_RDONLY)\n"
        "shutil.rmtree(sys.argv[1])\n"
        "os.execve(fd, ['TAVRIN_SDK'], dict(os.environ))\n";

    QProcess program;
    program.setWorkingDirectory(QString::fromStdString(elsewhere.Path()));
    program.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.Path()));
    program.setProcessEnvironment(env);
    program.start("/usr/bin/python3", {"-c", pszLauncher, QString::fromStdString(strBin)});
    ASSERT_TRUE(program.waitForStarted(10000));
    const bool bEnded = program.waitForFinished(60000);
    if (!bEnded)
    {
        program.kill();
        program.waitForFinished(10000);
    }
    const QString output = QString::fromLocal8Bit(program.readAll());
    ASSERT_TRUE(bEnded) << output.toStdString();
    ASSERT_FALSE(fs::exists(strBin)) << "the launcher did not remove the folder";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(program.exitCode(), 1) << output.toStdString();
    EXPECT_EQ(output.split('\n', Qt::SkipEmptyParts),
              QStringList{"TAVRIN_SDK: cannot work in the program's directory (its path is unknown)"});
    // It stopped before logging or the engine: nothing written anywhere.
    EXPECT_EQ(Entries(elsewhere.Path()), std::vector<std::string>{});
    EXPECT_EQ(Entries(exeDir.Path()), std::vector<std::string>{});
}

// The console's log lines reach a pipe as they are written, not when
// something else flushes the output: a map update refused while the program
// runs is in its output while nothing follows it.
TEST(ProgramRunLogTest, LogLinesReachAPipeAsTheyAreWritten)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X display (xvfb-run)";
    testsupport::MosquittoBroker broker;
    ASSERT_TRUE(broker.Start());
    apptest::ProgramDir exeDir(true);
    exeDir.WriteFile("config/mapsync.ini", "BrokerHost = 127.0.0.1\nBrokerPort = " + std::to_string(broker.Port()) +
                                               "\n");
    QProcess program;
    StartProgram(program, exeDir, exeDir.Path());
    ASSERT_TRUE(program.waitForStarted(10000));
    std::string strOutput;
    const auto waitFor = [&](const std::string& strText) {
        for (int i = 0; i < 600 && strOutput.find(strText) == std::string::npos; ++i)
        {
            program.waitForReadyRead(100);
            strOutput += program.readAll().toStdString();
        }
        return strOutput.find(strText) != std::string::npos;
    };
    const std::string strWindow = FindWindow(program);
    strOutput += program.readAll().toStdString();
    EXPECT_FALSE(strWindow.empty()) << strOutput;
    EXPECT_TRUE(waitFor("Subscribe topices...\nOK\n")) << strOutput;

    const std::string strPayload = exeDir.Path() + "/not-a-message.bin";
    exeDir.WriteFile("not-a-message.bin", "not a map update");
    ASSERT_EQ(0, broker.PublishFile("/mau/zevra/hd/partial/2", strPayload));
    EXPECT_TRUE(waitFor("refused, nothing written")) << strOutput;
    EXPECT_EQ(program.state(), QProcess::Running);

    if (!strWindow.empty())
        CloseWindow(strWindow);
    if (!program.waitForFinished(10000))
    {
        program.kill();
        program.waitForFinished(10000);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ProgramRunTest,
    ::testing::Values(
        RunCase{"DemoMap", [](const apptest::ProgramDir&) {}, "", nullptr},
        // The window settings' version switch: no page, the same shut-down.
        RunCase{"TestVersion",
                [](const apptest::ProgramDir& dir) {
                    std::string strText = testsupport::ReadFileText(dir / "config/hmiconfig.ini");
                    const std::string strFrom = "Test=false";
                    strText.replace(strText.find(strFrom), strFrom.size(), "Test=true");
                    dir.WriteFile("config/hmiconfig.ini", strText);
                },
                "", nullptr},
        RunCase{"WithoutMatcherSettings",
                [](const apptest::ProgramDir& dir) { std::filesystem::remove(dir / "config/mmconfig.ini"); },
                "mmconfig.ini", nullptr},
        RunCase{"WithoutMap", [](const apptest::ProgramDir& dir) { std::filesystem::remove(dir / "map"); },
                "no map opened", nullptr},
        // Missing window settings are written with the built-in defaults.
        RunCase{"WithoutWindowSettings",
                [](const apptest::ProgramDir& dir) { std::filesystem::remove(dir / "config/hmiconfig.ini"); }, "",
                [](const apptest::ProgramDir& dir) {
                    const std::string strText = testsupport::ReadFileText(dir / "config/hmiconfig.ini");
                    EXPECT_NE(strText.find("[InitPosition]\nLon=446728187\n"), std::string::npos) << strText;
                    EXPECT_NE(strText.find("[Version]\nTest=false\n"), std::string::npos) << strText;
                }}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.pszName); });

}  // namespace
