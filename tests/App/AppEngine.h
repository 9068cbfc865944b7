#pragma once

#include <memory>
#include <string>

#include "Common/CMCommon.h"
#include "MapDisplay/MEInterface.h"
#include "tests/App/AppTestSupport.h"
#include "tests/support/TempDir.h"

namespace apptest {

// The engine's module calls, with the common library started for the
// program directory's executable path instead of the test's.
inline const MEModuleCalls& ModuleCallsFor(const std::string& strExeDir)
{
    static std::string s_strExe;
    static MEModuleCalls s_calls;
    s_strExe = strExeDir + "/TAVRIN_SDK";
    s_calls = MEDefaultModuleCalls();
    s_calls.CM_Initialize = [] { return CM_InitializeFor(s_strExe); };
    return s_calls;
}

// A program directory on the demo map that is the working directory, with
// the engine's module calls pointed at it. The engine is started and stopped
// by the user of the object.
class ProgramWorkDir
{
public:
    ProgramWorkDir() : m_dir(false), m_cwd(m_dir.Path()) { ME_SetModuleCalls(&ModuleCallsFor(m_dir.Path())); }
    ~ProgramWorkDir() { ME_SetModuleCalls(nullptr); }
    const ProgramDir& Dir() const { return m_dir; }

private:
    ProgramDir m_dir;
    testsupport::ScopedWorkingDir m_cwd;
};

}  // namespace apptest
