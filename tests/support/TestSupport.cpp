/*
 * Measures the test process through Linux's /proc, probes a TCP port, and helps to test calls that
 * may block. CountProcessThreads and StatusKilobytes each scan the status file afresh, and
 * BaselineThreads and the peak memory functions are built on them. FinishesWithin runs a call on a
 * second thread and needs a way to free it when it hangs; for a call stuck opening a ScopedFifo,
 * ReleaseReaders can do that.
 */
#include "tests/support/TestSupport.h"

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

namespace testsupport {

int CountProcessThreads()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
    {
        // Searching backwards from position 0 can match only at the start of the line. For
        // "Threads:" followed by a tab and 5, the rest from character 8 is the tab and the 5, and
        // stoi skips the tab.
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    }
    return -1;
}

std::string LoopbackPortTaken(int iPort)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::string("no socket to try port ") + std::to_string(iPort) + ": " + std::strerror(errno);
    // As ZeroMQ binds: connections of an earlier test waiting out their
    // TIME_WAIT do not count as holding the port.
    const int reuse = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(iPort));
    const bool bBound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    // Kept before close, which may overwrite errno.
    const int iError = errno;
    ::close(fd);
    if (bBound)
        return std::string();
    return "loopback port " + std::to_string(iPort) + " is held by another process (" + std::strerror(iError) +
           "; a running TAVRIN_SDK holds 7755): this test needs it for itself";
}

namespace {

size_t StatusKilobytes(const char* szField)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string strField = szField;
    while (std::getline(status, line))
    {
        // The number is read up to the first character that is no digit: "VmHWM:   2048 kB" gives
        // 2048, which PeakMemory turns into 2097152 bytes.
        if (line.rfind(strField, 0) == 0)
            return static_cast<size_t>(std::stoull(line.substr(strField.size())));
    }
    return 0;
}

}  // namespace

size_t PeakMemory()
{
    return StatusKilobytes("VmHWM:") * 1024;
}

size_t ResetPeakMemory()
{
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes it.
    // The reset is thus written before the peak is read below.
    std::ofstream("/proc/self/clear_refs") << "5";
    return PeakMemory();
}

int BaselineThreads()
{
    std::thread([] {}).join();
    // Threads joined just before may still be counted for a moment: wait
    // until the count holds still.
    int last = CountProcessThreads();
    int stable = 0;
    // Ten equal readings in a row, 2 ms apart, count as still; one different reading starts the
    // count again. After 1000 readings, about two seconds, the last value is returned even if it
    // still moves.
    for (int i = 0; i < 1000 && stable < 10; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const int now = CountProcessThreads();
        stable = (now == last) ? stable + 1 : 0;
        last = now;
    }
    return last;
}

// mkfifo fails when something already exists at the path. m_bMade is then false, and the
// destructor leaves that file in place.
ScopedFifo::ScopedFifo(const std::string& strPath)
    : m_strPath(strPath), m_bMade(mkfifo(strPath.c_str(), 0600) == 0)
{
}

ScopedFifo::~ScopedFifo()
{
    if (m_bMade)
        unlink(m_strPath.c_str());
}

void ScopedFifo::ReleaseReaders() const
{
    // Without a reader the non-blocking open fails (ENXIO) and nothing happens.
    const int fd = open(m_strPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
        close(fd);
}

bool FinishesWithin(std::chrono::milliseconds limit, const std::function<void()>& call,
                    const std::function<void()>& unblock)
{
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    // The thread uses the locals and parameters by reference, which is valid because it is joined
    // before the function returns. An exception leaving it would end the process, so it becomes a
    // test failure, and the promise is set in that case too.
    std::thread worker([&] {
        try
        {
            call();
        }
        catch (...)
        {
            ADD_FAILURE() << "the call threw";
        }
        done.set_value();
    });
    const bool bInTime = finished.wait_for(limit) == std::future_status::ready;
    // unblock is repeated because one call may come before the thread blocks, or the thread may
    // block again. It must let the call return in the end, as this loop has no limit of its own.
    while (finished.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        unblock();
    worker.join();
    return bInTime;
}

}  // namespace testsupport
