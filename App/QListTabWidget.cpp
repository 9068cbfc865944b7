/*
 * Ties a title list to a page stack by index: AppendMenuWidget adds one row and one page together,
 * and a change of the current row shows the page of the same number.
 */
#include "App/QListTabWidget.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QStackedWidget>

QListTabWidget::QListTabWidget(QWidget* parent) : QWidget(parent)
{
    // Must run first, as InitListMenu uses the list made here.
    InitLayout();
    InitListMenu();
}

void QListTabWidget::InitLayout()
{
    auto* pLayout = new QHBoxLayout;
    m_pTitleList = new QListWidget(nullptr);
    m_pPageStack = new QStackedWidget(nullptr);
    m_pTitleList->setMaximumWidth(80);
    pLayout->addWidget(m_pTitleList);
    pLayout->addWidget(m_pPageStack);
    // Makes this widget the parent, and so the owner, of the list and the stack.
    setLayout(pLayout);
}

void QListTabWidget::InitListMenu()
{
    m_pTitleList->setSpacing(5);
    m_pTitleList->setIconSize(QSize(48, 48));
    connect(m_pTitleList, &QListWidget::currentRowChanged, this, &QListTabWidget::HandlePageChanged);
}

void QListTabWidget::AppendMenuWidget(QWidget* page, QString title)
{
    auto* pItem = new QListWidgetItem(title);
    pItem->setTextAlignment(Qt::AlignCenter);
    pItem->setSizeHint(QSize(48, 48));
    m_pTitleList->addItem(pItem);
    m_pPageStack->addWidget(page);
}

void QListTabWidget::HandlePageChanged(int index)
{
    m_pPageStack->setCurrentIndex(index);
}
