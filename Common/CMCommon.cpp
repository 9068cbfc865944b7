#include "Common/CMCommon.h"

#include <unistd.h>

#include <vector>

#include "Common/CMPath.h"
#include "Common/CMSingleton.h"
#include "Common/CMThreadPool.h"
#include "Common/communication/CanProcess/CommonCan.h"
#include "Common/log/CMLog.h"

namespace {

// The target of /proc/self/exe, whatever its length; empty when unreadable.
std::string ReadExeLink()
{
    std::vector<char> vBuf(260);
    for (;;)
    {
        const ssize_t n = readlink("/proc/self/exe", vBuf.data(), vBuf.size());
        if (n < 0)
            return std::string();
        if (static_cast<size_t>(n) < vBuf.size())
            return std::string(vBuf.data(), static_cast<size_t>(n));
        vBuf.resize(vBuf.size() * 2);  // possibly cut: read again with more room
    }
}

}  // namespace

int CM_Initialize()
{
    const std::string strExe = ReadExeLink();
    if (strExe.empty())
    {
        CMLogError("CM_Initialize: cannot read /proc/self/exe");
        return 0;
    }
    CM_InitializeFor(strExe);
    return 0;
}

int CM_InitializeFor(const std::string& strExeFile)
{
    const std::string::size_type slash = strExeFile.rfind('/');
    if (slash == std::string::npos)
    {
        CMLogError("CM_Initialize: no directory in the executable path \"" + strExeFile + "\"");
        return -1;
    }
    SetModuleFileName(strExeFile.c_str());
    const std::string strExeDir = strExeFile.substr(0, slash);
    SetExePath(strExeDir.c_str());

    // A missing logger file is logged inside; the library goes on without
    // module loggers.
    InitializeLogger();

    GetSingleton4CommonCan()->zevra_InitCAN(strExeDir + "/config/hmiconfig.ini");
    return 0;
}

int CM_Destroy()
{
    // Close the pool while it can still be reached, then delete it: Close
    // stops and joins every thread, so every module worker (the CAN sender
    // too) has ended. A pass still running may start a task (a reroute, a
    // probable path) and fetch the pool for it: it finds this pool closing
    // and is refused. Deleted at once, the pool would be closed under the
    // accessor's lock, and that pass would wait on the lock for good while
    // Close waited for the pass.
    GetSingleton4ThreadPool()->Close();
    CMSingleton<CMThreadPool>::DestroySingletonInstance();

    GetSingleton4CommonCan()->zevra_CANClose();
    ReleaseLogger();
    return 0;
}
