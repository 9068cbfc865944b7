#pragma once

#include <gtest/gtest.h>

#include <string>

#include "HorizonProvider/HPHorizonProvider.h"
#include "MapEngine/DMInterface.h"
#include "tests/support/BuiltMapSuite.h"
#include "tests/support/TestSupport.h"

namespace hptest {

// A built map opened by the data manager for a whole suite, its executable
// directory holding the shipped DBC file, an empty mmconfig.ini and an
// hpconfig.ini of the given ADASIS version. Needs TAVRIN_BIN_DIR.
template <class Fixture, int iAdasisVersion>
class ProviderMapSuite : public testsupport::BuiltMapSuite<Fixture>
{
protected:
    using Base = testsupport::BuiltMapSuite<Fixture>;

    static void SetUpTestSuite()
    {
        Base::SetUpTestSuite();
        Base::s_map->Dir().WriteFile("config/hpconfig.ini", "AdasisVersion = " + std::to_string(iAdasisVersion) + "\n");
        Base::s_map->Dir().WriteFile("config/mmconfig.ini", "");
        Base::s_map->Dir().WriteFile(HP_DBC_FILE_NAME, testsupport::ReadFileText(std::string(TAVRIN_BIN_DIR) + "/" +
                                                                                  HP_DBC_FILE_NAME));
        ASSERT_EQ(DM_Initialize(), 0);
    }
    static void TearDownTestSuite()
    {
        DM_Destroy();
        Base::TearDownTestSuite();
    }
};

}  // namespace hptest
