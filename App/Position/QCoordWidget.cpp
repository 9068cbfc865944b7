/*
 * Converts one coordinate between degrees and whole map units while it is typed. Each text change
 * of the editable field is checked against the pattern, split into two numbers and stored as map
 * units in m_ulLon and m_ulLat; the read-only field is then filled from those stored values. The
 * getters test a field's text first and read the stored values only when it is complete, so text
 * and values must be kept in step. The later Init steps use widgets made by the earlier ones,
 * which fixes their order.
 */
#include "App/Position/QCoordWidget.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegExp>
#include <QRegExpValidator>

#include "App/Position/CoordFieldWidth.h"
#include "App/Position/CoordUnits.h"

namespace {

const char* const STYLE_EDITABLE = "background-color:rgb(255,255,255)";
const char* const STYLE_READONLY = "background-color:rgb(200,200,200)";

}  // namespace

// The full-width comma takes three UTF-8 bytes, so fromUtf8 has to turn them into one character
// before it can stand in the bracket set.
const QString QCoordWidget::COORD_PATTERN = QString::fromUtf8("[0-9]+(\\.?[0-9]+)?[\\,\xEF\xBC\x8C][0-9]+(\\.?[0-9]+)?$");
const QString QCoordWidget::NUMBER_PATTERN = QStringLiteral("[0-9]+(\\.?[0-9]+)?");

QCoordWidget::QCoordWidget(QWidget* parent) : QWidget(parent)
{
    InitAxes();
    InitEdits();
    InitLayout();
    InitEvent();
}

void QCoordWidget::InitAxes()
{
    m_pAxesCombo = new QComboBox(this);
    // An entry's position is the system index that EditOf and CoordToString test, so the order of
    // the two entries must stay.
    m_pAxesCombo->addItem(QStringLiteral("WGS84"));
    m_pAxesCombo->addItem(QString::fromUtf8("1024坐标"));
    m_pAxesCombo->setCurrentIndex(0);
}

void QCoordWidget::InitEdits()
{
    m_pValidator = new QRegExpValidator(QRegExp(COORD_PATTERN, Qt::CaseSensitive), this);
    m_pWGS84Edit = new QLineEdit(this);
    m_p1024Edit = new QLineEdit(this);
    m_pWGS84Edit->setValidator(m_pValidator);
    m_p1024Edit->setValidator(m_pValidator);
    coordunits::KeepWideEnoughFor(*m_pWGS84Edit, QString::fromLatin1(coordunits::WIDEST_DEGREES_TEXT));
    coordunits::KeepWideEnoughFor(*m_p1024Edit, QString::fromLatin1(coordunits::WIDEST_UNITS_TEXT));
    // Sets the initial read-only states by a direct call, since the combo box is not connected
    // until InitEvent.
    HandleAxesUpdate(m_pAxesCombo->currentIndex());
}

void QCoordWidget::InitLayout()
{
    auto* pGrid = new QGridLayout();
    pGrid->setAlignment(Qt::AlignTop);
    pGrid->setVerticalSpacing(10);
    const char* const szLabels[] = {"坐标系", "WGS84", "1024坐标"};
    QWidget* const pFields[] = {m_pAxesCombo, m_pWGS84Edit, m_p1024Edit};
    for (int iRow = 0; iRow < 3; ++iRow)
    {
        auto* pLabel = new QLabel(QString::fromUtf8(szLabels[iRow]), this);
        pLabel->setAlignment(Qt::AlignCenter);
        pGrid->addWidget(pLabel, iRow, 0);
        pGrid->addWidget(pFields[iRow], iRow, 1, 1, 2);
    }
    setLayout(pGrid);
}

void QCoordWidget::InitEvent()
{
    connect(m_pAxesCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &QCoordWidget::HandleAxesUpdate);
    connect(m_pWGS84Edit, &QLineEdit::textChanged, this, &QCoordWidget::HandleCoordChanged);
    connect(m_p1024Edit, &QLineEdit::textChanged, this, &QCoordWidget::HandleCoordChanged);
}

QLineEdit* QCoordWidget::EditOf(int index) const { return index == 0 ? m_pWGS84Edit : m_p1024Edit; }

int QCoordWidget::GetAxesIndex() const { return m_pAxesCombo->currentIndex(); }

