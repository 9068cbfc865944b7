#pragma once

#include <string>

// The settings of route calculation from "config/rcconfig.ini" beside the
// executable (key = value, "#" comments). A key the file lacks keeps its
// default.
class RCConfig
{
public:
    RCConfig() = default;

    // Reads the file. 0; -1, with one error line in the "RC" log and every
    // value left as it was, when the file cannot be opened.
    int LoadConfig(const std::string& strPath);

    // 1: bidirectional link search, any other value: forward only.
    int GetRCAlgType() const { return m_iRCAlgType; }
    // Level climbing on long legs.
    bool GetUpLevelEnableFlag() const { return m_bUpLevelEnable; }
    // Turn restrictions of the map apply (links that are never routable are
    // refused either way).
    bool GetRestrictionEnableFlag() const { return m_bRestrictionEnable; }
    // Closed nodes after which a search climbs a level.
    int GetRCCloseListSize() const { return m_iCloseNodeCnt; }
    // Metres searched after which a search climbs a level; -1: no limit.
    int GetRCSearchDis() const { return m_iSearchDis; }
    // Read and kept; nothing uses it.
    int GetRCSearchTime() const { return m_iSearchTime; }
    // Straight-line metres between start and destination above which
    // climbing is allowed.
    int GetRCDistance() const { return m_iDistance; }
    // Links the road graph kept for the link searches across plans may hold
    // (with the tiles they lie in) before it is started anew.
    int GetRouteCacheLinks() const { return m_iRouteCacheLinks; }

private:
    int m_iRCAlgType = 1;
    bool m_bUpLevelEnable = true;
    bool m_bRestrictionEnable = true;
    int m_iCloseNodeCnt = 1000;
    int m_iSearchDis = -1;
    int m_iSearchTime = -1;
    int m_iDistance = 20000;
    int m_iRouteCacheLinks = 300000;
};
