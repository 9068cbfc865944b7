/*
 * Turns a road link, or one lane section, of the map model into groups and rows of a property
 * tree. WriteLinkGroups makes the five link groups and passes each to its Fill method, while
 * FillLaneSection goes down from the section to its lanes and from each lane to its boundaries and
 * end nodes. Groups come from AddGroup and rows from AddRow, so the one property manager makes
 * them all. Codes become words through the functions of NdsEnumNames. Nothing is remembered
 * between calls, so filling the same group twice adds its rows a second time.
 */
#include "App/LinkAttributes/LinkAttributeWriter.h"

#include <set>
#include <vector>

#include "App/LinkAttributes/NdsEnumNames.h"
#include "App/PropertyTree/QtVariantPropertyManager.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELaneBoundary.h"
#include "MapEngine/MELaneLink.h"
#include "MapEngine/MELaneNode.h"
#include "MapEngine/MELaneSection.h"
#include "MapEngine/MELink.h"
#include "NDSReader/NDSCurvature.h"
#include "NDSReader/NDSDownLinkRef.h"
#include "NDSReader/NDSLandMarkMarking.h"
#include "NDSReader/NDSLandMarkSign.h"
#include "NDSReader/NDSLaneWidth.h"
#include "NDSReader/NDSSlope.h"
#include "NDSReader/NDSUpLinkRef.h"

namespace {

// Decimals of the coordinate rows of signs and markings: degrees to 1e-7
// for x and y, the height to centimetres.
const int kDegreeDecimals = 7;
const int kHeightDecimals = 2;

// x comes first and the height is left out: 116.3 and 39.9 give "116.3000000,39.9000000". The
// seven digits are written in the format itself, so a change of kDegreeDecimals does not reach
// this text.
QString PointText(const CMPoint& point)
{
    return QString::asprintf("%.07f,%.07f", point.getX(), point.getY());
}

// Tile, link index, ordinal, lane group and lane index, for example "5-12-0-3-1". The first four
// parts stand in the same order as in the section row of FillLaneSection, so a lane can be matched
// to its section by eye.
QString LaneLinkKeyText(const ME_LANE_LINK_KEY& key)
{
    const ME_LANE_SECTION_KEY& section = key.m_stSectionKey;
    // Each %d reads an int, so a key field made wider than int would need another conversion here.
    return QString::asprintf("%d-%d-%d-%d-%d", section.m_stLinkKey.m_iTileId, section.m_stLinkKey.m_usIndex,
                             section.m_stLinkKey.m_usOrdinal, section.m_usLaneGroupId, key.m_ucIndex);
}

// The values joined by "-", nothing after the last.
QString JoinWidths(const std::vector<unsigned char>& widths)
{
    QString strText;
    for (std::size_t i = 0; i < widths.size(); ++i)
    {
        if (i > 0)
            strText += QLatin1Char('-');
        // An unsigned char is promoted to int here, so a width of 35 is written as the digits "35"
        // and not as the character with that code.
        strText += QString::number(widths[i]);
    }
    return strText;
}

// The lane flags one digit each, from the first lane up to the last flag
// set (the flags after it carry no lane); "0" when none is set.
QString FlagDigits(const NDSGuideAttrFts::ShoulderLaneMap::mapped_type& flags)
{
    // The count shrinks from the full size to just past the highest flag set: with flags 0 and 2
    // set it stops at 3 and the text is "101". Stopping at 1 keeps one digit when no flag is set
    // and keeps count - 1 from wrapping below zero.
    std::size_t count = flags.size();
    while (count > 1 && !flags.test(count - 1))
        --count;
    QString strText;
    // Flag 0 is written first, the reverse of std::bitset::to_string, which begins with the
    // highest bit.
    for (std::size_t i = 0; i < count; ++i)
        strText += flags.test(i) ? QLatin1Char('1') : QLatin1Char('0');
    return strText;
}

}  // namespace

// Only stores what it is given. AddGroup and AddRow use the manager without a null test, so it
// must be valid before the first group or row is made; the scene is tested where it is used.
LinkAttributeWriter::LinkAttributeWriter(QtVariantPropertyManager* pManager, Panel panel, DMMapScene* pScene)
    : m_pManager(pManager), m_ePanel(panel), m_pScene(pScene)
{
}

