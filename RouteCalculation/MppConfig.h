#pragma once

#include <string>

// The settings of the most probable path from "config/mppconfig.ini" beside
// the executable (key = value, "#" comments). A key the file lacks keeps its
// default; without the file the service stays off.
class MppConfig
{
public:
    MppConfig() = default;

    // Reads the file. 0; -1, with one error line in the "RC" log and every
    // value left as it was, when the file cannot be opened.
    int LoadConfig(const std::string& strPath);

    // The service plans at all.
    bool GetEnableFlag() const { return m_bEnable; }
    // 0: the link-level most-probable-path search; any other value leaves
    // the service without a search.
    int GetMppAlgType() const { return m_iMppAlgType; }
    // Read and kept; the routing rules follow route calculation's setting.
    bool GetRestrictionEnableFlag() const { return m_bRestrictionEnable; }
    // Length of the path in metres.
    int GetMppSearchDis() const { return m_iSearchDis; }

private:
    bool m_bEnable = false;
    int m_iMppAlgType = 0;
    bool m_bRestrictionEnable = true;
    int m_iSearchDis = 2000;
};
