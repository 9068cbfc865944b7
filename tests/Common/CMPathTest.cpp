/*
 * Checks the path functions, which keep the exe directory and the module file name for the whole
 * process and return 0 or -1. The exe directory can be replaced at any time, while the module file
 * name keeps its first value, so the test of that name relies on no earlier call having set it in
 * the same process.
 */
#include "Common/CMPath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <sys/stat.h>

#include "tests/support/TempDir.h"

namespace {

TEST(CMPathTest, ExePathGivesExeAndMapDirectories)
{
    ASSERT_EQ(SetExePath("/opt/app/bin"), 0);
    std::string strExe, strMap;
    EXPECT_EQ(GetExePath(strExe), 0);
    EXPECT_EQ(GetMapPath(strMap), 0);
    EXPECT_EQ(strExe, "/opt/app/bin");
    EXPECT_EQ(strMap, "/opt/app/bin/map");

    // A later call replaces both; a long directory is kept whole.
    const std::string strLong = "/" + std::string(300, 'd');
    ASSERT_EQ(SetExePath(strLong.c_str()), 0);
    GetExePath(strExe);
    GetMapPath(strMap);
    EXPECT_EQ(strExe, strLong);
    EXPECT_EQ(strMap, strLong + "/map");

    // A null pointer is refused and leaves the stored directory as it was.
    EXPECT_EQ(SetExePath(nullptr), -1);
    GetExePath(strExe);
    EXPECT_EQ(strExe, strLong);
}

TEST(CMPathTest, FirstModuleFileNameWinsAndCopiesAreBounded)
{
    // 13 characters and 280 more make 293, well past 259.
    const std::string strFirst = "/opt/app/bin/" + std::string(280, 'x');
    ASSERT_EQ(SetModuleFileName(strFirst.c_str()), 0);
    // The later call still returns 0, so the result does not tell whether the name was taken.
    ASSERT_EQ(SetModuleFileName("/somewhere/else"), 0);

    char big[512];
    std::memset(big, '?', sizeof(big));
    ASSERT_EQ(GetModuleFileName(nullptr, big, sizeof(big)), 0);
    EXPECT_EQ(std::string(big), strFirst);  // kept whole, not cut at 259

    char small[8];
    // The filler is not zero, so a missing terminator would show. Seven characters and the
    // terminator fill the 8 bytes.
    std::memset(small, '?', sizeof(small));
    ASSERT_EQ(GetModuleFileName(nullptr, small, sizeof(small)), 0);
    EXPECT_EQ(std::string(small), "/opt/ap");  // cut and terminated inside the buffer

    EXPECT_EQ(GetModuleFileName(nullptr, nullptr, 10), -1);
    EXPECT_EQ(SetModuleFileName(nullptr), -1);
}

TEST(CMPathTest, IsFileExistAndTransformSlash)
{
    testsupport::TempDir dir;
    EXPECT_TRUE(IsFileExist(dir.WriteFile("a.bin", "x")));
    EXPECT_FALSE(IsFileExist(dir / "b.bin"));

    EXPECT_TRUE(IsRegularFile(dir / "a.bin"));
    EXPECT_FALSE(IsRegularFile(dir / "b.bin"));
    // The directory exists, so existence alone is not enough.
    EXPECT_FALSE(IsRegularFile(dir.Path()));
    // A FIFO without writer would block an open: it is no regular file.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_FALSE(IsRegularFile(dir / "fifo"));

    // An array and not a pointer to a literal, because the slashes are replaced in place.
    char path[] = "C:\\map\\PRODUCT\\a.nds";
    EXPECT_EQ(TransformSlash(path), 0);
    EXPECT_STREQ(path, "C:/map/PRODUCT/a.nds");
    EXPECT_EQ(TransformSlash(nullptr), -1);
}

}  // namespace
