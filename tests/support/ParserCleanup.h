#pragma once

#include <gtest/gtest.h>

#include "Common/CMSingleton.h"
#include "NDSReader/NDSParser.h"

namespace testsupport {

// The parser singleton is the data manager's to delete; in a test program
// that builds it without a data manager, this deletes it after the last
// test, once per program.
class ParserCleanup : public ::testing::Environment
{
public:
    void TearDown() override { CMSingleton<NDSParser>::DestroySingletonInstance(); }
};
inline const ::testing::Environment* const g_parserCleanup =
    ::testing::AddGlobalTestEnvironment(new ParserCleanup);

}  // namespace testsupport
