#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace benchdemo
{

// Sends standard output to /dev/null for its lifetime (scene moves print a
// line each; they stay off the figures).
class QuietStdout
{
public:
    QuietStdout()
    {
        std::fflush(stdout);
        m_iSaved = dup(STDOUT_FILENO);
        const int iNull = open("/dev/null", O_WRONLY);
        if (iNull >= 0)
        {
            dup2(iNull, STDOUT_FILENO);
            close(iNull);
        }
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        if (m_iSaved >= 0)
        {
            dup2(m_iSaved, STDOUT_FILENO);
            close(m_iSaved);
        }
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int m_iSaved = -1;
};

}  // namespace benchdemo
