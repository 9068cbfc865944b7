#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

#include "MapView/QCoordItem.h"

// The rows of the coordinate table: the items in the order they were added,
// then empty placeholder rows up to the minimum row count. Columns: colour
// icon, coordinate, shown flag. The coordinate column is shown in system 0
// (degrees, six decimals) or 1 (map units, whole numbers); values are kept in
// map units. Role Qt::UserRole gives, for an item row, the colour index, the
// address of the row's QCoord and 0 shown / 1 hidden; -1 for a placeholder.
// Every change of the items is announced with that role, a change of system
// with the display role only. GUI thread only.
class QCoordModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit QCoordModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Edits an item row (coordinate text with the display role, colour or
    // shown flag with Qt::UserRole) and announces the cell; always false.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // max(item count, minimum row count).
    int rowCount() const;
    int rowDataCount() const { return m_vecItems.size(); }
    void setMinRowCount(int iCount);
    int axesIndex() const { return m_iAxes; }
    void setAxesIndex(int iAxes);

    void AppendData(const QCoordItem& item);
    void AppendData(int iColour, double fLon, double fLat, bool bShown);
    // 0, or -1 (nothing changed) when the row is not an item row.
    int RemoveData(int row);
    void ClearData();
    // The item of an item row, else null.
    const QCoordItem* GetItemByRow(int row) const;
    const QVector<QCoordItem>& GetItemData() const { return m_vecItems; }

    // The coordinate (map units) as text of the current system.
    QString Coord1024ToQString(const QCoord& coord) const;
    QString Coord1024ToQString(double fLon, double fLat) const;
    // The two numbers of a text, read in the current system and returned in
    // map units (not rounded); (0, 0) unless the text holds exactly two.
    QCoord QStringToCoord1024(const QString& strText) const;

public slots:
    void HandleAxesChanged(int iAxes);

private:
    bool IsItemRow(const QModelIndex& index) const;
    void AnnounceAll(int role);

    QStringList m_listHeader;
    int m_iMinRowCount = 0;
    int m_iAxes = 1;
    QVector<QCoordItem> m_vecItems;
};
