/*
 * Builds the position panel and moves points through it in map units. A point reaches the table
 * through AppendItem, either from the coordinate entry or from the focus field, and takes the
 * colour selected at that moment. Focus updates come in from the hub, are shown in degrees and
 * units, and are matched to a road link whose key is written into the tile and link fields. Those
 * fields also serve as storage: the focus slots parse their text back, so the formats written and
 * the parsing must change together.
 */
#include "App/Position/QPositonWidget.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "App/Position/CoordFieldWidth.h"
#include "App/Position/CoordUnits.h"
#include "MapView/QCoordItem.h"
#include "App/Position/QCoordTable.h"
#include "App/Position/QCoordWidget.h"
#include "Common/CMPoint.h"
#include "MapDisplay/MDInterface.h"
#include "MapMatching/MMInterface.h"
#include "MapView/QEventManage.h"

namespace {

// A whole decimal number of the type's range; false for anything else
// (blank, sign where none fits, letters, out of range).
bool ParseUInt16(const QString& strText, unsigned short& usValue)
{
    // Parsed into a local first, so usValue keeps its value on failure; "70000" fails because it
    // exceeds 65535.
    bool bOk = false;
    const unsigned short us = strText.toUShort(&bOk, 10);
    if (bOk)
        usValue = us;
    return bOk;
}

// A part of the focus-units field: an unsigned decimal number; anything
// else, a negative number included, counts as 0.
double UnitsPart(const QString& strText)
{
    bool bOk = false;
    const qulonglong ull = strText.toULongLong(&bOk, 10);
    return bOk ? static_cast<double>(ull) : 0.0;
}

}  // namespace

QPositonWidget::QPositonWidget(QWidget* parent) : QWidget(parent)
{
    m_pLayout = new QVBoxLayout();
    m_pLayout->setAlignment(Qt::AlignTop);
    m_pCoordWidget = new QCoordWidget(this);
    m_pLayout->addWidget(m_pCoordWidget, 0);
    InitAddRow();
    m_pCoordTable = new QCoordTable(this);
    m_pLayout->addWidget(m_pCoordTable, 0);
    InitFocusGrid();
    // Has to follow the creation of the entry widget, the table and the buttons, because it
    // connects to all of them.
    InitEvent();
    setLayout(m_pLayout);
}

void QPositonWidget::InitAddRow()
{
    auto* pRow = new QHBoxLayout();
    m_pAddButton = new QPushButton(QString::fromUtf8("增加"), this);
    m_pColourCombo = new QComboBox(this);
    m_pClearListButton = new QPushButton(QString::fromUtf8("清空列表"), this);
    // AppendItem stores the position in this list as the item's colour, so reordering the names
    // changes what a stored number means.
    const char* const szColours[] = {"Blue", "Green", "Grey", "Orange", "Red", "Yellow"};
    // The icon path is relative, so it is resolved against the process's working directory.
    for (const char* szColour : szColours)
        m_pColourCombo->addItem(QIcon(QStringLiteral("./res/png/Circle_%1.png").arg(szColour)),
                                QString::fromLatin1(szColour));
    m_pColourCombo->setCurrentIndex(0);
    pRow->addWidget(m_pAddButton, 1);
    pRow->addWidget(m_pColourCombo, 2);
    pRow->addWidget(m_pClearListButton, 1);
    m_pLayout->addLayout(pRow, 0);
}

