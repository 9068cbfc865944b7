#pragma once

#include <functional>

#include <QString>
#include <QVariant>

#include "MapModel/MEMapKey.h"

class DMMapScene;
class MELaneBoundaryGroup;
class MELaneNode;
class MELaneSection;
class MELink;
class QtProperty;
class QtVariantProperty;
class QtVariantPropertyManager;

// Writes what both property-tree panels (the link attribute panel and the
// route result panel) show the same way for a road link of the map model:
// the five link attribute groups "ADAS", "Lane", "Signboard", "Landmark" and
// "Mapping", and the lane level (a lane section with its lanes, their
// boundaries and lane nodes). Groups and rows are made by the panel's
// property manager and placed under the group given; in a list of like rows
// only the first carries the label. Reads the model through its getters and
// never changes it. GUI thread only.
class LinkAttributeWriter
{
public:
    // The two panels label two rows of the "Lane" group differently.
    enum class Panel
    {
        LinkAttributes,  // "Lane Range", "Emergency lane"
        RouteResult,     // "Range", "Emergency"
    };
    // Accepts the lane links to show; an empty filter shows every lane.
    typedef std::function<bool(const ME_LANE_LINK_KEY&)> LaneFilter;

    // The manager must outlive the writer; the scene (for the lane links
    // at a lane node) may be null, and then no such rows are written.
    LinkAttributeWriter(QtVariantPropertyManager* pManager, Panel panel, DMMapScene* pScene = nullptr);

    void SetScene(DMMapScene* pScene) { m_pScene = pScene; }
    DMMapScene* GetScene() const { return m_pScene; }

    // The five groups as sub-groups of pParent, in the order ADAS, Lane,
    // Signboard, Landmark, Mapping, each created even when it stays empty.
    // Nothing for a null parent or link.
    void WriteLinkGroups(QtProperty* pParent, const MELink* pLink);
    // The rows of one group, written into the group given (which a panel
    // may have placed at the top of its tree first). Nothing for null.
    void FillAdas(QtProperty* pGroup, const MELink* pLink);
    void FillLane(QtProperty* pGroup, const MELink* pLink);
    void FillSignboard(QtProperty* pGroup, const MELink* pLink);
    void FillLandmark(QtProperty* pGroup, const MELink* pLink);
    void FillMapping(QtProperty* pGroup, const MELink* pLink);

    // One lane section written into pParent: its section row "Section【n】>>>>>"
    // (n = iNumber), "IsDummy", and a group "Lane k" for each lane the
    // filter accepts (k counts every non-null lane of the section, shown or
    // not). Nothing for a null parent or section.
    void FillLaneSection(QtProperty* pParent, const MELaneSection* pSection, int iNumber,
                         const LaneFilter& filter = LaneFilter());
    // The rows of one boundary group; nothing for null.
    void ShowLaneBoundary(QtProperty* pGroup, const MELaneBoundaryGroup* pBoundaryGroup);
    // The rows of one lane node, with the lane links ending and starting at
    // it when the scene answers for it; nothing for null.
    void ShowLaneNodeInfo(QtProperty* pGroup, const MELaneNode* pNode);

    // A group or row made by the manager, added under pParent when it is not
    // null (the row after its value is set).
    QtProperty* AddGroup(QtProperty* pParent, const QString& strName);
    QtVariantProperty* AddText(QtProperty* pParent, const QString& strLabel, const QString& strValue);
    QtVariantProperty* AddBool(QtProperty* pParent, const QString& strLabel, bool bValue);
    QtVariantProperty* AddInt(QtProperty* pParent, const QString& strLabel, int iValue);
    // A floating-point row shown with iDecimals digits after the point.
    QtVariantProperty* AddDouble(QtProperty* pParent, const QString& strLabel, double dValue, int iDecimals);

private:
    // A row of the kind with its value (and its decimals when not
    // negative), added under pParent when it is not null.
    QtVariantProperty* AddRow(QtProperty* pParent, int iType, const QString& strLabel, const QVariant& value,
                              int iDecimals = -1);

    QtVariantPropertyManager* m_pManager;
    Panel m_ePanel;
    DMMapScene* m_pScene;
};
