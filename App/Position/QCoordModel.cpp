/*
 * Keeps the marked points in one vector and presents them as table rows, padded with placeholders.
 * Edits, appends and removals change the vector first and then announce the cells, while row
 * insert and remove signals are sent only when the visible row count really changes. The
 * coordinate system affects only how text is written and read, never the stored map units. Text
 * made in one system must be read back before the system is switched.
 */
#include "App/Position/QCoordModel.h"

#include <algorithm>

#include <QLocale>

#include "App/Position/CoordUnits.h"
#include "App/Position/QCoordWidget.h"

QCoordModel::QCoordModel(QObject* parent) : QAbstractTableModel(parent)
{
    m_listHeader << tr("图标") << tr("坐标") << tr("是否显示");
}

int QCoordModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rowCount(); }

int QCoordModel::rowCount() const { return std::max(rowDataCount(), m_iMinRowCount); }

int QCoordModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_listHeader.size();
}

// Separates real items from placeholder rows; code that indexes m_vecItems by a model index relies
// on it.
bool QCoordModel::IsItemRow(const QModelIndex& index) const
{
    return index.isValid() && index.row() >= 0 && index.row() < rowDataCount();
}

QVariant QCoordModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() < 0 || index.column() >= columnCount(QModelIndex()) ||
        index.row() < 0 || index.row() >= rowCount())
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    const bool bItem = IsItemRow(index);
    if (role == Qt::DisplayRole)
    {
        if (bItem && index.column() == 1)
            return Coord1024ToQString(m_vecItems[index.row()].coord);
        return QVariant();
    }
    if (role == Qt::UserRole)
    {
        if (!bItem)
            return -1;
        const QCoordItem& item = m_vecItems[index.row()];
        switch (index.column())
        {
        case 0:
            return item.colour;
        case 1:
            // The pointer leads into the vector's own storage, so it must not be kept across an
            // append, removal or clear.
            return QVariant::fromValue(static_cast<void*>(const_cast<QCoord*>(&item.coord)));
        default:
            // The flag is inverted because the number is a position in the shown/hidden choice
            // list, where shown comes first.
            return item.shown ? 0 : 1;
        }
    }
    return QVariant();
}

bool QCoordModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!IsItemRow(index))
        return false;
    QCoordItem& item = m_vecItems[index.row()];
    if (index.column() == 1 && role == Qt::DisplayRole)
        item.coord = QStringToCoord1024(value.toString());
    else if (index.column() == 0 && role == Qt::UserRole)
        item.colour = value.toInt();
    else if (index.column() == 2 && role == Qt::UserRole)
        item.shown = value.toInt() == 0;
    // Qt::UserRole is announced even for a coordinate edited through the display role, because
    // listeners treat a display-role change as mere reformatting.
    emit dataChanged(index, index, {Qt::UserRole});
    return false;
}

QVariant QCoordModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_listHeader.size())
        return m_listHeader[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags QCoordModel::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags base = QAbstractTableModel::flags(index);
    return IsItemRow(index) ? base | Qt::ItemIsEditable : base;
}

void QCoordModel::setMinRowCount(int iCount)
{
    // Changing the minimum can add or drop many placeholder rows at once, so the views are reset
    // as a whole.
    beginResetModel();
    m_iMinRowCount = std::max(0, iCount);
    endResetModel();
}

void QCoordModel::setAxesIndex(int iAxes)
{
    if (iAxes != m_iAxes)
        m_iAxes = iAxes;
    // Only the text of column 1 depends on the system. The announcement is also sent when the
    // system stays the same.
    if (rowCount() > 0)
        emit dataChanged(index(0, 1), index(rowCount() - 1, 1), {Qt::DisplayRole});
}

void QCoordModel::HandleAxesChanged(int iAxes) { setAxesIndex(iAxes); }

void QCoordModel::AnnounceAll(int role)
{
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount(QModelIndex()) - 1), {role});
}

void QCoordModel::AppendData(const QCoordItem& item)
{
    const int iRow = rowDataCount();
    // With a minimum of 10, a fourth item just fills placeholder row 3 and no row is inserted; the
    // eleventh item needs a new row 10.
    const bool bNewRow = iRow + 1 > m_iMinRowCount;
    if (bNewRow)
        beginInsertRows(QModelIndex(), iRow, iRow);
    m_vecItems.push_back(item);
    if (bNewRow)
        endInsertRows();
    AnnounceAll(Qt::UserRole);
}

void QCoordModel::AppendData(int iColour, double fLon, double fLat, bool bShown)
{
    QCoordItem item;
    item.colour = iColour;
    item.coord.longitude = fLon;
    item.coord.latitude = fLat;
    item.shown = bShown;
    AppendData(item);
}

int QCoordModel::RemoveData(int row)
{
    if (row < 0 || row >= rowDataCount())
        return -1;
    // With 11 items and a minimum of 10 a row disappears. With 10 items the count stays at 10:
    // later items move up and a placeholder appears at the end.
    const bool bRowGoes = rowDataCount() > m_iMinRowCount;
    if (bRowGoes)
        beginRemoveRows(QModelIndex(), row, row);
    m_vecItems.remove(row);
    if (bRowGoes)
        endRemoveRows();
    // Announces the whole table because the items below the removed one now sit in other rows,
    // even when no row was removed.
    AnnounceAll(Qt::UserRole);
    return 0;
}

void QCoordModel::ClearData()
{
    const int iOld = rowDataCount();
    const bool bRowsGo = iOld > m_iMinRowCount;
    // With 12 items and a minimum of 10, rows 10 and 11 go, and the first ten remain as
    // placeholders.
    if (bRowsGo)
        beginRemoveRows(QModelIndex(), m_iMinRowCount, iOld - 1);
    m_vecItems.clear();
    if (bRowsGo)
        endRemoveRows();
    AnnounceAll(Qt::UserRole);
}

const QCoordItem* QCoordModel::GetItemByRow(int row) const
{
    if (row < 0 || row >= rowDataCount())
        return nullptr;
    return &m_vecItems[row];
}

QString QCoordModel::Coord1024ToQString(const QCoord& coord) const
{
    return Coord1024ToQString(coord.longitude, coord.latitude);
}

QString QCoordModel::Coord1024ToQString(double fLon, double fLat) const
{
    // 429465600 units print as 116.500000. One step of the sixth decimal is about 3.7 units, so
    // reading the text back may not give exactly the stored value.
    if (m_iAxes == 0)
        return QString::asprintf("%f,%f", fLon / 1024 / 3600, fLat / 1024 / 3600);
    return QString::asprintf("%d,%d", coordunits::TruncToInt32(fLon), coordunits::TruncToInt32(fLat));
}

QCoord QCoordModel::QStringToCoord1024(const QString& strText) const
{
    const QStringList numbers = QCoordWidget::NumbersOf(strText);
    QCoord coord;
    if (numbers.size() != 2)
        return coord;
    // The C locale keeps the dot as decimal separator whatever the user's settings are; a number
    // that cannot be parsed becomes 0.
    const QLocale c = QLocale::c();
    const double a = c.toDouble(numbers[0]);
    const double b = c.toDouble(numbers[1]);
    if (m_iAxes == 0)
    {
        // The inverse of the division used for display: 116.5 degrees become 429465600 units.
        coord.longitude = 1024 * a * 3600;
        coord.latitude = 1024 * b * 3600;
    }
    else
    {
        coord.longitude = a;
        coord.latitude = b;
    }
    return coord;
}
