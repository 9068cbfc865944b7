/*
 * Gives tests a temporary directory, a working directory that is switched back at the end of a
 * scope, and reading and writing of whole files. The working directory belongs to the whole
 * process, so the live scopes share one list under a mutex: a constructor changes directory and
 * appends itself, a destructor takes itself out and goes to the directory of the last scope left,
 * or to the saved base.
 */
#include "tests/support/TempDir.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace testsupport {

TempDir::TempDir()
{
    std::string pattern = (fs::temp_directory_path() / "tavrin-test-XXXXXX").string();
    // mkdtemp writes the final name over the X characters, so it needs a writable, zero-terminated
    // copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary directory from " + pattern);
    m_strPath = buffer.data();
}

TempDir::~TempDir()
{
    // With an error code remove_all reports a failure there instead of throwing out of the
    // destructor.
    std::error_code ec;
    fs::remove_all(m_strPath, ec);
}

std::string TempDir::operator/(const std::string& strRelative) const
{
    return m_strPath + "/" + strRelative;
}

std::string TempDir::WriteFile(const std::string& strRelative, const std::string& strContent) const
{
    const fs::path file = fs::path(m_strPath) / strRelative;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << strContent;
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
    return file.string();
}

namespace {

// The scopes alive, oldest first, and the working directory from before the
// oldest.
std::mutex g_mtxScopes;
// Points at the m_strPath of each live scope. The address identifies a scope even when two have
// the same path, and it stays valid because scopes cannot be copied.
std::vector<const std::string*> g_vecScopes;
std::string g_strBase;

}  // namespace

ScopedWorkingDir::ScopedWorkingDir(const std::string& strPath) : m_strPath(strPath)
{
    std::lock_guard<std::mutex> guard(g_mtxScopes);
    const std::string strBefore = fs::current_path().string();
    // Throws when the directory cannot be entered. This comes before the scope is listed, since no
    // destructor would run to take it out again.
    fs::current_path(strPath);
    if (g_vecScopes.empty())
        g_strBase = strBefore;
    g_vecScopes.push_back(&m_strPath);
}

ScopedWorkingDir::~ScopedWorkingDir()
{
    std::lock_guard<std::mutex> guard(g_mtxScopes);
    // With A and then B alive, the end of A leaves B last in the list, so the process stays in B's
    // directory.
    g_vecScopes.erase(std::find(g_vecScopes.begin(), g_vecScopes.end(), &m_strPath));
    std::error_code ec;
    fs::current_path(g_vecScopes.empty() ? g_strBase : *g_vecScopes.back(), ec);
}

std::string ReadFileText(const std::string& strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace testsupport
