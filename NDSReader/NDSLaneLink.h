#pragma once

#include "Common/CMLine.h"

// One lane of a lane group: its NDS lane type (LaneConnectivityElementType:
// 0 normal, 1 entry, 2 exit, 3 exit and entry, 4 exit or entry, 5 train
// track, 6 public transport stop, 7 waiting area), the lane connectors at
// which it starts and ends (0 when the map gives not both), the NDS geometry
// index (-1 when absent) and its centre line in NDS coordinates (x, y NDS
// units, z the height as stored; empty unless the lane carries its own path
// geometry).
class NDSLaneLink
{
public:
    NDSLaneLink() = default;
    virtual ~NDSLaneLink() = default;

    unsigned int GetLaneType() const { return m_uiLaneType; }
    unsigned int GetSourceLaneConnectorId() const { return m_uiSourceConnectorId; }
    unsigned int GetDestLaneConnectorId() const { return m_uiDestConnectorId; }
    bool HasGeometryIndex() const { return m_iGeometryIndex != -1; }
    int GetGeometryIndex() const { return m_iGeometryIndex; }
    const CMLine& GetCenterLine() const { return m_lnCenter; }

    void SetLaneType(unsigned int uiType) { m_uiLaneType = uiType; }
    void SetLaneConnectorIds(unsigned int uiSource, unsigned int uiDest)
    {
        m_uiSourceConnectorId = uiSource;
        m_uiDestConnectorId = uiDest;
    }
    void SetGeometryIndex(int iIndex) { m_iGeometryIndex = iIndex; }
    CMLine& GetCenterLine() { return m_lnCenter; }

private:
    NDSLaneLink(const NDSLaneLink&) = delete;
    NDSLaneLink& operator=(const NDSLaneLink&) = delete;

    unsigned int m_uiLaneType = 0;
    unsigned int m_uiSourceConnectorId = 0;
    unsigned int m_uiDestConnectorId = 0;
    int m_iGeometryIndex = -1;
    CMLine m_lnCenter;
};