// With a null parent the group belongs to the manager but hangs nowhere in a tree, and the caller
// has to place it.
QtProperty* LinkAttributeWriter::AddGroup(QtProperty* pParent, const QString& strName)
{
    QtProperty* pGroup = m_pManager->addProperty(QtVariantPropertyManager::groupTypeId(), strName);
    if (pParent != nullptr)
        pParent->addSubProperty(pGroup);
    return pGroup;
}

// iType and value must fit together, which the typed helpers below ensure by pairing them. The row
// joins its parent last, so a tree already showing the parent first meets the row with its value
// and decimals in place.
QtVariantProperty* LinkAttributeWriter::AddRow(QtProperty* pParent, int iType, const QString& strLabel,
                                               const QVariant& value, int iDecimals)
{
    QtVariantProperty* pRow = m_pManager->addProperty(iType, strLabel);
    pRow->setValue(value);
    // Zero is a real request for no digits after the point; only a negative count leaves the
    // attribute alone.
    if (iDecimals >= 0)
        pRow->setAttribute(QStringLiteral("decimals"), iDecimals);
    if (pParent != nullptr)
        pParent->addSubProperty(pRow);
    return pRow;
}

// The label may be empty: the lists below use that for the rows after the first.
QtVariantProperty* LinkAttributeWriter::AddText(QtProperty* pParent, const QString& strLabel, const QString& strValue)
{
    return AddRow(pParent, QVariant::String, strLabel, strValue);
}

QtVariantProperty* LinkAttributeWriter::AddBool(QtProperty* pParent, const QString& strLabel, bool bValue)
{
    return AddRow(pParent, QVariant::Bool, strLabel, bValue);
}

QtVariantProperty* LinkAttributeWriter::AddInt(QtProperty* pParent, const QString& strLabel, int iValue)
{
    return AddRow(pParent, QVariant::Int, strLabel, iValue);
}

// Passes the value on unrounded. A caller that wants the number itself rounded does that first, as
// FillLaneSection does with the length.
QtVariantProperty* LinkAttributeWriter::AddDouble(QtProperty* pParent, const QString& strLabel, double dValue,
                                                  int iDecimals)
{
    return AddRow(pParent, QVariant::Double, strLabel, dValue, iDecimals);
}

void LinkAttributeWriter::WriteLinkGroups(QtProperty* pParent, const MELink* pLink)
{
    if (pParent == nullptr || pLink == nullptr)
        return;
    // Each group is attached before it is filled, so the five keep their places in the tree
    // whatever the link holds.
    FillAdas(AddGroup(pParent, QStringLiteral("ADAS")), pLink);
    FillLane(AddGroup(pParent, QStringLiteral("Lane")), pLink);
    FillSignboard(AddGroup(pParent, QStringLiteral("Signboard")), pLink);
    FillLandmark(AddGroup(pParent, QStringLiteral("Landmark")), pLink);
    FillMapping(AddGroup(pParent, QStringLiteral("Mapping")), pLink);
}

void LinkAttributeWriter::FillAdas(QtProperty* pGroup, const MELink* pLink)
{
    if (pGroup == nullptr || pLink == nullptr)
        return;
    const bool bAdas = pLink->HasAdasAttr();
    // This row is written for either answer; when it is false it is the only row of the group, and
    // curvature and slope are not asked for.
    AddBool(pGroup, QStringLiteral("Adas Atrribute"), bAdas);
    if (!bAdas)
        return;
    if (const NDSCurvature* pCurvature = pLink->GetCurvature())
    {
        // The label is used up by the first point: points (0, 12) and (4, 15) give "Curve" with
        // "0-12", then a blank label with "4-15". Without points there is no row, not even the
        // label.
        QString strLabel = QStringLiteral("Curve");
        for (const auto& entry : pCurvature->GetCurvaturePoints())
        {
            AddText(pGroup, strLabel, QString::asprintf("%d-%d", entry.first, entry.second));
            strLabel.clear();
        }
    }
    if (const NDSSlope* pSlope = pLink->GetSlope())
    {
        QString strLabel = QStringLiteral("Slope");
        for (const auto& entry : pSlope->GetSlopePoints())
        {
            // The cast supplies the int that %d reads, whatever number type the slope points hold.
            AddText(pGroup, strLabel, QString::asprintf("%d-%d", entry.first, static_cast<int>(entry.second)));
            strLabel.clear();
        }
    }
}

