/*
 * Points a stream's descriptor at a temporary file and reads that file back as the captured text.
 * The constructor keeps a duplicate of the old descriptor; Stop puts it back and deletes the file,
 * and the destructor runs Stop in case the test did not.
 */
#include "tests/support/OutputCapture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <vector>

#include "tests/support/TempDir.h"

namespace testsupport {

namespace {

void FlushAll()
{
    std::cout.flush();
    std::cerr.flush();
    std::clog.flush();
    std::fflush(nullptr);
}

}  // namespace

OutputCapture::OutputCapture(Stream stream) : m_iFd(stream), m_iSavedFd(-1), m_bStopped(false)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tavrin-capture-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fileFd = mkstemp(buffer.data());
    if (fileFd < 0)
        throw std::runtime_error("cannot create a capture file");
    m_strFile = buffer.data();
    // Text buffered before the capture must go to the old target, not into the file.
    FlushAll();
    m_iSavedFd = dup(m_iFd);
    dup2(fileFd, m_iFd);
    close(fileFd);
}

OutputCapture::~OutputCapture()
{
    Stop();
}

std::string OutputCapture::Stop()
{
    if (m_bStopped)
        return m_strText;
    m_bStopped = true;
    // Buffered text must reach the file before the descriptor is switched back.
    FlushAll();
    dup2(m_iSavedFd, m_iFd);
    close(m_iSavedFd);
    m_strText = ReadFileText(m_strFile);
    std::remove(m_strFile.c_str());
    return m_strText;
}

std::string OutputCapture::Peek() const
{
    if (m_bStopped)
        return m_strText;
    FlushAll();
    return ReadFileText(m_strFile);
}

}  // namespace testsupport
