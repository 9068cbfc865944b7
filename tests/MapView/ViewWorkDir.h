#pragma once

#include <unistd.h>

#include <cstdlib>

#include <string>

#include <QColor>

#include "tests/MapView/PixelColours.h"
#include "tests/support/TempDir.h"

namespace mapviewtest {

// A working directory for a map view: config/hmiconfig.ini with the given
// text (none: the settings write their defaults) and, unless told otherwise,
// res/ linked to the pictures of the build. The process works in it for the
// object's lifetime.
class ViewWorkDir
{
public:
    explicit ViewWorkDir(const std::string& strSettings = std::string(), bool bPictures = true)
    {
        if (!strSettings.empty())
            m_dir.WriteFile("config/hmiconfig.ini", strSettings);
        if (bPictures)
            m_bLinked = symlink(TAVRIN_TEST_RES_DIR, (m_dir / "res").c_str()) == 0;
        m_pCwd = new testsupport::ScopedWorkingDir(m_dir.Path());
    }
    ~ViewWorkDir() { delete m_pCwd; }
    ViewWorkDir(const ViewWorkDir&) = delete;
    ViewWorkDir& operator=(const ViewWorkDir&) = delete;

    bool PicturesLinked() const { return m_bLinked; }
    const testsupport::TempDir& Dir() const { return m_dir; }

private:
    testsupport::TempDir m_dir;
    testsupport::ScopedWorkingDir* m_pCwd = nullptr;
    bool m_bLinked = false;
};

}  // namespace mapviewtest