void LinkAttributeWriter::FillLane(QtProperty* pGroup, const MELink* pLink)
{
    if (pGroup == nullptr || pLink == nullptr)
        return;
    if (const NDSLaneWidth* pWidth = pLink->GetLaneWidth())
    {
        // The sub-group appears only when the link has width data. A side without widths still
        // gets its row, with a blank value.
        QtProperty* pWidthGroup = AddGroup(pGroup, QStringLiteral("Lane Width"));
        std::vector<unsigned char> widths;
        pWidth->GetExitLaneWidthLeft(widths);
        AddText(pWidthGroup, QStringLiteral("Left"), JoinWidths(widths));
        pWidth->GetExitLaneWidthRight(widths);
        AddText(pWidthGroup, QStringLiteral("Right"), JoinWidths(widths));
    }
    if (const std::vector<LINK_NUM_LANES_RANGE>* pRanges = pLink->GetLinkNumLanesRange())
    {
        QString strLabel = m_ePanel == Panel::RouteResult ? QStringLiteral("Range") : QStringLiteral("Lane Range");
        for (const LINK_NUM_LANES_RANGE& range : *pRanges)
        {
            // Start and end vertex, two spaces, then exit lanes left, exit lanes right and normal
            // lanes: "0-5  1-0-3" is vertices 0 to 5 with one left exit lane and three normal
            // lanes.
            AddText(pGroup, strLabel,
                    QString::asprintf("%d-%d  %d-%d-%d", range.m_usStartVertex, range.m_usEndVertex,
                                      range.m_ucExitLanesLeft, range.m_ucExitLanesRight, range.m_ucNormalLanes));
            strLabel.clear();
        }
    }
    if (const NDSGuideAttrFts::ShoulderLaneMap* pShoulders = pLink->GetShoulderLaneType())
    {
        const QString strLabel =
            m_ePanel == Panel::RouteResult ? QStringLiteral("Emergency") : QStringLiteral("Emergency lane");
        // Only the first entry of the map is shown. An empty map has no first entry to read, hence
        // the test, and gives a row with a blank value; a null map gives no row.
        AddText(pGroup, strLabel, pShoulders->empty() ? QString() : FlagDigits(pShoulders->begin()->second));
    }
}

namespace {

// One group per non-null landmark of the list, named by its number from 1,
// holding the rows a sign and a road marking share: "Key" to "Direction",
// then the rows extraRows writes (a sign's position on the road), then "X",
// "Y" (degrees) and "Z".
template <class Record, class TypeName, class ExtraRows>
void WriteLandmarks(LinkAttributeWriter& writer, QtProperty* pGroup, const DMAttributeVectorT<Record>* pList,
                    TypeName typeName, ExtraRows extraRows)
{
    if (pList == nullptr)
        return;
    // Counts only the records written, so a list of a sign, a null and a sign gives the groups "1"
    // and "2".
    int iNumber = 0;
    for (const Record* pRecord : *pList)
    {
        if (pRecord == nullptr)
            continue;
        QtProperty* pRecordGroup = writer.AddGroup(pGroup, QString::number(++iNumber));
        writer.AddText(pRecordGroup, QStringLiteral("Key"),
                       QString::asprintf("%d-%d", pRecord->GetKey().m_iTileId, pRecord->GetKey().m_usIndex));
        writer.AddText(pRecordGroup, QStringLiteral("Pos"), PointText(pRecord->GetPosition()));
        writer.AddText(pRecordGroup, QStringLiteral("Type"), typeName(pRecord));
        writer.AddInt(pRecordGroup, QStringLiteral("Link ID"), pRecord->GetLinkID());
        writer.AddInt(pRecordGroup, QStringLiteral("GeoLine ID"), pRecord->GetGeoLineID());
        // Any non-zero direction code shows as true.
        writer.AddBool(pRecordGroup, QStringLiteral("Direction"), pRecord->GetDirection() != 0);
        // The place of this call fixes where the extra rows stand, between "Direction" and "X".
        extraRows(pRecordGroup, *pRecord);
        // The position is shown a second time as separate numbers, now with the height that the
        // "Pos" text leaves out.
        const CMPoint& position = pRecord->GetPosition();
        writer.AddDouble(pRecordGroup, QStringLiteral("X"), position.getX(), kDegreeDecimals);
        writer.AddDouble(pRecordGroup, QStringLiteral("Y"), position.getY(), kDegreeDecimals);
        writer.AddDouble(pRecordGroup, QStringLiteral("Z"), position.getZ(), kHeightDecimals);
    }
}

}  // namespace

