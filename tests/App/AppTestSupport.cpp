/*
 * Builds a temporary program directory from the build's output and later joins the logs written
 * there into one string.
 */
#include "tests/App/AppTestSupport.h"

#include <filesystem>

#include "tests/support/ProgramRoot.h"

namespace apptest {

ProgramDir::ProgramDir(bool bProgram)
{
    namespace fs = std::filesystem;
    const fs::path bin(TAVRIN_BIN_DIR);
    const fs::path dir(Path());
    testsupport::MakeProgramRoot(m_dir, true);
    const char* const pszDbc = "200v2.0.3-D2.2-ADASIS_v2_Specification.0.dbc";
    fs::copy_file(bin / pszDbc, dir / pszDbc);
    // Linked, not copied: a write below res would change the build's own pictures.
    fs::create_directory_symlink(bin / "res", dir / "res");
    if (bProgram)
        fs::copy_file(bin / "TAVRIN_SDK", dir / "TAVRIN_SDK");
}

std::string ProgramDir::LogText() const
{
    std::string strText;
    const std::filesystem::path dir(*this / "log");
    // The iterator below would throw on a missing folder.
    if (!std::filesystem::is_directory(dir))
        return strText;
    // Files come in unspecified order, not by name or time.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        if (entry.is_regular_file())
            strText += testsupport::ReadFileText(entry.path().string());
    return strText;
}

}  // namespace apptest
