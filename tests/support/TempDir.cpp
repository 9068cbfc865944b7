#include "tests/support/TempDir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace testsupport {

TempDir::TempDir()
{
    std::string pattern = (fs::temp_directory_path() / "tavrin-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary directory from " + pattern);
    m_strPath = buffer.data();
}

TempDir::~TempDir()
{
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

ScopedWorkingDir::ScopedWorkingDir(const std::string& strPath) : m_strPrevious(fs::current_path().string())
{
    fs::current_path(strPath);
}

ScopedWorkingDir::~ScopedWorkingDir()
{
    std::error_code ec;
    fs::current_path(m_strPrevious, ec);
}

std::string ReadFileText(const std::string& strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace testsupport