void LinkAttributeWriter::FillSignboard(QtProperty* pGroup, const MELink* pLink)
{
    if (pGroup == nullptr || pLink == nullptr)
        return;
    // The sign list supplies the record type, GetSignTypeName the text of "Type", and the lambda
    // the one row that markings lack. The lambda captures this to reach AddText and is used only
    // during the call.
    WriteLandmarks(*this, pGroup, pLink->GetLandmarkSigns(), GetSignTypeName,
                   [this](QtProperty* pSignGroup, const NDSLandMarkSign& sign) {
                       AddText(pSignGroup, QStringLiteral("Sign Position"), SignPositionName(sign.GetSignPosition()));
                   });
}

void LinkAttributeWriter::FillLandmark(QtProperty* pGroup, const MELink* pLink)
{
    if (pGroup == nullptr || pLink == nullptr)
        return;
    // Markings have no row of their own, so the empty lambda lets "X" follow "Direction" directly.
    WriteLandmarks(*this, pGroup, pLink->GetLandmarkMarkings(), GetLandmarkTypeName,
                   [](QtProperty*, const NDSLandMarkMarking&) {});
}

// At most one "Up" row, but one "Down" row for each down link, the label on the first only. A down
// reference with an empty list writes nothing.
void LinkAttributeWriter::FillMapping(QtProperty* pGroup, const MELink* pLink)
{
    if (pGroup == nullptr || pLink == nullptr)
        return;
    if (const NDSUpLinkRef* pUp = pLink->GetUpLinkReference())
        AddText(pGroup, QStringLiteral("Up"), QString::asprintf("%d-%d", pUp->GetUpLinkPacked(), pUp->GetUpLinkId()));
    if (const NDSDownLinkRef* pDown = pLink->GetDownLinkReference())
    {
        QString strLabel = QStringLiteral("Down");
        for (const DownLink& down : pDown->GetDownLinks())
        {
            AddText(pGroup, strLabel, QString::asprintf("%d-%d", down.m_iTileId, down.m_usLinkId));
            strLabel.clear();
        }
    }
}

void LinkAttributeWriter::FillLaneSection(QtProperty* pParent, const MELaneSection* pSection, int iNumber,
                                          const LaneFilter& filter)
{
    if (pParent == nullptr || pSection == nullptr)
        return;
    const ME_LANE_SECTION_KEY key = pSection->GetKey();
    // The brackets in the label are not Latin-1, so the literal is read as UTF-8 and this source
    // must stay saved in that encoding. With iNumber 2 the label is "Section【2】>>>>>".
    AddText(pParent, QString::fromUtf8("Section【%1】>>>>>").arg(iNumber),
            QString::asprintf("%d-%d-%d-%d", key.m_stLinkKey.m_iTileId, key.m_stLinkKey.m_usIndex,
                              key.m_stLinkKey.m_usOrdinal, key.m_usLaneGroupId));
    AddBool(pParent, QStringLiteral("IsDummy"), pSection->IsDummy());
    int iLane = 0;
    for (const MELaneLink* pLaneLink : pSection->GetLaneLinks())
    {
        if (pLaneLink == nullptr)
            continue;
        // Counted before the filter is asked, so a lane keeps its number when others are hidden: a
        // filter that accepts only the third lane gives a single group "Lane 3".
        ++iLane;
        // An empty std::function tests false and is skipped; calling it would throw.
        if (filter && !filter(pLaneLink->GetKey()))
            continue;
        QtProperty* pLaneGroup = AddGroup(pParent, QStringLiteral("Lane %1").arg(iLane));
        // This is the index from the lane's key, which need not equal the counted number in the
        // group's name.
        AddText(pLaneGroup, QStringLiteral("Lane Key"), QString::number(pLaneLink->GetKey().m_ucIndex));
        AddText(pLaneGroup, QStringLiteral("Type"), GetLaneLinkTypeName(pLaneLink));
        // Rounded to centimetres, then shown with two decimals.
        AddDouble(pLaneGroup, QStringLiteral("Length"), QString::asprintf("%.2f", pLaneLink->GetLength()).toDouble(),
                  2);
        // The group is made before the boundary is looked at, so a lane without one still shows an
        // empty group. The same holds for the three groups below.
        ShowLaneBoundary(AddGroup(pLaneGroup, QStringLiteral("Right Boundary")), pLaneLink->GetRightBoundaryGroup());
        ShowLaneBoundary(AddGroup(pLaneGroup, QStringLiteral("Left Boundary")), pLaneLink->GetLeftBoundaryGroup());
        ShowLaneNodeInfo(AddGroup(pLaneGroup, QStringLiteral("Start LaneNode")), pLaneLink->GetStartNode());
        ShowLaneNodeInfo(AddGroup(pLaneGroup, QStringLiteral("End LaneNode")), pLaneLink->GetEndNode());
    }
}

