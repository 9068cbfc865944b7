/*
 * Translates between a cell's integer in Qt::UserRole and a list of text and picture pairs.
 * Painting, filling the editor and storing its choice all rely on one numbering, the sorted order
 * of the map's keys. Adding an entry can therefore shift the numbers of those behind it.
 */
#include "App/Position/QComboxDelegate.h"

#include <QComboBox>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

QComboxDelegate::QComboxDelegate(QObject* parent) : QItemDelegate(parent) {}

void QComboxDelegate::addItemText(QString strText, QString strIcon) { m_mapItems.insert(strText, strIcon); }

QString QComboxDelegate::getIcon(int n) const
{
    if (n < 0 || n >= m_mapItems.size())
        return QString();
    // Counts in key order, not insertion order: with "Red" added before "Blue", n = 0 still gives
    // the picture of "Blue".
    return (m_mapItems.cbegin() + n).value();
}

QRect QComboxDelegate::IconRect(const QRect& cell, const QSize& picture) const
{
    // At scale 0.5 a 33 pixel wide picture becomes 16 wide, and in a 100 wide cell it starts 42
    // pixels in.
    const int w = static_cast<int>(picture.width() * m_fScale);
    const int h = static_cast<int>(picture.height() * m_fScale);
    return QRect(cell.x() + (cell.width() - w) / 2, cell.y() + (cell.height() - h) / 2, w, h);
}

void QComboxDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.isValid() || index.model() == nullptr)
        return;
    const QString strIcon = getIcon(index.model()->data(index, Qt::UserRole).toInt());
    // Covers entries without a picture and numbers outside the list, such as -1: the cell then
    // gets the standard painting.
    if (strIcon.isEmpty())
    {
        QItemDelegate::paint(painter, option, index);
        return;
    }
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QPixmap picture(strIcon);
    painter->drawPixmap(IconRect(option.rect, picture.size()), picture);
}

QWidget* QComboxDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* pCombo = new QComboBox(parent);
    // Filled in the same key order, so the combo index can be stored as n directly.
    for (auto it = m_mapItems.cbegin(); it != m_mapItems.cend(); ++it)
    {
        if (it.value().isEmpty())
            pCombo->addItem(it.key());
        else
            pCombo->addItem(QIcon(it.value()), it.key());
    }
    return pCombo;
}

void QComboxDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* pCombo = qobject_cast<QComboBox*>(editor))
        pCombo->setCurrentIndex(index.model()->data(index, Qt::UserRole).toInt());
}

void QComboxDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* pCombo = qobject_cast<QComboBox*>(editor))
        model->setData(index, pCombo->currentIndex(), Qt::UserRole);
}
