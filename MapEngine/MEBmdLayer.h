#pragma once

#include "MapEngine/MEMapLayer.h"
#include "MapModel/MEMapContent.h"

class MELink;
class NDSMapline;
class NDSMaplineAttr;

// The layer of a map tile that brings the basic-map-display map lines into
// the road model: route links without a shape of their own (none from a geo
// line) get the drawn shape of the map line they refer to (and, while they
// carry no fixed road attribute set, its display attributes), and every
// map line no route link uses becomes a virtual link keyed (tile, 0xFFFF,
// map line id), kept by the geo-line layer. Shapes are made in NDS units;
// the tile's conversion step brings them into degrees afterwards, whether
// the tile's other shapes are converted in the same pass or were converted
// by an earlier one. No state of its own.
class MEBmdLayer : public MEMapLayer
{
public:
    explicit MEBmdLayer(METile* pTile) : MEMapLayer(pTile) {}

    // Joins map lines to route links and makes the map-line links. Records
    // that name no link, no map line of this tile or no attribute set are
    // passed over. 0 (also without a tile or NDS tile).
    int Transform(MAP_APPLICATION app);

    // Appends the line's points to the link's shape: from the tile centre
    // (NDS units) each step added to the point before.
    static void AppendShape(MELink& link, const NDSMapline& line, double dCentreX, double dCentreY);
    // Gives the link the display attributes of the set: road class, link
    // type, travel direction, toll and the ferry, tunnel, bridge,
    // controlled-access and service-area flags; functional road class 0 and
    // the urban, complex-intersection, plural-junction and motorway flags
    // cleared.
    static void CopyAttributes(MELink& link, const NDSMaplineAttr& attr);
};
