#pragma once

#include <string>
#include <sys/types.h>

#include "tests/support/TempDir.h"

namespace testsupport {

// A mosquitto broker for one test: started on a free port of 127.0.0.1 from
// a configuration of its own (verbose log into a file, no persistence),
// stopped by its process id. With a user name, the broker takes only that
// user with that password.
class MosquittoBroker
{
public:
    MosquittoBroker(const std::string& strUser = std::string(), const std::string& strPassword = std::string());
    ~MosquittoBroker();
    MosquittoBroker(const MosquittoBroker&) = delete;
    MosquittoBroker& operator=(const MosquittoBroker&) = delete;

    // Starts the broker and waits until it accepts connections. True when it
    // runs.
    bool Start();
    // Stops it (SIGTERM, then waits for it). Safe to call twice.
    void Stop();

    int Port() const { return m_iPort; }
    bool IsRunning() const { return m_pid > 0; }
    // The broker's log so far.
    std::string Log() const;

    // Publishes the file's bytes on the topic at quality of service 1 with
    // mosquitto_pub (the broker's user when it has one). Its exit status.
    int PublishFile(const std::string& strTopic, const std::string& strFile) const;

    // A free TCP port on 127.0.0.1 at the time of asking.
    static int FreePort();

private:
    TempDir m_dir;
    std::string m_strUser;
    std::string m_strPassword;
    int m_iPort = 0;
    pid_t m_pid = -1;
};

}  // namespace testsupport