void QPositonWidget::InitFocusGrid()
{
    m_pFocusGrid = new QGridLayout();
    m_pFocusGrid->setColumnStretch(0, 1);
    m_pFocusGrid->setColumnStretch(1, 2);
    m_pFocusGrid->setColumnStretch(2, 1);

    // Row i of the grid uses entry i of both arrays, so they must keep the same order and length
    // as the loop count. The members are set through their addresses and are null until this loop
    // has run.
    QLineEdit** const ppFields[] = {&m_pFocusDegreesEdit, &m_pFocusUnitsEdit, &m_pTileIdEdit,   &m_pLinkIdEdit,
                                    &m_pLaneGroupEdit,    &m_pMatchStateEdit, &m_pGpsStatusEdit};
    const char* const szLabels[] = {nullptr, "焦点坐标", "TileID", "LinkID", "LaneGroup", "匹配状态", "GPS状态"};
    for (int iRow = 0; iRow < 7; ++iRow)
    {
        QLineEdit* pEdit = new QLineEdit(this);
        pEdit->setReadOnly(true);
        *ppFields[iRow] = pEdit;
        m_pFocusGrid->addWidget(pEdit, iRow, 1);
        if (szLabels[iRow] != nullptr)
        {
            auto* pLabel = new QLabel(QString::fromUtf8(szLabels[iRow]), this);
            pLabel->setAlignment(Qt::AlignCenter);
            m_pFocusGrid->addWidget(pLabel, iRow, 0);
        }
    }
    m_pMatchStateEdit->setEnabled(false);
    m_pGpsStatusEdit->setEnabled(false);
    coordunits::KeepWideEnoughFor(*m_pFocusDegreesEdit, QString::fromLatin1(coordunits::WIDEST_DEGREES_TEXT));
    coordunits::KeepWideEnoughFor(*m_pFocusUnitsEdit, QString::fromLatin1(coordunits::WIDEST_UNITS_TEXT));

    m_pClearFocusButton = new QPushButton(QString::fromUtf8("清除焦点"), this);
    m_pAddFocusButton = new QPushButton(QString::fromUtf8("添加焦点"), this);
    m_pFocusGrid->addWidget(m_pClearFocusButton, 1, 2);
    m_pFocusGrid->addWidget(m_pAddFocusButton, 2, 2);
    // Wired, but not placed in the layout.
    m_pFocusLinkButton = new QPushButton(QString::fromUtf8("定位Link"), this);
    m_pFocusLaneGroupButton = new QPushButton(QString::fromUtf8("定位LaneGroup"), this);
    // A child widget outside the layout would otherwise appear at the panel's top left corner once
    // the panel is shown.
    m_pFocusLinkButton->hide();
    m_pFocusLaneGroupButton->hide();
    m_pLayout->addLayout(m_pFocusGrid, 0);
}

void QPositonWidget::InitEvent()
{
    QEventManage* pHub = QEventManage::GetInstance();
    connect(m_pAddButton, &QPushButton::clicked, this, &QPositonWidget::HandleCoordAdd);
    connect(m_pClearListButton, &QPushButton::clicked, this, &QPositonWidget::HandleClearList);
    // The entry widget's first PostAxexUpdate is emitted in its constructor, before this
    // connection exists, so the table hears only of later changes.
    connect(m_pCoordWidget, &QCoordWidget::PostAxexUpdate, m_pCoordTable, &QCoordTable::HandleAxesChanged);
    connect(m_pCoordTable, &QCoordTable::PostItemDataChanged, pHub, &QEventManage::HandleCoordListUpdate);
    connect(m_pClearFocusButton, &QPushButton::clicked, pHub, &QEventManage::HandleFocusPointClear);
    connect(m_pAddFocusButton, &QPushButton::clicked, this, &QPositonWidget::HandleFocusPointAdd);
    connect(m_pFocusLinkButton, &QPushButton::clicked, this, &QPositonWidget::HandleFocusLink);
    connect(m_pFocusLaneGroupButton, &QPushButton::clicked, this, &QPositonWidget::HandleFocusLaneGroup);
    connect(this, &QPositonWidget::PostShowLinkDetailed, pHub, &QEventManage::HandleShowLinkDetailed);
    connect(this, &QPositonWidget::PostShowLaneGroupDetailed, pHub, &QEventManage::HandleShowLaneGroupDetailed);
    connect(pHub, &QEventManage::PostFocusPointUpdate, this, &QPositonWidget::HandleFocusPointUpdate);
}

void QPositonWidget::AppendItem(double x, double y)
{
    QCoordItem item;
    item.colour = m_pColourCombo->currentIndex();
    item.coord.longitude = x;
    item.coord.latitude = y;
    item.shown = true;
    m_pCoordTable->AppendData(item);
}

void QPositonWidget::HandleCoordAdd()
{
    if (m_pCoordWidget->GetCoordText().isEmpty())
        return;
    unsigned long x = 0;
    unsigned long y = 0;
    // The 1024 field holds the point in map units whichever system is selected, so no conversion
    // is needed here. It is empty while degrees are only half typed, and then nothing is added.
    if (!m_pCoordWidget->Get1024Coord(x, y))
        return;
    AppendItem(static_cast<double>(x), static_cast<double>(y));
}

void QPositonWidget::HandleClearList() { m_pCoordTable->ClearData(); }

void QPositonWidget::HandleFocusPointAdd()
{
    // Selecting everything makes selectedText return the whole field, and leaves the text
    // highlighted for the user.
    m_pFocusUnitsEdit->selectAll();
    const QString strText = m_pFocusUnitsEdit->selectedText();
    // With KeepEmptyParts an empty text still gives one empty part, so the size test below is what
    // catches it.
    const QStringList parts = strText.split(QLatin1Char(','), Qt::KeepEmptyParts);
    // Empty before the first focus update: there is no point to add.
    if (parts.size() < 2)
        return;
    AppendItem(UnitsPart(parts[0]), UnitsPart(parts[1]));
}

