// scripts/fetch_js.sh, the set-up step that fetches the pages' JavaScript
// libraries: once per pinned package, checked against its integrity hash.
// A stand-in npm (NPM=...) hands out a local tarball and counts its calls.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/TempDir.h"

namespace {

std::string ReadFile(const std::string& strPath)
{
    // A file that cannot be opened reads as empty text, so a missing file fails the comparison in
    // the test.
    std::ifstream in(strPath);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int RunShell(const std::string& strCommand)
{
    const int iStatus = std::system(strCommand.c_str());
    // system() returns a wait status, not the exit code. A shell that was ended by a signal gives
    // -1.
    return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
}

class FetchJsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string d = m_dir.Path();
        // The tarball has a top folder named package, the layout that npm pack produces.
        ASSERT_EQ(RunShell("mkdir -p " + d + "/src/package && echo 'var x = 1;' > " + d + "/src/package/index.js && tar -czf " +
                      d + "/demo-1.0.0.tgz -C " + d + "/src package"),
                  0);
        std::ofstream npm(d + "/npm");
        npm << "#!/bin/sh\necho \"$@\" >> " << d << "/calls\ncp " << d << "/demo-1.0.0.tgz .\n";
        // Closed before use, because Linux refuses to execute a file that is still open for
        // writing.
        npm.close();
        // The integrity form is "sha512-" and the base64 of the raw digest. Its 64 bytes make 88
        // characters, so -w0 is needed to stop base64 from wrapping the line.
        ASSERT_EQ(RunShell("chmod +x " + d + "/npm && printf 'sha512-%s' \"$(openssl dgst -sha512 -binary " + d +
                      "/demo-1.0.0.tgz | base64 -w0)\" > " + d + "/hash"),
                  0);
        m_strHash = ReadFile(d + "/hash");
    }

    int Fetch(const std::string& strHash)
    {
        const std::string d = m_dir.Path();
        return RunShell("NPM=" + d + "/npm " TAVRIN_SOURCE_DIR "/scripts/fetch_js.sh " + d + "/js 'demo@1.0.0 " + strHash +
                   "' 2> " + d + "/stderr > /dev/null");
    }

    testsupport::TempDir m_dir;
    std::string m_strHash;
};

TEST_F(FetchJsTest, FetchesOncePerPinnedPackage)
{
    ASSERT_EQ(Fetch(m_strHash), 0);
    EXPECT_EQ(ReadFile(m_dir / "js/demo-1.0.0/index.js"), "var x = 1;\n");
    ASSERT_EQ(Fetch(m_strHash), 0);
    EXPECT_EQ(ReadFile(m_dir / "calls"), "pack --silent demo@1.0.0\n") << "fetched once";
}

TEST_F(FetchJsTest, AWrongChecksumStopsWithAClearMessage)
{
    EXPECT_EQ(Fetch("sha512-AAAA"), 1);
    EXPECT_NE(ReadFile(m_dir / "stderr").find("checksum mismatch for demo@1.0.0"), std::string::npos);
    // The check must come before unpacking, so that a rejected package leaves no file behind.
    EXPECT_FALSE(std::ifstream(m_dir / "js/demo-1.0.0/index.js").good()) << "nothing unpacked";
}

}  // namespace