void QCoordWidget::HandleAxesUpdate(int index)
{
    for (int iField = 0; iField < 2; ++iField)
    {
        QLineEdit* pEdit = EditOf(iField);
        const bool bEditable = iField == index;
        pEdit->setReadOnly(!bEditable);
        pEdit->setStyleSheet(QString::fromLatin1(bEditable ? STYLE_EDITABLE : STYLE_READONLY));
    }
    emit PostAxexUpdate(index);
}

void QCoordWidget::HandleCoordChanged(QString strText)
{
    // The widget's own writes into the read-only field come back here.
    auto* pSender = qobject_cast<QLineEdit*>(sender());
    // Without this return, "1.5,2.5" typed as degrees would put "5529600,9216000" into the other
    // field, and that text would be parsed as degrees in turn.
    if (pSender != nullptr && pSender->isReadOnly())
        return;

    const int index = GetAxesIndex();
    double a = 0;
    double b = 0;
    const bool bOk = QStringToCoord(strText, a, b);
    // Half-typed text such as "1.5," empties the read-only field, so both getters fail instead of
    // returning the point stored before.
    const QStringList texts = bOk ? CoordToString(a, b, index) : QStringList();
    for (int iField = 0; iField < 2; ++iField)
    {
        QLineEdit* pEdit = EditOf(iField);
        if (pEdit->isReadOnly())
            pEdit->setText(bOk ? texts.value(iField) : QString());
    }
}

bool QCoordWidget::Get1024Coord(unsigned long& x, unsigned long& y)
{
    if (!isCoordValid(m_p1024Edit->text()))
        return false;
    x = m_ulLon;
    y = m_ulLat;
    return true;
}

bool QCoordWidget::GetWGS84Coord(double& lon, double& lat)
{
    if (!isCoordValid(m_pWGS84Edit->text()))
        return false;
    // Taken from the stored units, not from the text, so typed degrees come back cut to a whole
    // unit.
    lon = m_ulLon / coordunits::MAP_UNITS_PER_DEGREE;
    lat = m_ulLat / coordunits::MAP_UNITS_PER_DEGREE;
    return true;
}

QString QCoordWidget::GetCoordText() { return EditOf(GetAxesIndex())->text(); }

bool QCoordWidget::isCoordValid(QString strText)
{
    QRegExp rx(COORD_PATTERN, Qt::CaseSensitive);
    return rx.exactMatch(strText);
}

bool QCoordWidget::QStringToCoord(const QString& strText, double& a, double& b)
{
    if (!isCoordValid(strText))
        return false;
    const QStringList numbers = NumbersOf(strText);
    if (numbers.size() != 2)
        return false;
    const QLocale c = QLocale::c();
    a = c.toDouble(numbers[0]);
    b = c.toDouble(numbers[1]);
    return true;
}

QStringList QCoordWidget::CoordToString(double a, double b, int index)
{
    // Degrees are scaled and map units taken as they are: 1.5 degrees gives 1.5 * 3686400 =
    // 5529600, and 5529600.9 units is cut to 5529600.
    const double dScale = index == 0 ? coordunits::MAP_UNITS_PER_DEGREE : 1.0;
    m_ulLon = coordunits::TruncToUInt64(a * dScale);
    m_ulLat = coordunits::TruncToUInt64(b * dScale);
    QStringList texts;
    texts << QString::asprintf("%0.7f,%0.7f", m_ulLon / coordunits::MAP_UNITS_PER_DEGREE,
                               m_ulLat / coordunits::MAP_UNITS_PER_DEGREE);
    texts << QString::asprintf("%lu,%lu", m_ulLon, m_ulLat);
    return texts;
}

QStringList QCoordWidget::NumbersOf(const QString& strText)
{
    QRegExp rx(NUMBER_PATTERN, Qt::CaseSensitive);
    QStringList numbers;
    int iPos = 0;
    while ((iPos = rx.indexIn(strText, iPos)) != -1)
    {
        numbers << rx.cap(0);
        // A match holds at least one digit, so the search always moves on: "1.5,2" gives "1.5" at
        // 0, resumes at 3 and finds "2".
        iPos += rx.matchedLength();
    }
    return numbers;
}
