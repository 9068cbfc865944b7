#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <QColor>
#include <QString>
#include <QWidget>

#include "Common/CMRect.h"
#include "Common/CMSize.h"
#include "Common/log/CMLogThrottle.h"

class DMMapScene;
class LinkAttributeWriter;
class MELaneSection;
class MELink;
class MENode;
class QVBoxLayout;
class QtBrowserItem;
class QtProperty;
class QtTreePropertyBrowser;
class QtVariantPropertyManager;
struct _MM_MAP_MATCHING_RESULT;

// The link attribute panel: every attribute of the road link under a point
// picked on the 2D map, as a read-only property tree. Driven by two hub
// signals: PostShowLinkAtrribute (a pick, map units of 1/3,686,400 degree)
// rebuilds the tree; PostLoadDataBox (the map view's loaded area, degrees)
// places the panel's own map scene. A pick is matched with the one-shot test
// matcher and the link is looked up in that scene, which is of the horizon
// client so that the links carry their ADAS and guidance attributes,
// landmarks and lanes; a route-calculation scene moved with it over the same
// tiles gives them their turn rules.
//
// Top-level groups the user closes stay closed, by name, from one pick to
// the next. Closing "Start Node" or "End Node" is a toggle instead: the group
// opens again at once and the node is highlighted on the map (or the
// highlight removed), sent over the hub as a node key handle (PackNodeKey;
// 0 for none). Uses the hub instance, map matching and the data manager,
// which must be started before a pick arrives; Release must run before the
// data manager stops. GUI thread only.
class QLinkInfoDebugWidget : public QWidget
{
    Q_OBJECT

public:
    // Background of a highlighted node group, and of one whose highlight
    // was removed.
    static const QColor HIGHLIGHT_COLOR;
    static const QColor PLAIN_COLOR;

    explicit QLinkInfoDebugWidget(QWidget* parent = nullptr);
    ~QLinkInfoDebugWidget() override;

    // Frees the panel's map scenes; nothing when there are none.
    void Release();

    QtTreePropertyBrowser* GetPropertyBrowser() const { return m_pPropertyBrowser; }
    // The panel's scene: null before the first loaded area or pick.
    DMMapScene* GetMapScene() const { return m_pMapScene; }
    // NDS level of the scene's next move.
    unsigned char GetLevel() const { return m_ucLevel; }
    // 0 no node highlighted, 1 the start node, 2 the end node.
    int GetNodeSelect() const { return m_iNodeSelect; }
    // Node key handles (PackNodeKey) of the shown link's nodes, 0 for none.
    std::int64_t GetStartNodeHandle() const { return m_iStartNode; }
    std::int64_t GetEndNodeHandle() const { return m_iEndNode; }

signals:
    // The link to focus on the map (tile id, link index, ordinal as the bit
    // patterns of the 16-bit parts); iType 0.
    void PostShowLinkDetailed(int iTileID, short iLinkID, short iNum, short iType);
    // The node to highlight: iType 1 start node, 2 end node; iPointer its
    // key handle, 0 removes that highlight.
    void PostShowLinkNodePointer(int64_t iPointer, short iType);

public slots:
    // A new loaded area (degrees): the scene is placed there at level 13.
    // The tree does not change.
    void HandleLoadDataRect(double xmin, double xmax, double ymin, double ymax);
    // A pick in map units at the view's level. Outside the coordinate box
    // the tree is emptied and nothing is sent.
    void HandleShowLinkAtrribute(double fLon, double fLat, short iMapLevel);
    // Collapse memory and the node toggles.
    void HandleCollapsed(QtBrowserItem* item);
    void HandleExpanded(QtBrowserItem* item);

private:
    // Skipped areas come one after another while a view is dragged: at
    // most one line a second.
    CMLogThrottle m_skippedAreas;

    void InitControl();
    void InitEvent();
    // Places the scene over m_rectLoad (level 13), creating it when needed.
    void LoadMapSence();
    // Creates the scenes when there are none: at level 13 over the loaded
    // area, or over one level-13 tile before any area came. False when the
    // data manager gives none.
    bool EnsureMapScene();
    // The level, viewport (degrees) and move of both scenes.
    void SetSceneLevel(unsigned char ucLevel);
    void SetSceneViewport(const CMSize& viewport);
    void MoveScenes(const CMPoint& point);
    // Rebuilds the tree for the match.
    void LoadLinkInfo(_MM_MAP_MATCHING_RESULT& result);
    // Empties the tree and forgets its items.
    void ClearTree();
    // A top-level group added to the browser at once; its item becomes
    // m_pGroupItem and is kept in m_vecGroupItems.
    QtProperty* AddTopGroup(const QString& strName);
    void FillBaseInfo(const _MM_MAP_MATCHING_RESULT& result);
    void FillDetailed(const MELink* pLink);
    void FillRule(const MELink* pLink);
    void FillShapePoints(const MELink* pLink);
    // The node's rows into its group; the handle of a node is kept in
    // iHandle. Nothing for a null node.
    void ShowNodeInfo(const MENode* pNode, QtProperty* pGroup, std::int64_t& iHandle);
    void FillLaneSections(QtProperty* pGroup, const std::vector<MELaneSection*>& sections);
    // Collapses every top-level group whose name the user closed.
    void CheckCollapsed();
    // Sends the highlight of the current state again.
    void SendNodeHighlight();
    // The toggle of a "Start Node" (iState 1) or "End Node" (iState 2) group.
    void ToggleNode(QtBrowserItem* item, int iState);

    QVBoxLayout* m_pLayout = nullptr;
    QtTreePropertyBrowser* m_pPropertyBrowser = nullptr;
    QtVariantPropertyManager* m_pVariantManager = nullptr;
    QtProperty* m_pGroupProperty = nullptr;
    QtBrowserItem* m_pGroupItem = nullptr;
    QtBrowserItem* m_pSelectedItem = nullptr;
    std::vector<QtBrowserItem*> m_vecGroupItems;
    std::map<QString, int> m_mapCollapsed;
    bool m_bLoading = false;
    DMMapScene* m_pMapScene = nullptr;
    // Loads the turn rules into the tiles of m_pMapScene: the horizon
    // client's scenes leave them out. Only ever moved with it.
    DMMapScene* m_pRuleScene = nullptr;
    unsigned char m_ucLevel = 13;
    CMRect m_rectLoad;
    int m_iNodeSelect = 0;
    std::int64_t m_iStartNode = 0;
    std::int64_t m_iEndNode = 0;
    // Writes the rows and groups through m_pVariantManager, with the scene
    // for the lane nodes' lane links.
    std::unique_ptr<LinkAttributeWriter> m_pWriter;
};
