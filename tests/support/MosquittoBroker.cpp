/*
 * Runs a mosquitto broker as a child process for a test. Start writes a password file if a user is
 * set, then a configuration, forks the broker and polls its port until a connection succeeds. Stop
 * ends and reaps the child, and the destructor calls it. m_pid is positive while a child is held
 * and -1 otherwise; PublishFile uses the port that Start chose, so Start has to succeed first.
 */
#include "tests/support/MosquittoBroker.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

namespace testsupport {

namespace {

bool Accepts(int iPort)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(iPort));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool bOk = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    close(fd);
    return bOk;
}

// Runs a program with arguments, its output into strLog; its exit status.
int RunProgram(const std::vector<std::string>& args, const std::string& strLog)
{
    // Everything the child needs is made before the fork: it only opens,
    // duplicates and executes.
    std::vector<char*> argv;
    // The pointers lead into args, which outlives the fork; execv does not write to the strings,
    // hence the const_cast.
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0)
    {
        const int fd = open(strLog.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd >= 0)
        {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        // execv returns only on failure. _exit then ends the child without running the parent's
        // exit handlers or flushing its copied stdio buffers; 127 is the shell's code for a
        // command not found.
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal gives -1, as a failed fork does, so 0 means a normal, successful
    // exit.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

MosquittoBroker::MosquittoBroker(const std::string& strUser, const std::string& strPassword)
    : m_strUser(strUser), m_strPassword(strPassword)
{
}

MosquittoBroker::~MosquittoBroker()
{
    Stop();
}

int MosquittoBroker::FreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Port 0 lets the kernel choose, and getsockname reads the choice back. Closing the socket
    // releases the port for the broker. If a step fails, the result is 0.
    addr.sin_port = 0;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    int iPort = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        iPort = ntohs(addr.sin_port);
    if (fd >= 0)
        close(fd);
    return iPort;
}

bool MosquittoBroker::Start()
{
    if (IsRunning())
        return true;
    std::string strAuth = "allow_anonymous true\n";
    if (!m_strUser.empty())
    {
        const std::string strPasswords = m_dir / "passwords";
        // -c creates the file anew, and -b takes the password from the command line instead of
        // prompting for it.
        if (RunProgram({"/usr/bin/mosquitto_passwd", "-c", "-b", strPasswords, m_strUser, m_strPassword},
                       m_dir / "passwd.log") != 0)
            return false;
        strAuth = "allow_anonymous false\npassword_file " + strPasswords + "\n";
    }
    // Started as root, mosquitto would change to its own user, which cannot
    // write the log into this test's directory: it stays the current user.
    const passwd* pUser = getpwuid(geteuid());
    const std::string strRunAs = pUser != nullptr ? std::string("user ") + pUser->pw_name + "\n" : std::string();
    // The port is free when asked; another process may take it before the
    // broker binds it, so a broker that ends at once is started again.
    for (int iAttempt = 0; iAttempt < 5; ++iAttempt)
    {
        m_iPort = FreePort();
        const std::string strConfig = m_dir.WriteFile(
            "mosquitto.conf", "listener " + std::to_string(m_iPort) + " 127.0.0.1\n" + strRunAs + strAuth +
                                  "persistence false\nlog_dest file " + (m_dir / "mosquitto.log") +
                                  "\nlog_type all\nconnection_messages true\n");
        const std::string strOutput = m_dir / "stdout.log";
        const pid_t pid = fork();
        if (pid < 0)
            return false;
        if (pid == 0)
        {
            const int fd = open(strOutput.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (fd >= 0)
            {
                dup2(fd, 1);
                dup2(fd, 2);
            }
            execl("/usr/sbin/mosquitto", "mosquitto", "-c", strConfig.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        m_pid = pid;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end)
        {
            int status = 0;
            // WNOHANG gives 0 while the child runs and its pid once it has ended. That call also
            // reaps it, so m_pid is cleared to keep Stop below from signalling a pid that may be
            // reused.
            if (waitpid(pid, &status, WNOHANG) == pid)
            {
                m_pid = -1;
                break;
            }
            if (Accepts(m_iPort))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The child is still alive here only if ten seconds passed without a connection; it is
        // ended before the next attempt forks another.
        Stop();
    }
    return false;
}

void MosquittoBroker::Stop()
{
    // kill with -1 would signal every process this user may signal, so the check has to come
    // first.
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
}

std::string MosquittoBroker::Log() const
{
    return ReadFileText(m_dir / "mosquitto.log");
}

int MosquittoBroker::PublishFile(const std::string& strTopic, const std::string& strFile) const
{
    // At quality of service 1 mosquitto_pub waits for the broker's acknowledgement before it
    // exits.
    std::vector<std::string> args = {"/usr/bin/mosquitto_pub", "-h", "127.0.0.1", "-p", std::to_string(m_iPort),
                                     "-q", "1", "-t", strTopic, "-f", strFile};
    if (!m_strUser.empty())
        args.insert(args.end(), {"-u", m_strUser, "-P", m_strPassword});
    return RunProgram(args, m_dir / "publish.log");
}

}  // namespace testsupport