void LinkAttributeWriter::ShowLaneBoundary(QtProperty* pGroup, const MELaneBoundaryGroup* pBoundaryGroup)
{
    if (pGroup == nullptr || pBoundaryGroup == nullptr)
        return;
    AddText(pGroup, QStringLiteral("Key"), QString::number(pBoundaryGroup->GetKey().m_ucIndex));
    int iNumber = 0;
    for (const MELaneBoundary* pBoundary : pBoundaryGroup->GetLaneBoundaries())
    {
        if (pBoundary == nullptr)
            continue;
        QtProperty* pBoundaryProperty = AddGroup(pGroup, QStringLiteral("B%1").arg(++iNumber));
        AddText(pBoundaryProperty, QStringLiteral("Key"), QString::number(pBoundary->GetKey().m_ucIndex));
        const std::vector<MEGridBoundary*>& elements = pBoundary->GetGridBoundaries();
        // A boundary without a usable first element keeps its number and its "Key" row, and the
        // loop goes on with the next one.
        if (elements.empty() || elements.front() == nullptr)
            continue;
        // The first painted element stands for the line; the lane-change
        // flags take every element into account.
        const MEGridBoundary* pFirst = elements.front();
        AddInt(pBoundaryProperty, QStringLiteral("IndexS"), pFirst->GetShapeStartIndex());
        AddInt(pBoundaryProperty, QStringLiteral("IndexE"), pFirst->GetShapeEndIndex());
        AddText(pBoundaryProperty, QStringLiteral("Type"), GetLaneBoundaryType(pFirst));
        AddText(pBoundaryProperty, QStringLiteral("Material"), GetLaneBoundaryMaterial(pFirst));
        AddText(pBoundaryProperty, QStringLiteral("Color"), GetLaneBoundaryColor(pFirst));
        AddBool(pBoundaryProperty, QStringLiteral("R-ChangeLane"), pBoundary->IsOpenToCurbSide());
        AddBool(pBoundaryProperty, QStringLiteral("L-ChangeLane"), pBoundary->IsOpenToMiddleSide());
    }
}

void LinkAttributeWriter::ShowLaneNodeInfo(QtProperty* pGroup, const MELaneNode* pNode)
{
    if (pGroup == nullptr || pNode == nullptr)
        return;
    AddText(pGroup, QStringLiteral("Key"), QString::number(static_cast<int>(pNode->GetKey())));
    AddText(pGroup, QStringLiteral("Position"), PointText(pNode->GetPosition()));
    // Key and position need no scene, so they are already written when the method stops here.
    if (m_pScene == nullptr)
        return;
    // The call fills three sets, of which only the incoming and outgoing lanes are shown. Being
    // sets of pointers, they hold no lane twice and are ordered by address, so the order of the
    // rows carries no meaning and can differ between runs.
    std::set<MELaneLink*> inLinks;
    std::set<MELaneLink*> outLinks;
    std::set<MELaneLink*> allLinks;
    m_pScene->GetLinksConnectedOneNode(pNode, inLinks, outLinks, allLinks);
    QString strLabel = QStringLiteral("IN Lane Link");
    for (const MELaneLink* pLaneLink : inLinks)
    {
        if (pLaneLink == nullptr)
            continue;
        AddText(pGroup, strLabel, LaneLinkKeyText(pLaneLink->GetKey()));
        strLabel.clear();
    }
    // Must be set anew: after any incoming lane the label is blank.
    strLabel = QStringLiteral("OUT Lane Link");
    for (const MELaneLink* pLaneLink : outLinks)
    {
        if (pLaneLink == nullptr)
            continue;
        AddText(pGroup, strLabel, LaneLinkKeyText(pLaneLink->GetKey()));
        strLabel.clear();
    }
}
