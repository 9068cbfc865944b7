// main() of the Qt test programs: one QApplication for the whole run (the
// widgets need it; under ctest an X display comes from xvfb-run). Listing the
// tests needs no display.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <xcb/xcb.h>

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

// A loaded X server (many test programs starting at once) can refuse a
// connection for a moment, and QApplication aborts when it cannot connect.
// Waits up to 20 s for the display to take a connection.
void WaitForDisplay()
{
    for (int i = 0; i < 100; ++i)
    {
        xcb_connection_t* pConnection = xcb_connect(nullptr, nullptr);
        const bool bConnected = xcb_connection_has_error(pConnection) == 0;
        xcb_disconnect(pConnection);
        if (bConnected)
            return;
        usleep(200 * 1000);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    WaitForDisplay();
    QApplication app(argc, argv);
    const int iResult = RUN_ALL_TESTS();
    KeepGlDriversLoaded();
    return iResult;
}
