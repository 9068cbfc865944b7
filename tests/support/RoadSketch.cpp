/*
 * Turns a text drawing into named nodes and the roads between them, in three passes over a grid
 * trimmed of its margins. The first pass collects the names and maps each of their cells to a node
 * index; the second follows roads out of each node through that map and marks the cells it
 * crosses; the third rejects road characters left unmarked. Bad input ends in
 * std::invalid_argument, with positions counted in the trimmed grid.
 */
#include "tests/support/RoadSketch.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>

namespace testsupport {

namespace {

bool IsNameChar(char c)
{
    // The cast matters where char is signed: std::isalnum is undefined for negative values other
    // than EOF.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

bool IsRoadChar(char c)
{
    return c == '-' || c == '|' || c == '/' || c == '\\';
}

std::string Where(int iRow, int iColumn)
{
    return "line " + std::to_string(iRow + 1) + " column " + std::to_string(iColumn + 1);
}

// The drawing's lines without the blank lines around them and without their
// common indentation.
std::vector<std::string> Lines(const std::string& strDrawing)
{
    std::vector<std::string> lines;
    std::string line;
    // The added newline flushes the last line, which may have none of its own.
    for (char c : strDrawing + "\n")
    {
        if (c == '\n')
        {
            while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
                line.pop_back();
            lines.push_back(line);
            line.clear();
        }
        else
        {
            line += c;
        }
    }
    while (!lines.empty() && lines.front().empty())
        lines.erase(lines.begin());
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    std::size_t indent = std::string::npos;
    for (const std::string& l : lines)
    {
        // Trailing spaces are already gone, so a line that isn't empty holds some other character
        // and the search can't return npos.
        if (!l.empty())
            indent = std::min(indent, l.find_first_not_of(' '));
    }
    for (std::string& l : lines)
        l = l.size() > indent ? l.substr(indent) : std::string();
    return lines;
}

class Grid
{
public:
    explicit Grid(std::vector<std::string> lines) : m_lines(std::move(lines)) {}

    // Cells outside the drawing read as spaces, and rows may differ in length. The walks along
    // names and roads rely on this to stop at an edge without bounds checks of their own.
    char At(int iColumn, int iRow) const
    {
        if (iRow < 0 || iRow >= static_cast<int>(m_lines.size()) || iColumn < 0 ||
            iColumn >= static_cast<int>(m_lines[iRow].size()))
            return ' ';
        return m_lines[iRow][iColumn];
    }
    int Rows() const { return static_cast<int>(m_lines.size()); }
    int Columns(int iRow) const { return static_cast<int>(m_lines[iRow].size()); }

private:
    std::vector<std::string> m_lines;
};

}  // namespace

RoadSketch ParseRoadSketch(const std::string& strDrawing)
{
    const Grid grid(Lines(strDrawing));
    RoadSketch sketch;
    // The node index of every character of every name, and where each name ends.
    std::map<std::pair<int, int>, std::size_t> cells;
    // Runs parallel to sketch.vecNodes: entry i is the column of the last character of node i.
    std::vector<int> lastColumns;
    std::set<std::string> names;
    for (int row = 0; row < grid.Rows(); ++row)
    {
        for (int col = 0; col < grid.Columns(row); ++col)
        {
            const char c = grid.At(col, row);
            if (c == '\t')
                throw std::invalid_argument("road sketch: tab at " + Where(row, col) + "; indent with spaces");
            if (c == ' ' || IsRoadChar(c))
                continue;
            if (!IsNameChar(c))
                throw std::invalid_argument(std::string("road sketch: '") + c + "' at " + Where(row, col) +
                                            " is no node name, road or space");
            RoadSketch::Node node;
            node.iColumn = col;
            node.iRow = row;
            while (IsNameChar(grid.At(col, row)))
            {
                node.strName += grid.At(col, row);
                // The node is appended only after its name is read, so the current size is the
                // index it will get.
                cells[{col, row}] = sketch.vecNodes.size();
                ++col;
            }
            // Steps back onto the last character, which is recorded below and which the loop's own
            // increment then passes.
            --col;
            if (!names.insert(node.strName).second)
                throw std::invalid_argument("road sketch: node \"" + node.strName + "\" is drawn twice (again at " +
                                            Where(row, node.iColumn) + ")");
            lastColumns.push_back(col);
            sketch.vecNodes.push_back(node);
        }
    }

    // Roads leave each node towards the east and the south; the node they
    // reach comes later in reading order.
    struct Direction
    {
        char cRoad;
        int dx;
        int dy;
        bool bFromLast;  // leaves the name at its last character
        const char* szName;
    };
    const Direction directions[] = {
        {'-', 1, 0, true, "east"},
        {'\\', 1, 1, true, "south-east"},
        {'|', 0, 1, false, "south"},
        {'/', -1, 1, false, "south-west"},
    };
    std::set<std::pair<int, int>> used;
    for (std::size_t i = 0; i < sketch.vecNodes.size(); ++i)
    {
        const RoadSketch::Node& node = sketch.vecNodes[i];
        for (const Direction& d : directions)
        {
            // For a name "AB" at column 4, '-' is looked for at column 6 of the same row and '|'
            // at column 4 of the next.
            int col = (d.bFromLast ? lastColumns[i] : node.iColumn) + d.dx;
            int row = node.iRow + d.dy;
            if (grid.At(col, row) != d.cRoad)
                continue;
            // A road ends at the first cell holding a different character, so one that runs into
            // another kind of road finds no node there and is refused. In "A----B" the walk covers
            // columns 1 to 4 and stops on B at column 5.
            while (grid.At(col, row) == d.cRoad)
            {
                used.insert({col, row});
                col += d.dx;
                row += d.dy;
            }
            const auto end = cells.find({col, row});
            if (end == cells.end() || end->second == i)
                throw std::invalid_argument("road sketch: the road going " + std::string(d.szName) + " from \"" +
                                            node.strName + "\" ends at " + Where(row, col) + " without a node");
            sketch.vecRoads.push_back(RoadSketch::Road{node.strName, sketch.vecNodes[end->second].strName});
        }
    }
    for (int row = 0; row < grid.Rows(); ++row)
    {
        for (int col = 0; col < grid.Columns(row); ++col)
        {
            // Catches what the walks never entered, such as a '-' run with no name at its left end
            // or a '|' below the second letter of a name.
            if (IsRoadChar(grid.At(col, row)) && used.count({col, row}) == 0)
                throw std::invalid_argument(std::string("road sketch: '") + grid.At(col, row) + "' at " +
                                            Where(row, col) + " joins no two nodes");
        }
    }
    return sketch;
}

}  // namespace testsupport
