/*
 * Builds the window from the inside out: a central widget, a layout with icon strip and page
 * stack, then the menu, whose rows drive the stack through one signal. Icons and pages are
 * appended in pairs so that their indexes agree.
 */
#include "App/MainWindow.h"

#include <QIcon>
#include <QListWidget>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "App/QPageNavigator.h"

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    m_pCentral = new QWidget(nullptr);
    setCentralWidget(m_pCentral);
    InitLayout();
    InitMainMenu();
}

MainWindow::~MainWindow()
{
    // The pages read the settings while they are destroyed: they go first.
    delete m_pCentral;
    m_pCentral = nullptr;
}

void MainWindow::InitLayout()
{
    auto* pLayout = new QVBoxLayout;
    m_pIconStrip = new QListWidget(nullptr);
    m_pPageStack = new QStackedWidget(nullptr);
    m_pIconStrip->setMaximumHeight(72);
    pLayout->addWidget(m_pIconStrip);
    pLayout->addWidget(m_pPageStack);
    m_pCentral->setLayout(pLayout);
}

void MainWindow::InitMainMenu()
{
    m_pIconStrip->setViewMode(QListView::IconMode);
    m_pIconStrip->setSpacing(10);
    m_pIconStrip->setIconSize(QSize(48, 48));
    m_pIconStrip->setAcceptDrops(false);
    connect(m_pIconStrip, &QListWidget::currentRowChanged, this, &MainWindow::HandlePageChanged);
    if (m_config.isTextVersion())
        return;
    m_pNavigator = new QPageNavigator(&m_config, nullptr);
    AppendMenuWidget(m_pNavigator, "./res/module/navigation.png");
}

void MainWindow::AppendMenuWidget(QWidget* page, QString iconPath)
{
    auto* pItem = new QListWidgetItem(QIcon(iconPath), QString());
    pItem->setSizeHint(QSize(48, 48));
    m_pIconStrip->addItem(pItem);
    // Item and page go in together, since HandlePageChanged uses the row as the page index without
    // a look-up.
    m_pPageStack->addWidget(page);
}

void MainWindow::HandlePageChanged(int index)
{
    // When no row is current the index is -1; the stack has no such page and keeps showing the
    // present one.
    m_pPageStack->setCurrentIndex(index);
}

void MainWindow::Release()
{
    if (m_pNavigator != nullptr)
        m_pNavigator->Release();
}
