#pragma once

#include <QItemDelegate>
#include <QMap>
#include <QString>

// Shows a column's Qt::UserRole value n as the picture of the n-th entry (in
// the order of the entry texts) scaled and centred in the cell, and edits it
// in a combo box of those entries.
class QComboxDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit QComboxDelegate(QObject* parent = nullptr);

    // Inserts or replaces the entry of that text.
    void addItemText(QString strText, QString strIcon);
    void setScale(double fScale) { m_fScale = fScale; }
    double scale() const { return m_fScale; }
    // The picture path of the n-th entry; "" when there is none.
    QString getIcon(int n) const;
    // The picture's rectangle inside the cell rectangle: its size times the
    // scale (truncated), centred.
    QRect IconRect(const QRect& cell, const QSize& picture) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    double m_fScale = 1.0;
    QMap<QString, QString> m_mapItems;  // text -> picture path
};
