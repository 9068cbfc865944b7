#pragma once

#include <string>

// Settings of map synchronisation. The broker address, its port, the
// optional credentials, the connect time-out, the bound on one message and
// the common root directory are read from the module's settings file
// "config/mapsync.ini" beside the executable, with the bounds of the folder
// of updates set aside; the rest are fixed. The
// password is never written to a log or to standard output.
struct MSSettings
{
    // Bounds of the values the settings file may give.
    static constexpr int MAX_CONNECT_TIMEOUT_SECONDS = 60;
    static constexpr size_t MIN_MESSAGE_BYTES = 1024;
    static constexpr size_t MAX_MESSAGE_BYTES = 1u << 30;
    static constexpr size_t MAX_FAILED_FILES = 100000;
    static constexpr size_t MAX_FAILED_BYTES = size_t(1) << 40;

    std::string strBrokerHost = "127.0.0.1";
    int iBrokerPort = 1883;
    std::string strUserName;  // empty: connect without credentials
    std::string strPassword;
    std::string strClientId = "zevra_mn_vid_000001";
    std::string strTopicFilter = "/mau/zevra/hd/partial/#";
    int iQos = 1;
    int iKeepAliveSeconds = 20;
    // How long the start-up waits for the broker to accept the connection.
    int iConnectTimeoutSeconds = 5;
    // The largest message payload taken; a longer one is refused.
    size_t nMaxMessageBytes = 256u << 20;
    // The set-aside folder <root>/mau/failed keeps at most this many
    // updates and bytes; the oldest go first. 0 keeps none.
    size_t nFailedMaxFiles = 20;
    size_t nFailedMaxBytes = 64u << 20;
    std::string strHandledTopic = "/mau/zevra/hd/partial/2";
    // Absolute; the update, state and product directories lie beneath it.
    std::string strRootDirectory;

    // "tcp://" host ":" port.
    std::string ServerUri() const;
    // <root>/mau/partial/zevra/hd/2 (no trailing slash).
    std::string UpdateDirectory() const;
    // <root>/state/ (with the trailing slash: a file name is appended).
    std::string StateDirectory() const;
    // <root>/map/PRODUCT/TAVRIN/ (with the trailing slash).
    std::string ProductDirectory() const;
};

// Reads the settings file into stSettings, which starts from the defaults
// above with the root directory strDefaultRoot. A missing file keeps the
// defaults (0). A value that does not fit (a port outside 1 .. 65535, a host
// that is no plain name or address, a connect time-out outside 1 ..
// MAX_CONNECT_TIMEOUT_SECONDS seconds, a message bound outside
// MIN_MESSAGE_BYTES .. MAX_MESSAGE_BYTES, a set-aside bound above
// MAX_FAILED_FILES or MAX_FAILED_BYTES, a relative root) is logged and its
// default kept. Returns 0, or -1 when the file exists but cannot be read
// (the defaults are kept). The password is never logged.
int MS_LoadSettings(const std::string& strFile, const std::string& strDefaultRoot, MSSettings& stSettings);
