/*
 * Wraps the coordinate model in a table with a picture or text delegate per column and a
 * right-click menu. Calls that change items go straight to the model, whose change signal comes
 * back here and is passed on as PostItemDataChanged unless it concerns the display role alone.
 * Changes of the coordinate system take the other direction, through PostAxesChanged to the model.
 * Menu commands act on the current row, and centring is sent to the event hub.
 */
#include "App/Position/QCoordTable.h"

#include <QAction>
#include <QCursor>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>

#include "App/Position/CoordFieldWidth.h"
#include "App/Position/QComboxDelegate.h"
#include "App/Position/QCoordModel.h"
#include "App/Position/QLineEditDelegate.h"
#include "MapView/QEventManage.h"

namespace {

const char* const MENU_CENTRE = "设置中心";
const char* const MENU_DELETE = "删除";

}  // namespace

QCoordTable::QCoordTable(QWidget* parent) : QTableView(parent)
{
    m_pModel = new QCoordModel(this);
    m_pModel->setMinRowCount(10);

    // A view does not own its delegates, so each gets the table as parent to be deleted with it.
    auto* pColours = new QComboxDelegate(this);
    pColours->setScale(0.5);
    const char* const szColours[] = {"Blue", "Green", "Grey", "Orange", "Red", "Yellow"};
    // The colour numbers are positions in sorted key order. These names are already alphabetical,
    // so Blue is 0 and Yellow is 5; a new name in between would renumber stored colours.
    for (const char* szColour : szColours)
        pColours->addItemText(QString::fromLatin1(szColour), QStringLiteral("./res/png/Circle_%1.png").arg(szColour));
    setItemDelegateForColumn(0, pColours);
    setItemDelegateForColumn(1, new QLineEditDelegate(this));
    auto* pShown = new QComboxDelegate(this);
    pShown->setScale(0.5);
    // This text sorts before the one for hidden, which gives shown 0 and hidden 1, as the model
    // reports them.
    pShown->addItemText(QString::fromUtf8("显示"), QStringLiteral("./res/png/confrim.png"));
    pShown->addItemText(QString::fromUtf8("隐藏"), QStringLiteral("./res/png/cancel.png"));
    setItemDelegateForColumn(2, pShown);

    m_menu.addAction(QString::fromUtf8(MENU_CENTRE));
    m_menu.addSeparator();
    m_menu.addAction(QString::fromUtf8(MENU_DELETE));
    connect(&m_menu, &QMenu::triggered, this, &QCoordTable::HandleRouteMenu);

    setModel(m_pModel);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    KeepCoordinateColumnWide();

    connect(this, &QCoordTable::PostAxesChanged, m_pModel, &QCoordModel::HandleAxesChanged);
    connect(m_pModel, &QCoordModel::dataChanged, this, &QCoordTable::HandleItemChanged);
    connect(this, &QCoordTable::PostCenterPointUpdate, QEventManage::GetInstance(),
            &QEventManage::HandleCenterPointUpdate);
}

void QCoordTable::KeepCoordinateColumnWide()
{
    // The stretched coordinate column gets what the others leave: the table
    // is kept wide enough for it to show the widest coordinate whole (the
    // cell's text margins, three pixels a side, and the focus frame's).
    const int iCoordinate =
        fontMetrics().horizontalAdvance(QString::fromLatin1(coordunits::WIDEST_DEGREES_TEXT)) + 2 * 3 + 2 * 2;
    // Stands for the icon and shown columns, each taken at the header's default width.
    const int iOthers = 2 * horizontalHeader()->defaultSectionSize();
    const int iChrome = verticalHeader()->sizeHint().width() + verticalScrollBar()->sizeHint().width() + 2 * frameWidth();
    setMinimumWidth(iCoordinate + iOthers + iChrome);
}

void QCoordTable::AppendData(const QCoordItem& item) { m_pModel->AppendData(item); }

void QCoordTable::AppendData(int iColour, double fLon, double fLat, bool bShown)
{
    m_pModel->AppendData(iColour, fLon, fLat, bShown);
}

int QCoordTable::RemoveData(int row) { return m_pModel->RemoveData(row); }

void QCoordTable::ClearData() { m_pModel->ClearData(); }

const QVector<QCoordItem>& QCoordTable::GetItemData() const { return m_pModel->GetItemData(); }

void QCoordTable::HandleAxesChanged(int iAxes) { emit PostAxesChanged(iAxes); }

// Emits once per role other than the display role, so a mere change of coordinate system is not
// reported as changed items. An empty role list emits nothing.
void QCoordTable::HandleItemChanged(QModelIndex, QModelIndex, QVector<int> roles)
{
    for (int role : roles)
    {
        if (role != Qt::DisplayRole)
            emit PostItemDataChanged(static_cast<QObject*>(this));
    }
}

void QCoordTable::HandleRouteMenu(QAction* pAction)
{
    if (pAction == nullptr)
        return;
    // Without a current cell this is -1, which the model answers with null or a refusal, so
    // neither command does anything.
    const int row = currentIndex().row();
    if (pAction->text() == QString::fromUtf8(MENU_CENTRE))
    {
        // The centre is sent in map units, as stored, whichever system the table shows.
        if (const QCoordItem* pItem = m_pModel->GetItemByRow(row))
            emit PostCenterPointUpdate(pItem->coord.longitude, pItem->coord.latitude);
    }
    else if (pAction->text() == QString::fromUtf8(MENU_DELETE))
    {
        RemoveData(row);
    }
}

void QCoordTable::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class handles the release first, then the current row is read. Placeholder rows
    // open no menu.
    QTableView::mouseReleaseEvent(event);
    const QModelIndex current = currentIndex();
    if (current.isValid() && m_pModel->GetItemByRow(current.row()) != nullptr &&
        event->button() == Qt::RightButton)
        m_menu.exec(QCursor::pos());
}
