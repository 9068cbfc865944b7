#pragma once

#include <memory>

#include <QString>
#include <QWidget>

#include "Common/CMRect.h"
#include "MapModel/MEMapKey.h"

class CMPoint;
class DMMapScene;
class LinkAttributeWriter;
class MELaneSection;
class QVBoxLayout;
class QtBrowserItem;
class QtProperty;
class QtTreePropertyBrowser;
class QtVariantProperty;
class QtVariantPropertyManager;
class RCResult;
struct RCResultLink;

// The route result panel of the navigation page: the route that the map
// display holds, as a read-only property tree. One group "Section  n" per
// leg, holding "Base Info" (criterion, places, start heading, length) and
// one group "Link  k" per route link (numbered through the whole route),
// with the route link's own rows and, when the panel's own map scene holds
// the map link behind it, its attribute groups and the lanes of its
// positive-direction lane sections that the route uses.
//
// Listens on the hub for the route debug layer (PostShowRouteDetailed), a
// handled route request (PostRoutePlanStatusShow) and the route area
// (PostLaneSimulationRect); collapsing a route link group highlights it and
// asks the map view to focus the link (PostShowLinkInfo). The panel's scene
// (display application, level 13) is made on first use and freed by
// Release, which must run before the engine stops. GUI thread only.
class QRouteDebugWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QRouteDebugWidget(QWidget* parent = nullptr);
    // Release.
    ~QRouteDebugWidget() override;

    // Frees the panel's map scene; a second call does nothing.
    void Release();

    // "RECOMMENDATION", "HIGHWAY", "NORMAL", "TIME" or "DISTANCE" for the
    // criteria 0 to 4; an empty string for any other value.
    static QString GetRCCondName(unsigned int uiCond);
    // "NONE", "START_LINK", "END_LINK", "START_END_LINK", "BYPASS_LINK" for
    // the roles 0 to 4, "INNER_LINK" for 8; an empty string otherwise.
    static QString GetPlaceRoleName(int iRole);
    // True when the lane is one of the lanes of any lane group of the route
    // link (same section key and lane index); false for a null link and for
    // a link without lane groups.
    static bool CheckLane(const RCResultLink* pLink, const ME_LANE_LINK_KEY& key);
    // The smallest box (degrees) holding both points.
    static void GetRCResultBox(const CMPoint& start, const CMPoint& end, CMRect& box);

    QtTreePropertyBrowser* GetPropertyBrowser() const { return m_pPropertyBrowser; }
    // The panel's own scene; null before its first use and after Release.
    DMMapScene* GetMapScene() const { return m_pMapScene; }
    // The load rectangle in degrees (empty at start).
    const CMRect& GetLoadRect() const { return m_rectLoad; }
    // The highlighted route link group, or null.
    QtBrowserItem* GetSelectedItem() const { return m_pSelectedItem; }
    bool IsShowRoute() const { return m_bShowRoute; }

signals:
    // Focus the route link on the map: its key "tile-index-ordinal" and its
    // diff id, both in decimal.
    void PostShowLinkInfo(QString sLinkKey, QString sLinkDiffID);

public slots:
    // The route area in degrees: the scene is made when there is none yet
    // and moved over the area.
    void HandleLoadDataRect(double xmin, double xmax, double ymin, double ymax);
    // The route debug layer: on builds the tree of the current route, off
    // clears it.
    void HandleShowRouteDetailed(bool bShow);
    // A handled route request: rebuilds the tree when iRet is 1 and the
    // layer is on; anything else is ignored.
    void HandleRoutePlanStatusShow(int iRet);
    // Expands the item again; a route link group is highlighted and its
    // link sent with PostShowLinkInfo.
    void HandleCollapsed(QtBrowserItem* item);
    // Does nothing.
    void HandleExpanded(QtBrowserItem* item);

private:
    void InitControl();
    void InitEvent();
    // Makes the scene when there is none and moves it over m_rectLoad;
    // nothing while the rectangle is empty.
    void LoadMapSence();
    // Clears the tree and builds it from a copy of the map display's route.
    void LoadRouteInfo();
    void ClearTree();
    void WriteRCResultBase(const RCResult* pResult, QtProperty* pGroup);
    // The route link's rows, then, for a map link in the scene, its
    // attribute groups and its positive-direction lane sections.
    void WriteRCResultLink(const RCResultLink* link, QtProperty* group);
    // One lane section with only the lanes that the route link uses.
    void FillLaneSection(const RCResultLink* link, QtProperty* parent, const MELaneSection* section, int number);
    // Highlights a route link group and sends its key and diff id.
    void GetLink(QtBrowserItem* item);

    QVBoxLayout* m_pLayout = nullptr;
    QtTreePropertyBrowser* m_pPropertyBrowser = nullptr;
    QtVariantPropertyManager* m_pVariantManager = nullptr;
    std::unique_ptr<LinkAttributeWriter> m_pWriter;
    QtProperty* m_pSectionProperty = nullptr;
    QtProperty* m_pLevel1Property = nullptr;
    QtBrowserItem* m_pSelectedItem = nullptr;
    DMMapScene* m_pMapScene = nullptr;
    unsigned char m_ucLevel = 13;
    CMRect m_rectLoad;
    bool m_bShowRoute = false;
};
