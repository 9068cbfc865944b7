#pragma once

#include <ogr_geometry.h>

#include "Common/CMPoint.h"

// A polyline: the shape of a link, geo line, lane boundary or landmark outline,
// over GDAL's OGR line string. A line holds degrees or NDS units as a whole,
// decided from its first vertex. Segment i runs from vertex i to vertex i + 1.
class CMLine : public OGRLineString
{
public:
    CMLine() = default;
    CMLine(const CMLine& other);
    // Copies the vertices; the source keeps its own.
    CMLine(CMLine&& other);
    CMLine& operator=(const CMLine& other);
    ~CMLine() override;

    // CM_SRS_NONE (0) without vertices, else the type of the first vertex.
    int GetSRSType() const;
    bool IsNdsSrs() const { return GetSRSType() == CM_SRS_NDS; }
    bool IsWgsSrs() const { return GetSRSType() == CM_SRS_WGS; }

    // Divides every vertex's x and y by the NDS factor unless the first vertex
    // already reads as degrees; z kept. 0.
    int NDS2WGS();

    // Projects p on the nearest segment (the first one wins a tie; the ends
    // clamp), writes the projected point, with z interpolated, to q and
    // returns the metres along the line from vertex 0 to q. The metres are
    // meaningful only for a line in degrees: each step outside the valid box
    // counts -1. A line of fewer than two vertices, or a NaN point, leaves q
    // untouched and returns 0.
    double Project(const CMPoint& p, CMPoint& q) const;
    // The same projection; returns the index of the chosen segment (0 when q
    // is left untouched).
    int ProjectEx(const CMPoint& p, CMPoint& q) const;

    // Metres from p to its projection on the line; to the vertex for a line
    // of one vertex; -1 for a line without vertices.
    double Distance(const CMPoint& p) const;

    // Metres from vertex 0 to vertex n, summed in single precision; 0 when n
    // is 0 or not below the vertex count.
    float GetOffset(unsigned short n) const;
    // Metres along the whole line; 0 for fewer than two vertices.
    double GetLength() const;

private:
    friend void CalcAltitude(const CMLine& line, const CMPoint& p, CMPoint& q);

    // Index of the chosen segment and the projected point; false when no
    // segment was chosen.
    bool ProjectImpl(const CMPoint& p, CMPoint& q, int& index) const;
    double VertexZ(int i) const { return padfZ != nullptr ? padfZ[i] : 0.0; }
};

// q = the projection of p on the line (ProjectEx) with z interpolated along
// the chosen segment by distance; q untouched for a line of fewer than two
// vertices or a NaN point. A zero-length segment gives its first vertex's height.
void CalcAltitude(const CMLine& line, const CMPoint& p, CMPoint& q);
