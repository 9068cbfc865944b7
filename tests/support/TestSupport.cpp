#include "tests/support/TestSupport.h"

#include <chrono>
#include <fstream>
#include <thread>

namespace testsupport {

int CountProcessThreads()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
    {
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    }
    return -1;
}

int BaselineThreads()
{
    std::thread([] {}).join();
    // Threads joined just before may still be counted for a moment: wait
    // until the count holds still.
    int last = CountProcessThreads();
    int stable = 0;
    for (int i = 0; i < 1000 && stable < 10; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const int now = CountProcessThreads();
        stable = (now == last) ? stable + 1 : 0;
        last = now;
    }
    return last;
}

}  // namespace testsupport
