#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QRegExpValidator;

// Entry of one coordinate in either of two systems, shown converted into the
// other as it is typed: system 0 "WGS84" (degrees), system 1 "1024坐标"
// (map units of 1/3,686,400 degree). Only the field of the selected system is
// editable. Both fields accept non-negative numbers only: digits with an
// optional decimal part, an ASCII or full-width comma, and a second number.
// GUI thread only.
class QCoordWidget : public QWidget
{
    Q_OBJECT

public:
    // The whole-text pattern of a coordinate and the pattern of one number
    // in it.
    static const QString COORD_PATTERN;
    static const QString NUMBER_PATTERN;

    explicit QCoordWidget(QWidget* parent = nullptr);

    // The numbers of the text in order, each search starting where the
    // previous match ended.
    static QStringList NumbersOf(const QString& strText);

    // The current coordinate in map units; false (x, y untouched) when the
    // 1024 field does not hold a complete coordinate.
    bool Get1024Coord(unsigned long& x, unsigned long& y);
    // The current coordinate in degrees; false (lon, lat untouched) when the
    // WGS84 field does not hold a complete coordinate.
    bool GetWGS84Coord(double& lon, double& lat);
    // The text of the selected system's field.
    QString GetCoordText();
    // True when the whole text is a complete coordinate.
    bool isCoordValid(QString strText);
    // The two numbers of a complete coordinate text (C locale); false when
    // the text is not one.
    bool QStringToCoord(const QString& strText, double& a, double& b);
    // Stores (a, b), given in system index, as the current coordinate in
    // whole map units (truncated) and returns its texts: degrees with seven
    // decimals, then map units.
    QStringList CoordToString(double a, double b, int index);

    int GetAxesIndex() const;
    QLineEdit* WGS84Edit() const { return m_pWGS84Edit; }
    QLineEdit* Coord1024Edit() const { return m_p1024Edit; }
    QComboBox* AxesCombo() const { return m_pAxesCombo; }

signals:
    // The selected system changed.
    void PostAxexUpdate(int index);

public slots:
    void HandleAxesUpdate(int index);
    void HandleCoordChanged(QString strText);

private:
    void InitAxes();
    void InitEdits();
    void InitLayout();
    void InitEvent();
    QLineEdit* EditOf(int index) const;

    QComboBox* m_pAxesCombo = nullptr;
    QLineEdit* m_pWGS84Edit = nullptr;
    QLineEdit* m_p1024Edit = nullptr;
    QRegExpValidator* m_pValidator = nullptr;
    unsigned long m_ulLon = 0;  // map units
    unsigned long m_ulLat = 0;
};
