#pragma once

#include <QMenu>
#include <QModelIndex>
#include <QTableView>
#include <QVector>

#include "MapView/QCoordItem.h"

class QAction;
class QComboxDelegate;
class QCoordModel;
class QLineEditDelegate;

// The position panel's list of marked points: colour icon, coordinate and
// shown flag per row, ten rows at least. Every change of the items goes to
// the hub as PostCoordListUpdate(this); a right click on an item row offers
// "设置中心" (centre the map on the point, PostCenterPointUpdate in map
// units) and "删除" (delete the row). GUI thread only.
class QCoordTable : public QTableView, public QCoordListSource
{
    Q_OBJECT

public:
    explicit QCoordTable(QWidget* parent = nullptr);

    void AppendData(const QCoordItem& item);
    void AppendData(int iColour, double fLon, double fLat, bool bShown);
    // 0, or -1 when the row is not an item row.
    int RemoveData(int row);
    void ClearData();
    const QVector<QCoordItem>& GetItemData() const override;

    QCoordModel* CoordModel() const { return m_pModel; }
    QMenu* ContextMenu() { return &m_menu; }

signals:
    void PostAxesChanged(int iAxes);
    void PostItemDataChanged(void* p);
    // Map units.
    void PostCenterPointUpdate(double fLon, double fLat);

public slots:
    void HandleAxesChanged(int iAxes);
    void HandleItemChanged(QModelIndex topLeft, QModelIndex bottomRight, QVector<int> roles);
    void HandleRouteMenu(QAction* pAction);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // A minimum width that leaves the coordinate column room for any
    // coordinate.
    void KeepCoordinateColumnWide();
    QCoordModel* m_pModel = nullptr;
    QMenu m_menu;
};
