#pragma once

#include <cstdint>
#include <optional>
#include <tuple>
#include <variant>
#include <vector>

#include "NDSReader/kit/nds/Coordinates.h"
#include "NDSReader/kit/nds/RoadAttributes.h"

namespace nds {
namespace bmd {
namespace main {

// The attributes of a map line, as the NDS choice on attrSource: an index
// into the tile's line attribute list (INDEXED, variant index 0) or
// explicit attributes (EXPLICIT, index 1).
struct LineAttrInfo
{
    std::variant<std::uint16_t, nds::common::ExplicitAttributes> info;

    nds::common::AttrSource attrSource() const { return static_cast<nds::common::AttrSource>(info.index()); }
    // The index, or null for explicit attributes.
    const std::uint16_t* bmdAttributeListIndex() const { return std::get_if<0>(&info); }

    static LineAttrInfo Indexed(std::uint16_t bmdAttributeListIndex)
    {
        LineAttrInfo a;
        a.info.emplace<0>(bmdAttributeListIndex);
        return a;
    }
    static LineAttrInfo Explicit()
    {
        LineAttrInfo a;
        a.info.emplace<1>();
        return a;
    }

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("info", info);
    }
    bool operator==(const LineAttrInfo& o) const { return info == o.info; }
};

// One map line: its attributes and its points.
struct LineFeature
{
    LineAttrInfo attrInfo;
    nds::common::CoordXYDiffWithStart coord;

    nds::common::AttrSource attrSource() const { return attrInfo.attrSource(); }

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("attrInfo", attrInfo);
        v("coord", coord);
    }
    bool operator==(const LineFeature& o) const { return std::tie(attrInfo, coord) == std::tie(o.attrInfo, o.coord); }
};

// The map lines of one line-feature class; a map line id is a position
// here. numLines is the count the map gives; a reader bounds it by the list.
struct LineFeatureClassList
{
    std::uint16_t numLines = 0;
    std::vector<LineFeature> lines;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("numLines", numLines);
        v("lines", lines);
    }
    bool operator==(const LineFeatureClassList& o) const
    {
        return std::tie(numLines, lines) == std::tie(o.numLines, o.lines);
    }
};

// The lines of a BMD tile: the shared line attribute sets and the map lines
// by class. The counts are those the map gives; a reader bounds them by the
// lists.
struct LineFeatureData
{
    std::uint16_t numLineAttributes = 0;
    std::vector<nds::common::SharedRoadAttributes> attributes;
    std::uint8_t numLineFeatureClassLists = 0;
    std::vector<LineFeatureClassList> lineFeatureClassLists;

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("numLineAttributes", numLineAttributes);
        v("attributes", attributes);
        v("numLineFeatureClassLists", numLineFeatureClassLists);
        v("lineFeatureClassLists", lineFeatureClassLists);
    }
    bool operator==(const LineFeatureData& o) const
    {
        return std::tie(numLineAttributes, attributes, numLineFeatureClassLists, lineFeatureClassLists) ==
               std::tie(o.numLineAttributes, o.attributes, o.numLineFeatureClassLists, o.lineFeatureClassLists);
    }
};

// The basic-map-display lines of one tile (bmdTileTable.ndsData).
// Its fields are listed once in visit() (BlobCodec.h, FORMAT.md).
struct BmdTile
{
    std::optional<LineFeatureData> lines;

    bool hasLines() const { return lines.has_value(); }

    template <class Visitor>
    void visit(Visitor& v)
    {
        v("lines", lines);
    }
    bool operator==(const BmdTile& o) const { return lines == o.lines; }
};

}  // namespace main
}  // namespace bmd
}  // namespace nds
