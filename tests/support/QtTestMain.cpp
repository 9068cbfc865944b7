// main() of the Qt test programs: one QApplication for the whole run (the
// widgets need it; under ctest an X display comes from xvfb-run). Listing the
// tests needs no display.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <QApplication>

#include <gtest/gtest.h>

namespace {

// Mesa unloads its DRI driver at exit, before the leak check runs, and the
// driver's own leaks then carry no module name that a suppression could
// match. Keeping the loaded drivers in memory lets scripts/lsan.supp name them.
void KeepGlDriversLoaded()
{
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* pInfo, size_t, void* pData) -> int {
            if (pInfo->dlpi_name != nullptr && std::strstr(pInfo->dlpi_name, "_dri.so") != nullptr)
                static_cast<std::vector<std::string>*>(pData)->push_back(pInfo->dlpi_name);
            return 0;
        },
        &drivers);
    for (const std::string& strDriver : drivers)
        dlopen(strDriver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

// The X server resets whenever its last client leaves, and refuses
// connections while it does; QApplication then aborts. Connects (retrying for
// up to 20 s) and holds that connection until the application has its own,
// so that the server cannot reset in between. Null without a display.
xcb_connection_t* HoldDisplay()
{
    if (std::getenv("DISPLAY") == nullptr)
        return nullptr;
    for (int i = 0; i < 100; ++i)
    {
        xcb_connection_t* pConnection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(pConnection) == 0)
            return pConnection;
        xcb_disconnect(pConnection);
        usleep(200 * 1000);
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    xcb_connection_t* pHeld = HoldDisplay();
    QApplication app(argc, argv);
    if (pHeld != nullptr)
        xcb_disconnect(pHeld);
    const int iResult = RUN_ALL_TESTS();
    KeepGlDriversLoaded();
    return iResult;
}
