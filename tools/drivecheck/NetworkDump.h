// The drive check's picture of the demo map: its road links and lanes as the
// map model reads them, written for the checker's own route and lane search.
#pragma once

#include <string>
#include <vector>

#include "MapModel/MEMapKey.h"
#include "tools/drivecheck/DrivePath.h"

class DMMapScene;

namespace drivecheck {

// A scene of the horizon's contents (links, geo lines, ADAS attributes,
// lanes, landmarks) over every level-13 tile of the demo town, its
// motorway and its west quarter; freed by the destructor.
class DemoScene
{
public:
    DemoScene();
    ~DemoScene();
    DemoScene(const DemoScene&) = delete;
    DemoScene& operator=(const DemoScene&) = delete;

    DMMapScene* Get() const { return m_pScene; }

    // The whole link's line in degrees along its digitised direction: the
    // shapes of its pieces 0 .. its diff id, as the horizon joins them.
    // Empty when the link is not in the scene.
    std::vector<GeoPoint> LinkLine(const GeoLineKey& key) const;

private:
    DMMapScene* m_pScene = nullptr;
};

// The name of the demo junction at the point ("T11", "E2", ...), or "" when
// none lies within 3 m.
std::string DemoNodeName(const GeoPoint& point);

// Writes the network as one JSON object to the file: every road link of the
// scene (key, name, travel direction, length, line, lane sections with their
// lanes: keys, lengths, lane connectors at both ends, allowed changes,
// centre lines) and every pole (with its type) and traffic light of the tiles
// with the road link it refers to and the lanes the map model hangs it on.
// False when the file cannot be written.
bool WriteNetwork(const DemoScene& scene, const std::string& strFile);

}  // namespace drivecheck
