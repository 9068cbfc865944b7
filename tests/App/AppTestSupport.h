#pragma once

#include <string>

#include "tests/support/NdsTestMap.h"

namespace apptest {

// An executable directory for the program on the demo map: the map written
// by the generator, config/ and logconfig.property copied from the build's
// bin directory and res/ linked to the build's pictures. With bProgram the
// built executable is copied in too.
class ProgramDir
{
public:
    explicit ProgramDir(bool bProgram);
    const std::string& Path() const { return m_map.ExeDir(); }
    std::string operator/(const std::string& strRelative) const { return m_map.Dir() / strRelative; }
    // Replaces the file's text (missing folders made).
    void WriteFile(const std::string& strRelative, const std::string& strText) const
    {
        m_map.Dir().WriteFile(strRelative, strText);
    }
    // Every file below log/, one after the other.
    std::string LogText() const;

private:
    testsupport::NdsTestMap m_map{"demo"};
};

}  // namespace apptest
