#include "tests/support/TestSupport.h"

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
    return CountProcessThreads();
}

}  // namespace testsupport
