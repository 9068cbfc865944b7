#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace testsupport {

// Number of threads of this process, from /proc/self/status; -1 when unknown.
int CountProcessThreads();

// The process's peak resident memory so far (VmHWM), bytes; 0 when unknown.
size_t PeakMemory();

// Resets the peak resident memory to the present one (/proc/self/clear_refs)
// and returns it, bytes.
size_t ResetPeakMemory();

// The thread count to compare against: a first thread is started and joined
// beforehand, so that a sanitizer's helper thread is already counted.
int BaselineThreads();

// Polls pred every millisecond until it holds or the time is up; its last value.
template <class Pred>
bool WaitUntil(Pred pred, std::chrono::milliseconds limit = std::chrono::milliseconds(5000))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred())
    {
        if (std::chrono::steady_clock::now() >= end)
            return pred();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A FIFO (named pipe) at a path, removed with the object: opening it for
// reading blocks until a writer comes, so it stands in for the special
// files that code must never open.
class ScopedFifo
{
public:
    // Makes the FIFO; IsMade() tells whether that worked.
    explicit ScopedFifo(const std::string& strPath);
    ~ScopedFifo();
    ScopedFifo(const ScopedFifo&) = delete;
    ScopedFifo& operator=(const ScopedFifo&) = delete;

    bool IsMade() const { return m_bMade; }
    const std::string& Path() const { return m_strPath; }
    // Opens and closes the write end once when a reader waits: a reader
    // blocked in its open goes on (and reads end of file).
    void ReleaseReaders() const;

private:
    std::string m_strPath;
    bool m_bMade;
};

// Why a test that binds the loopback TCP port iPort (one of the program's
// fixed ports, 7755 say) cannot run here: another process holds the port (a
// running program, for instance). Empty when this process can bind it.
// Call it before this process binds the port itself.
std::string LoopbackPortTaken(int iPort);

// In a test body (GoogleTest included): skips the test, with the reason,
// while another process holds the loopback port.
#define TAVRIN_SKIP_WHILE_PORT_TAKEN(port)                                                   \
    if (const std::string tavrinPortTaken = testsupport::LoopbackPortTaken(port);           \
        !tavrinPortTaken.empty())                                                            \
    GTEST_SKIP() << tavrinPortTaken

// Runs call on a thread of its own and waits up to limit for it. True when
// it returned in time. Otherwise unblock runs every 10 ms until call
// returns (so the test can still end and report), and the result is false.
bool FinishesWithin(std::chrono::milliseconds limit, const std::function<void()>& call,
                    const std::function<void()>& unblock);

}  // namespace testsupport
