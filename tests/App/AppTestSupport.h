#pragma once

#include <string>

#include "tests/support/TempDir.h"

namespace apptest {

// An executable directory for the program on the demo map (the shipped
// settings, the broker on a closed port, the build's demo map, pictures and
// DBC file); with bProgram the built executable is copied in too.
class ProgramDir
{
public:
    explicit ProgramDir(bool bProgram);
    const std::string& Path() const { return m_dir.Path(); }
    std::string operator/(const std::string& strRelative) const { return m_dir / strRelative; }
    // Replaces the file's text (missing folders made).
    void WriteFile(const std::string& strRelative, const std::string& strText) const
    {
        m_dir.WriteFile(strRelative, strText);
    }
    // Every file below log/, one after the other.
    std::string LogText() const;

private:
    testsupport::TempDir m_dir;
};

}  // namespace apptest
