// The README's two commands as a new user meets them: scripts/test.sh builds
// and tests in a tree of its own with the sanitizers, scripts/run.sh runs
// the optimised build/ without them, and a second run with nothing changed
// neither configures nor compiles. The scripts run in a copy of the
// repository's scripts with stand-ins for cmake, dpkg-query, npm and
// xvfb-run that record how they were called.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

int RunShell(const std::string& strCommand)
{
    const int iStatus = std::system(strCommand.c_str());
    return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
}

std::vector<std::string> Lines(const std::string& strText)
{
    std::vector<std::string> lines;
    std::istringstream in(strText);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool Contains(const std::string& strText, const std::string& strPart)
{
    return strText.find(strPart) != std::string::npos;
}

class BuildScriptsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The repository: its scripts and its fetched downloads (read only);
        // the stand-ins and their record lie outside it, so that writing the
        // record changes nothing in the tree the scripts watch.
        const std::string repo = Repo();
        ASSERT_EQ(RunShell("mkdir -p " + repo + "/scripts " + repo + "/App && cp " TAVRIN_SOURCE_DIR
                           "/scripts/setup.sh " TAVRIN_SOURCE_DIR "/scripts/run.sh " TAVRIN_SOURCE_DIR
                           "/scripts/test.sh " TAVRIN_SOURCE_DIR "/scripts/fetch_js.sh " +
                           repo + "/scripts/ && ln -s " TAVRIN_SOURCE_DIR "/.deps " + repo + "/.deps"),
                  0);
        m_dir.WriteFile("repo/App/main.cpp", "int main() { return 0; }\n");
        const std::string calls = m_dir / "calls";
        // cmake: a configure (-S .. -B DIR ...) leaves a cache in DIR, a
        // build of the program an executable in DIR/bin.
        m_dir.WriteFile("stubs/cmake",
                        "#!/bin/bash\necho \"cmake $*\" >> " + calls +
                            "\nif [ \"$1\" = -S ]; then mkdir -p \"$4/bin\" && touch \"$4/CMakeCache.txt\"; fi\n"
                            "if [ \"$1\" = --build ] && [[ \" $* \" == *\" TAVRIN_SDK \"* ]]; then\n"
                            "  printf '#!/bin/sh\\n' > \"$2/bin/TAVRIN_SDK\" && chmod +x \"$2/bin/TAVRIN_SDK\"\nfi\n");
        m_dir.WriteFile("stubs/dpkg-query",
                        "#!/bin/bash\nshift 2\nfor p in \"$@\"; do echo \"$p install ok installed\"; done\n");
        m_dir.WriteFile("stubs/npm", "#!/bin/sh\nexit 1\n");
        m_dir.WriteFile("stubs/xvfb-run", "#!/bin/bash\necho \"xvfb-run in $PWD: $*\" >> " + calls + "\n");
        ASSERT_EQ(RunShell("chmod +x " + (m_dir / "stubs") + "/*"), 0);
    }

    std::string Repo() const { return m_dir / "repo"; }

    // Runs a script of the copy; its exit status.
    int Script(const std::string& strName)
    {
        return RunShell("env -u DISPLAY PATH=" + (m_dir / "stubs") + ":$PATH " + Repo() + "/scripts/" + strName +
                        " > " + (m_dir / "out") + " 2>&1");
    }

    // The stand-ins' calls so far, one per line.
    std::vector<std::string> Calls() const { return Lines(testsupport::ReadFileText(m_dir / "calls")); }

    testsupport::TempDir m_dir;
};

