#include "MapSync/MSInterface.h"

#include <mutex>

#include <unistd.h>

#include "MapSync/sqlite3rbu.h"

namespace {

// The callback pair is written at start-up and read on the MQTT client's
// thread; a small lock keeps the pair consistent.
std::mutex g_mtxCallback;
MS_MAP_AIR_UPDATE_CALLBACK g_pCallback = nullptr;
void* g_pCallbackContext = nullptr;

void ReportResult(int32_t nKind, int nResult)
{
    MS_MAP_AIR_UPDATE_CALLBACK pCallback = nullptr;
    void* pContext = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mtxCallback);
        pCallback = g_pCallback;
        pContext = g_pCallbackContext;
    }
    if (pCallback == nullptr)
        return;
    CBP_MAP_AIR_UPDATE stResult;
    stResult.nUpdateKind = nKind;
    stResult.nStage = 3;
    stResult.nNotCompleted = (nResult == SQLITE_DONE) ? 0 : 1;
    pCallback(pContext, stResult);
}

int ApplyRbu(int32_t nKind, const std::string& strTarget, const std::string& strRbu, const std::string& strState)
{
    // SQLite would create a missing difference database empty and then report
    // the "update" as applied whole; a missing file is an update that failed.
    if (access(strRbu.c_str(), R_OK) != 0)
    {
        ReportResult(nKind, SQLITE_CANTOPEN);
        return SQLITE_CANTOPEN;
    }
    int nResult = SQLITE_NOMEM;
    sqlite3rbu* pRbu = sqlite3rbu_open(strTarget.c_str(), strRbu.c_str(), strState.c_str());
    if (pRbu != nullptr)
    {
        while (sqlite3rbu_step(pRbu) == SQLITE_OK)
        {
        }
        char* szError = nullptr;
        nResult = sqlite3rbu_close(pRbu, &szError);
        sqlite3_free(szError);
    }
    ReportResult(nKind, nResult);
    return nResult;
}

}  // namespace

int MS_RCF_MapAirUpdate(MS_MAP_AIR_UPDATE_CALLBACK pCallback, void* pContext)
{
    std::lock_guard<std::mutex> lock(g_mtxCallback);
    g_pCallback = pCallback;
    g_pCallbackContext = pContext;
    return 0;
}

int MS_Download(const RBU_DOWNLOAD_INFO&)
{
    return 0;
}

int MS_FullUpdate(const std::string&, const std::string&)
{
    return 0;
}

int MS_PartialUpdate(const std::string& strTarget, const std::string& strRbu, const std::string& strState)
{
    return ApplyRbu(1, strTarget, strRbu, strState);
}

int MS_IncrementalUpdate(const std::string& strTarget, const std::string& strRbu, const std::string& strState)
{
    return ApplyRbu(2, strTarget, strRbu, strState);
}