// Reads the key back from the text fields: tile "77" with link "12-3" gives tile 77, link 12 and
// ordinal 3. Outputs may be partly written when it returns false, so callers must drop them.
// Cleared fields fail at the tile number.
bool QPositonWidget::ShownLinkKey(int& iTile, unsigned short& usLink, unsigned short& usOrdinal) const
{
    bool bOk = false;
    iTile = m_pTileIdEdit->text().trimmed().toInt(&bOk, 10);
    if (!bOk)
        return false;
    const QStringList parts = m_pLinkIdEdit->text().split(QLatin1Char('-'), Qt::KeepEmptyParts);
    if (parts.size() < 2)
        return false;
    return ParseUInt16(parts[0], usLink) && ParseUInt16(parts[1], usOrdinal);
}

void QPositonWidget::HandleFocusLink()
{
    int iTile = 0;
    unsigned short usLink = 0;
    unsigned short usOrdinal = 0;
    if (!ShownLinkKey(iTile, usLink, usOrdinal))
        return;
    // A link index above 32767 turns negative in the cast, for example 40000 becomes -25536;
    // casting back to unsigned short restores it.
    emit PostShowLinkDetailed(iTile, static_cast<short>(usLink), static_cast<short>(usOrdinal), 1);
}

void QPositonWidget::HandleFocusLaneGroup()
{
    int iTile = 0;
    unsigned short usLink = 0;
    unsigned short usOrdinal = 0;
    if (!ShownLinkKey(iTile, usLink, usOrdinal))
        return;
    // A blank lane group field sends -1 with the link, whereas text that is not a number in short
    // range sends nothing.
    short sLaneGroup = -1;
    const QString strLaneGroup = m_pLaneGroupEdit->text().trimmed();
    if (!strLaneGroup.isEmpty())
    {
        bool bOk = false;
        sLaneGroup = strLaneGroup.toShort(&bOk, 10);
        if (!bOk)
            return;
    }
    emit PostShowLaneGroupDetailed(iTile, static_cast<short>(usLink), static_cast<short>(usOrdinal), sLaneGroup);
}

void QPositonWidget::HandleFocusPointUpdate(double fLon, double fLat, short iMapLevel, short iType)
{
    // The hub reports map units, while the degrees field and the matching call take degrees:
    // 5529600 / 3686400 = 1.5, shown as "1.5000000".
    const double dLon = fLon / coordunits::MAP_UNITS_PER_DEGREE;
    const double dLat = fLat / coordunits::MAP_UNITS_PER_DEGREE;
    m_pFocusDegreesEdit->setText(QString::asprintf("%0.7f,%0.7f", dLon, dLat));
    // HandleFocusPointAdd splits this text at the comma, so a point added from the focus has its
    // fractions of a unit cut off.
    m_pFocusUnitsEdit->setText(
        QString::asprintf("%d,%d", coordunits::TruncToInt32(fLon), coordunits::TruncToInt32(fLat)));
    const CMPoint point(dLon, dLat, 0);
    // Cleared before matching, so that without a valid match the focus slots find no key and
    // cannot send the previous link.
    m_pTileIdEdit->clear();
    m_pLinkIdEdit->clear();

    // For types other than 0 and 1 nothing fills the result, so it has to start out with m_bValid
    // false.
    _MM_MAP_MATCHING_RESULT result;
    if (iType == 0)
        result = MM_MapMatching(point, 361.0f, iMapLevel, false);
    else if (iType == 1)
        MD_GetMMResult(result);
    if (!result.m_bValid)
        return;
    m_pTileIdEdit->setText(QString::number(result.m_stLinkKey.m_iTileId));
    // The hyphen is the separator that ShownLinkKey splits at.
    m_pLinkIdEdit->setText(QString::asprintf("%d-%d", static_cast<int>(result.m_stLinkKey.m_usIndex),
                                             static_cast<int>(result.m_stLinkKey.m_usOrdinal)));
    m_pMatchStateEdit->setText(QString::fromLatin1(result.m_iModel != 0 ? "track" : "search"));
    // The status is the vehicle's current one, even when the match above belongs to a picked
    // point.
    m_pGpsStatusEdit->setText(QString::number(MM_GetVehiclePosition().m_iStatus));
}
