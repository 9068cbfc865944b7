#pragma once

#include <string>

namespace testsupport {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes. Serves as the executable directory
// of a test (config/, log/, map/ below it).
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_strPath; }
    // Path() + "/" + relative path.
    std::string operator/(const std::string& strRelative) const;
    // Writes the file (missing folders created) and returns its full path.
    std::string WriteFile(const std::string& strRelative, const std::string& strContent) const;

private:
    std::string m_strPath;
};

// Makes a directory the working directory for its lifetime. The process
// works in the directory of the newest scope alive: when a scope goes, the
// newest remaining one's directory (or, with none left, the directory from
// before the first) becomes the working directory again. A scope replaced by
// a newer one before it goes (a fixture's work directory made anew) thus
// leaves the newer one's directory in place.
class ScopedWorkingDir
{
public:
    explicit ScopedWorkingDir(const std::string& strPath);
    ~ScopedWorkingDir();
    ScopedWorkingDir(const ScopedWorkingDir&) = delete;
    ScopedWorkingDir& operator=(const ScopedWorkingDir&) = delete;

private:
    std::string m_strPath;
};

// The whole content of a file; empty when it cannot be read.
std::string ReadFileText(const std::string& strPath);

}  // namespace testsupport
