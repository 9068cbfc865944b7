#pragma once

#include <QItemDelegate>
#include <QString>

// Edits the coordinate column in a line edit that accepts only the
// coordinate pattern (when a pattern is set).
class QLineEditDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit QLineEditDelegate(QObject* parent = nullptr);

    // The editor's pattern; empty: no validator.
    void setValidator(QString strPattern) { m_strPattern = strPattern; }
    const QString& validatorPattern() const { return m_strPattern; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    QString m_strPattern;
};
