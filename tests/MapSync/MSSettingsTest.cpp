/*
 * Each test loads an ini file from a temporary directory with MS_LoadSettings and compares the
 * resulting fields, and strings derived from them such as the server URI. The load returns 0 in
 * every case here, so a value that does not fit shows only in the log and in the default that
 * stays. The table-driven tests take new settings and a new log capture per case, so nothing
 * carries over from one case to the next.
 */
#include "MapSync/MSSettings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::LogCapture;
using testsupport::TempDir;

TEST(MSSettingsTest, MissingFileGivesTheDefaults)
{
    TempDir dir;
    MSSettings settings;
    // Set to something other than the default beforehand: port 1883 in the URI below proves that
    // loading resets the object even when there is no file to read.
    settings.iBrokerPort = 1;
    EXPECT_EQ(0, MS_LoadSettings(dir / "config/mapsync.ini", dir.Path(), settings));
    EXPECT_EQ("tcp://127.0.0.1:1883", settings.ServerUri());
    EXPECT_EQ("zevra_mn_vid_000001", settings.strClientId);
    EXPECT_EQ("/mau/zevra/hd/partial/#", settings.strTopicFilter);
    EXPECT_EQ(1, settings.iQos);
    EXPECT_EQ(20, settings.iKeepAliveSeconds);
    EXPECT_EQ(5, settings.iConnectTimeoutSeconds);
    EXPECT_EQ(256u << 20, settings.nMaxMessageBytes);
    EXPECT_EQ(20u, settings.nFailedMaxFiles);
    EXPECT_EQ(64u << 20, settings.nFailedMaxBytes);
    EXPECT_EQ("/mau/zevra/hd/partial/2", settings.strHandledTopic);
    EXPECT_EQ("", settings.strUserName);
    EXPECT_EQ(dir / "mau/partial/zevra/hd/2", settings.UpdateDirectory());
    EXPECT_EQ(dir / "state/", settings.StateDirectory());
    EXPECT_EQ(dir / "map/PRODUCT/TAVRIN/", settings.ProductDirectory());
}

TEST(MSSettingsTest, FileValuesAreReadAndValuesThatDoNotFitKeepTheirDefault)
{
    TempDir dir;
    struct Case
    {
        const char* name;
        const char* text;
        const char* uri;
        const char* root;  // relative to dir; null: dir itself
        // Number of log messages about values not taken, which is not the number of bad lines:
        // ConnectTimeout given twice, as 0 and then 61, expects one.
        size_t errors;
        // From here on the members repeat the built-in defaults, so a row can stop early. Rows are
        // filled by position: one that sets failedFiles must spell out timeout and maxBytes first.
        int timeout = 5;
        size_t maxBytes = 256u << 20;
        size_t failedFiles = 20;
        size_t failedBytes = 64u << 20;
    } cases[] = {
        {"all set",
         "BrokerHost = broker.local\nBrokerPort = 8883\nRootDirectory = /srv/maps/\nConnectTimeout = 60\n"
         "MaxMessageBytes = 1024\n",
         "tcp://broker.local:8883", "/srv/maps", 0, 60, 1024},
        {"ipv6", "BrokerHost = ::1\n", "tcp://[::1]:1883", nullptr, 0},
        {"port out of range", "BrokerPort = 70000\n", "tcp://127.0.0.1:1883", nullptr, 1},
        {"port not a number", "BrokerPort = 18x\n", "tcp://127.0.0.1:1883", nullptr, 1},
        {"host with a path", "BrokerHost = evil/host@x\n", "tcp://127.0.0.1:1883", nullptr, 1},
        {"relative root", "RootDirectory = ../elsewhere\n", "tcp://127.0.0.1:1883", nullptr, 1},
        {"time-outs out of range", "ConnectTimeout = 0\nConnectTimeout = 61\n", "tcp://127.0.0.1:1883", nullptr, 1},
        {"time-out not a number", "ConnectTimeout = 2s\n", "tcp://127.0.0.1:1883", nullptr, 1},
        {"bounds out of range", "MaxMessageBytes = 1023\n", "tcp://127.0.0.1:1883", nullptr, 1},
        {"bound above a gigabyte", "MaxMessageBytes = 1073741825\n", "tcp://127.0.0.1:1883", nullptr, 1},
        {"set-aside bounds", "FailedMaxFiles = 0\nFailedMaxBytes = 1048576\n", "tcp://127.0.0.1:1883", nullptr, 0, 5,
         256u << 20, 0, 1048576},
        {"set-aside bounds that do not fit", "FailedMaxFiles = 100001\nFailedMaxBytes = -1\n",
         "tcp://127.0.0.1:1883", nullptr, 2},
    };
    for (const Case& c : cases)
    {
        const std::string strFile = dir.WriteFile("mapsync.ini", c.text);
        MSSettings settings;
        LogCapture log;
        EXPECT_EQ(0, MS_LoadSettings(strFile, dir.Path(), settings)) << c.name;
        EXPECT_EQ(c.uri, settings.ServerUri()) << c.name;
        // The root loses its trailing slash on loading: "/srv/maps/" is expected as "/srv/maps".
        EXPECT_EQ(c.root ? std::string(c.root) : dir.Path(), settings.strRootDirectory) << c.name;
        EXPECT_EQ(c.timeout, settings.iConnectTimeoutSeconds) << c.name;
        EXPECT_EQ(c.maxBytes, settings.nMaxMessageBytes) << c.name;
        EXPECT_EQ(c.failedFiles, settings.nFailedMaxFiles) << c.name;
        EXPECT_EQ(c.failedBytes, settings.nFailedMaxBytes) << c.name;
        size_t nErrors = 0;
        // Messages are recognised by the word "used" alone, so rewording the log text changes this
        // count.
        for (const std::string& m : log.Messages())
            nErrors += m.find("used") != std::string::npos ? 1 : 0;
        EXPECT_EQ(c.errors, nErrors) << c.name << ": " << log.Joined();
    }
}

TEST(MSSettingsTest, CredentialsAreReadAndThePasswordNeverLogged)
{
    TempDir dir;
    const std::string strFile = dir.WriteFile("mapsync.ini", "UserName = mapsync\nPassword = s3cr3t-word\n");
    struct Case
    {
        mode_t mode;
        bool warned;
    } cases[] = {{0600, false}, {0644, true}};
    for (const Case& c : cases)
    {
        // Set explicitly, since the mode a new file gets depends on the umask. It must precede the
        // load, which is where the warning arises.
        chmod(strFile.c_str(), c.mode);
        MSSettings settings;
        LogCapture log;
        EXPECT_EQ(0, MS_LoadSettings(strFile, dir.Path(), settings));
        EXPECT_EQ("mapsync", settings.strUserName);
        EXPECT_EQ("s3cr3t-word", settings.strPassword);
        EXPECT_EQ(c.warned, log.Joined().find("readable by others") != std::string::npos) << log.Joined();
        // Looks for the start of the password only, so that a shortened form in the log is caught
        // too.
        EXPECT_EQ(std::string::npos, log.Joined().find("s3cr3t")) << log.Joined();
    }
}

}  // namespace
