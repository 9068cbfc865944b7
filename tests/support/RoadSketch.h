#pragma once

#include <string>
#include <vector>

namespace testsupport {

// A road map drawn as text, one character a cell:
//
//     A----B----C
//          |   /
//          D  E
//
// A node is a run of letters, digits and '_' (its name) and lies at the cell
// of the name's first character. Roads are straight runs of '-' (east-west),
// '|' (north-south), '\' (north-west to south-east) and '/' (north-east to
// south-west) from one node to another; '-' and '\' leave a name at its
// last character, '|' and '/' at its first, and a road may reach a name at
// any of its characters. Every road is named after its
// nodes in reading order: the node nearer the top, on one row the left one,
// comes first ("AB", "BD", "CE" above). Spaces are empty cells; the common
// indentation and the blank lines around the drawing are dropped.
struct RoadSketch
{
    struct Node
    {
        std::string strName;
        int iColumn = 0;  // cells east of the drawing's left edge
        int iRow = 0;     // cells south of its first line
    };
    struct Road
    {
        std::string strFrom;
        std::string strTo;
    };

    std::vector<Node> vecNodes;  // in reading order
    std::vector<Road> vecRoads;  // in the reading order of their first node
};

// Reads a drawing. Throws std::invalid_argument naming the line and column
// (1-based, after the indentation is dropped) for a character that is no
// name, road or space, a tab, a name given twice, a road that ends in an
// empty cell or at its own node, and a road character that joins no two
// nodes.
RoadSketch ParseRoadSketch(const std::string& strDrawing);

}  // namespace testsupport