TEST_F(BuildScriptsTest, TheTestsBuildTheirSanitizerTreeBesideTheOptimisedProgramBuild)
{
    ASSERT_EQ(Script("test.sh"), 0) << testsupport::ReadFileText(m_dir / "out");
    ASSERT_EQ(Script("run.sh"), 0) << testsupport::ReadFileText(m_dir / "out");

    const std::string asan = Repo() + "/build-asan";
    const std::string program = Repo() + "/build";
    bool bAsanConfigured = false;
    bool bProgramConfigured = false;
    bool bProgramBuilt = false;
    bool bTested = false;
    bool bStarted = false;
    for (const std::string& call : Calls())
    {
        if (Contains(call, "cmake -S " + Repo() + " -B " + asan + " "))
        {
            bAsanConfigured = true;
            // The sanitizers' switch is the last word on it.
            EXPECT_GT(call.rfind("-DTAVRIN_SANITIZE=ON"), call.rfind("-DTAVRIN_SANITIZE=OFF")) << call;
        }
        if (Contains(call, "cmake -S " + Repo() + " -B " + program + " "))
        {
            bProgramConfigured = true;
            EXPECT_FALSE(Contains(call, "TAVRIN_SANITIZE=ON")) << call;
            EXPECT_TRUE(Contains(call, "-DTAVRIN_SANITIZE=OFF")) << "a cached ON stays otherwise: " << call;
        }
        if (Contains(call, "cmake --build " + program + " "))
        {
            bProgramBuilt = true;
            EXPECT_TRUE(Contains(call, "--target TAVRIN_SDK")) << "the program alone: " << call;
        }
        if (Contains(call, "xvfb-run in ") && Contains(call, "ctest"))
        {
            bTested = true;
            EXPECT_TRUE(Contains(call, "xvfb-run in " + asan + ":")) << call;
        }
        if (Contains(call, "xvfb-run in ") && Contains(call, "TAVRIN_SDK"))
        {
            bStarted = true;
            EXPECT_TRUE(Contains(call, "xvfb-run in " + program + "/bin:")) << call;
        }
    }
    EXPECT_TRUE(bAsanConfigured);
    EXPECT_TRUE(bProgramConfigured);
    EXPECT_TRUE(bProgramBuilt);
    EXPECT_TRUE(bTested);
    EXPECT_TRUE(bStarted) << "the program from build/bin";
}

TEST_F(BuildScriptsTest, ASecondRunWithNothingChangedNeitherConfiguresNorBuilds)
{
    ASSERT_EQ(Script("run.sh"), 0) << testsupport::ReadFileText(m_dir / "out");
    const size_t nFirst = Calls().size();
    ASSERT_GE(nFirst, 3u) << "configured, built and started once";

    ASSERT_EQ(Script("run.sh"), 0) << testsupport::ReadFileText(m_dir / "out");
    const std::vector<std::string> second = Calls();
    ASSERT_EQ(second.size(), nFirst + 1) << second.back();
    EXPECT_TRUE(Contains(second.back(), "TAVRIN_SDK")) << "started, nothing else: " << second.back();

    // An edited source file: built again, not configured again (the build
    // re-runs CMake itself when a CMake file changed).
    m_dir.WriteFile("repo/App/main.cpp", "int main() { return 1; }\n");
    ASSERT_EQ(Script("run.sh"), 0) << testsupport::ReadFileText(m_dir / "out");
    const std::vector<std::string> third = Calls();
    ASSERT_EQ(third.size(), nFirst + 3);
    EXPECT_TRUE(Contains(third[nFirst + 1], "cmake --build " + Repo() + "/build ")) << third[nFirst + 1];
}

// Thirty targets at once (the drive check names four, a developer may name
// many): built once, and not again with nothing changed.
TEST_F(BuildScriptsTest, ALongListOfTargetsIsBuiltOnceAndNotAgainWithNothingChanged)
{
    std::string strTargets;
    for (int i = 0; i < 30; ++i)
        strTargets += " --target tavrin_target_with_a_long_name_" + std::to_string(i);
    ASSERT_EQ(Script("setup.sh" + strTargets), 0) << testsupport::ReadFileText(m_dir / "out");
    ASSERT_EQ(Script("setup.sh" + strTargets), 0) << testsupport::ReadFileText(m_dir / "out");
    int nBuilds = 0;
    for (const std::string& call : Calls())
        if (Contains(call, "cmake --build "))
        {
            ++nBuilds;
            EXPECT_TRUE(Contains(call, " tavrin_target_with_a_long_name_29")) << call;
        }
    EXPECT_EQ(nBuilds, 1);
}

TEST_F(BuildScriptsTest, TheTestsConfigureTheirTreeOnlyOnce)
{
    ASSERT_EQ(Script("test.sh"), 0) << testsupport::ReadFileText(m_dir / "out");
    ASSERT_EQ(Script("test.sh"), 0) << testsupport::ReadFileText(m_dir / "out");
    int nConfigures = 0;
    int nTests = 0;
    for (const std::string& call : Calls())
    {
        nConfigures += Contains(call, "cmake -S ") ? 1 : 0;
        nTests += Contains(call, "ctest") ? 1 : 0;
    }
    EXPECT_EQ(nConfigures, 1);
    EXPECT_EQ(nTests, 2) << "every run tests";
}

}  // namespace
