/*
 * Edits a cell in a line edit: the text is loaded from the model's display role, limited by the
 * pattern if one is set, and written back under the same role.
 */
#include "App/Position/QLineEditDelegate.h"

#include <QLineEdit>
#include <QRegExp>
#include <QRegExpValidator>

#include "App/Position/QCoordWidget.h"

QLineEditDelegate::QLineEditDelegate(QObject* parent) : QItemDelegate(parent), m_strPattern(QCoordWidget::COORD_PATTERN)
{
}

QWidget* QLineEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* pEdit = new QLineEdit(parent);
    // The editor owns its validator, so both are deleted together; a later pattern change reaches
    // only editors made afterwards.
    if (!m_strPattern.isEmpty())
        pEdit->setValidator(new QRegExpValidator(QRegExp(m_strPattern, Qt::CaseSensitive), pEdit));
    return pEdit;
}

void QLineEditDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* pEdit = qobject_cast<QLineEdit*>(editor))
        pEdit->setText(index.model()->data(index, Qt::DisplayRole).toString());
}

void QLineEditDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* pEdit = qobject_cast<QLineEdit*>(editor))
        model->setData(index, pEdit->text(), Qt::DisplayRole);
}
