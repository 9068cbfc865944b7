/*
 * Types into the coordinate entry widget key by key and checks how its two fields, degrees and map
 * units, follow each other. The axes combo decides which field can be edited; a complete text
 * there is converted into the other field and can be read through the getters. A partial text
 * empties the other field and makes the getters return false. The stored coordinate is in whole
 * map units, so what the getters return can differ from the typed text. The last test calls the
 * pattern check and the text conversions directly.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "App/Position/QCoordWidget.h"
#include "tests/App/Position/TypeText.h"

namespace {

// Built from its code point; the widget takes it as a separator just like the ASCII comma.
const QString FULL_WIDTH_COMMA = QString(QChar(0xFF0C));

// Types into the editable field key by key, as a user would.
void Type(QLineEdit* pEdit, const QString& strText)
{
    // Typed keys are inserted into what the field already holds, so the old text has to go first.
    pEdit->clear();
    positiontest::TypeText(pEdit, strText);
}

// Goes through the combo so that its change signal reaches the widget as it would for a user.
// Choosing the index that is already current sends no signal.
void SelectSystem(QCoordWidget& widget, int index) { widget.AxesCombo()->setCurrentIndex(index); }

TEST(CoordWidget, StartsInDegreesWithTheUnitFieldReadOnly)
{
    QCoordWidget widget;
    EXPECT_EQ(widget.AxesCombo()->count(), 2);
    EXPECT_EQ(widget.AxesCombo()->itemText(0), "WGS84");
    EXPECT_EQ(widget.AxesCombo()->itemText(1), QString::fromUtf8("1024坐标"));
    EXPECT_EQ(widget.GetAxesIndex(), 0);
    EXPECT_FALSE(widget.WGS84Edit()->isReadOnly());
    EXPECT_TRUE(widget.Coord1024Edit()->isReadOnly());
    // The background colour mirrors the read-only state: white for the field that can be edited,
    // grey for the other.
    EXPECT_EQ(widget.WGS84Edit()->styleSheet(), "background-color:rgb(255,255,255)");
    EXPECT_EQ(widget.Coord1024Edit()->styleSheet(), "background-color:rgb(200,200,200)");
    // Starting at 7 shows that a refused read leaves the caller's variable alone and does not
    // write 0.
    unsigned long x = 7;
    unsigned long y = 7;
    EXPECT_FALSE(widget.Get1024Coord(x, y));
    EXPECT_EQ(x, 7u);
}

// Typed degrees and what the map-unit field and the getters then show.
struct DegreesCase
{
    const char* szName;
    QString strTyped;
    QString strStands;  // what the editable field holds after typing
    QString strUnits;   // the map-unit field
    bool bComplete;
    unsigned long ulLon;
    unsigned long ulLat;
};

TEST(CoordWidget, TypedDegreesConvertToMapUnits)
{
    // Conversion drops the fraction of a unit: 116.0000001 degrees are about 427622400.37 units
    // and become 427622400. Refused keys are skipped while the rest stays, so "1a,b2" ends as 1,2.
    // The numbers of incomplete rows are not compared.
    const DegreesCase cases[] = {
        {"ascii comma", "116.5,40", "116.5,40", "429465600,147456000", true, 429465600, 147456000},
        {"full-width comma", "116.5" + FULL_WIDTH_COMMA + "40", "116.5" + FULL_WIDTH_COMMA + "40",
         "429465600,147456000", true, 429465600, 147456000},
        {"below one unit is dropped", "116.0000001,40", "116.0000001,40", "427622400,147456000", true, 427622400,
         147456000},
        {"one number only", "116.5", "116.5", "", false, 0, 0},
        {"minus sign refused", "-1,2", "1,2", "3686400,7372800", true, 3686400, 7372800},
        {"blanks refused", " 1, 2 ", "1,2", "3686400,7372800", true, 3686400, 7372800},
        {"trailing comma is partial", "1,", "1,", "", false, 0, 0},
        {"letters refused", "1a,b2", "1,2", "3686400,7372800", true, 3686400, 7372800},
    };
    for (const DegreesCase& c : cases)
    {
        SCOPED_TRACE(c.szName);
        // A new widget for each case, so no coordinate from an earlier text can make an incomplete
        // one look complete.
        QCoordWidget widget;
        Type(widget.WGS84Edit(), c.strTyped);
        EXPECT_EQ(widget.WGS84Edit()->text(), c.strStands);
        EXPECT_EQ(widget.Coord1024Edit()->text(), c.strUnits);
        EXPECT_EQ(widget.GetCoordText(), c.strStands);
        unsigned long x = 0;
        unsigned long y = 0;
        ASSERT_EQ(widget.Get1024Coord(x, y), c.bComplete);
        double lon = 0;
        double lat = 0;
        EXPECT_EQ(widget.GetWGS84Coord(lon, lat), c.bComplete);
        if (c.bComplete)
        {
            EXPECT_EQ(x, c.ulLon);
            EXPECT_EQ(y, c.ulLat);
            // The degrees come from the stored whole units, not from the typed text: 116.0000001
            // comes back as 427622400 / 3686400 = 116.
            EXPECT_DOUBLE_EQ(lon, c.ulLon / 3686400.0);
        }
    }
}

TEST(CoordWidget, MapUnitsAreTruncatedAndShownInDegrees)
{
    QCoordWidget widget;
    QSignalSpy axes(&widget, &QCoordWidget::PostAxexUpdate);
    SelectSystem(widget, 1);
    // One change of the combo gives one signal, and it carries the new index.
    ASSERT_EQ(axes.count(), 1);
    EXPECT_EQ(axes[0][0].toInt(), 1);
    EXPECT_TRUE(widget.WGS84Edit()->isReadOnly());
    EXPECT_FALSE(widget.Coord1024Edit()->isReadOnly());
    EXPECT_EQ(widget.Coord1024Edit()->styleSheet(), "background-color:rgb(255,255,255)");

    Type(widget.Coord1024Edit(), "1.9,2");
    EXPECT_EQ(widget.Coord1024Edit()->text(), "1.9,2");
    // The degrees show the truncated 1, not 1.9: 1 / 3686400 is about 0.00000027, which rounds to
    // 0.0000003, while 1.9 would give 0.0000005.
    EXPECT_EQ(widget.WGS84Edit()->text(), "0.0000003,0.0000005");
    // The map-unit field holds a decimal, which the pattern accepts: the
    // stored coordinate is the truncated one.
    unsigned long x = 0;
    unsigned long y = 0;
    ASSERT_TRUE(widget.Get1024Coord(x, y));
    EXPECT_EQ(x, 1u);
    EXPECT_EQ(y, 2u);
    // The text getter returns the field as typed, so it can hold more than the stored coordinate,
    // which is 1,2.
    EXPECT_EQ(widget.GetCoordText(), "1.9,2");

    // A partial text empties the other field and keeps the last coordinate.
    Type(widget.Coord1024Edit(), "5,");
    EXPECT_EQ(widget.WGS84Edit()->text(), "");
    double lon = 0;
    double lat = 0;
    // Both getters look at the present text, so they refuse although a complete coordinate was
    // entered before.
    EXPECT_FALSE(widget.GetWGS84Coord(lon, lat));
    EXPECT_FALSE(widget.Get1024Coord(x, y));
}

TEST(CoordWidget, SwitchingTheSystemKeepsTextsAndCoordinate)
{
    QCoordWidget widget;
    Type(widget.WGS84Edit(), "116.5,40");
    SelectSystem(widget, 1);
    EXPECT_EQ(widget.WGS84Edit()->text(), "116.5,40");
    EXPECT_EQ(widget.Coord1024Edit()->text(), "429465600,147456000");
    // GetCoordText follows the editable field, which is now the one in map units.
    EXPECT_EQ(widget.GetCoordText(), "429465600,147456000");
    unsigned long x = 0;
    unsigned long y = 0;
    ASSERT_TRUE(widget.Get1024Coord(x, y));
    EXPECT_EQ(x, 429465600u);
    // The read-only field cannot be typed into.
    positiontest::TypeText(widget.WGS84Edit(), "9");
    EXPECT_EQ(widget.WGS84Edit()->text(), "116.5,40");
}

TEST(CoordWidget, PatternAndNumberReading)
{
    QCoordWidget widget;
    // Both numbers need digits on each side of a decimal point that is there, with no sign or
    // blank and exactly one separator.
    const struct
    {
        QString strText;
        bool bValid;
        double a;
        double b;
    } cases[] = {
        {"116.5,40", true, 116.5, 40},
        {"1" + FULL_WIDTH_COMMA + "2.25", true, 1, 2.25},
        {"116.5", false, 0, 0},
        {"-1,2", false, 0, 0},
        {"1 ,2", false, 0, 0},
        {"1,2,3", false, 0, 0},
        {"1.,2", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.strText.toStdString());
        EXPECT_EQ(widget.isCoordValid(c.strText), c.bValid);
        double a = -1;
        double b = -1;
        // The reader has to accept exactly what the pattern accepts, so both are held against the
        // same flag.
        ASSERT_EQ(widget.QStringToCoord(c.strText, a, b), c.bValid);
        if (c.bValid)
        {
            EXPECT_DOUBLE_EQ(a, c.a);
            EXPECT_DOUBLE_EQ(b, c.b);
        }
    }
    // A number too large for the map-unit range is held at the bound.
    const QStringList texts = widget.CoordToString(1e30, 1, 1);
    EXPECT_EQ(texts.value(1), "18446744073709551615,1");
}

}  // namespace
