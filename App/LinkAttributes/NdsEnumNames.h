#pragma once

#include <QString>

class MEGridBoundary;
class MELaneLink;
class NDSLandMarkMarking;
class NDSLandMarkSign;

// The upper-case names the debug panels show for enumerated map codes. Each
// table maps a code to its name; a code the table does not list (negative
// ones included) gives an empty text.

// Link type of a road link (7 has no name).
QString LinkTypeName(long long code);
// Travel direction of a road link (4, the model's value before attributes
// are applied, has none).
QString TravelDirectionName(long long code);
// Where a sign stands.
QString SignPositionName(long long code);
// Type of a road marking.
QString MarkingTypeName(long long code);
// Type of a lane link.
QString LaneLinkTypeName(long long code);
// Colour, material and type of a painted lane boundary element.
QString BoundaryColorName(long long code);
QString BoundaryMaterialName(long long code);
QString BoundaryTypeName(long long code);
// Warning-sign type of a sign: codes 0 .. 148 without 65, 80 and 121, and
// 255 (a sign without meaning).
QString SignTypeName(long long code);

// The same names read from the records; a null record gives an empty text.
QString GetSignTypeName(const NDSLandMarkSign* pSign);
QString GetLandmarkTypeName(const NDSLandMarkMarking* pMarking);
QString GetLaneLinkTypeName(const MELaneLink* pLaneLink);
QString GetLaneBoundaryColor(const MEGridBoundary* pElement);
QString GetLaneBoundaryMaterial(const MEGridBoundary* pElement);
QString GetLaneBoundaryType(const MEGridBoundary* pElement);
