#pragma once

#include <mutex>
#include <vector>

#include "Common/CMObservable.h"
#include "MapMatching/MMRecords.h"

namespace testsupport {

// An observer of map matching's results: keeps the link key of every valid
// result, in order, and counts the invalid ones. Called on the matcher's
// worker; read from the test thread.
class MatchedLinkRecorder : public CMObserver
{
public:
    void Update(CMObservable*, void* pRecord) override
    {
        const _MM_MAP_MATCHING_RESULT& result = *static_cast<_MM_MAP_MATCHING_RESULT*>(pRecord);
        std::lock_guard<std::mutex> guard(m_mtx);
        if (result.m_bValid)
            m_vecKeys.push_back(result.m_stLinkKey);
        else
            ++m_nInvalid;
    }
    std::vector<GeoLineKey> Keys()
    {
        std::lock_guard<std::mutex> guard(m_mtx);
        return m_vecKeys;
    }
    int Invalid()
    {
        std::lock_guard<std::mutex> guard(m_mtx);
        return m_nInvalid;
    }

private:
    std::mutex m_mtx;
    std::vector<GeoLineKey> m_vecKeys;
    int m_nInvalid = 0;
};

}  // namespace testsupport
