#pragma once

#include <chrono>
#include <string>
#include <thread>

namespace testsupport {

// Number of threads of this process, from /proc/self/status; -1 when unknown.
int CountProcessThreads();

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

}  // namespace testsupport
