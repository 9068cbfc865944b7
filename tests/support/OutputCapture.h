#pragma once

#include <string>

namespace testsupport {

// Captures everything written to standard output (fd 1) or standard error
// (fd 2), through C++ streams, C stdio or write(2), from construction until
// Stop(). Not for use by two captures of one stream at once.
class OutputCapture
{
public:
    enum Stream { STDOUT = 1, STDERR = 2 };

    explicit OutputCapture(Stream stream = STDOUT);
    ~OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    // Ends the capture (once) and returns what was written.
    std::string Stop();

    // What was written so far (C stdio flushed first), the capture going on;
    // after Stop, what Stop returned. For waiting on output of other threads.
    std::string Peek() const;

private:
    int m_iFd;
    int m_iSavedFd;
    std::string m_strFile;
    std::string m_strText;
    bool m_bStopped;
};

}  // namespace testsupport
