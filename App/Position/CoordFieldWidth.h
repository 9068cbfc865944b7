#pragma once

// How wide the position panel's coordinate fields must be to show a
// coordinate whole.
#include <QFontMetrics>
#include <QLineEdit>
#include <QMargins>
#include <QStyle>
#include <QStyleOptionFrame>

namespace coordunits {

// The widest coordinate texts the fields show, "longitude,latitude": in
// degrees with seven decimals, and in map units.
inline const char* const WIDEST_DEGREES_TEXT = "-180.0000000,-90.0000000";
inline const char* const WIDEST_UNITS_TEXT = "-663552000,-331776000";

// Keeps the field at least as wide as the text needs, frame, margins and
// cursor included: a layout short of room then squeezes something else
// instead of scrolling part of the number out of view.
inline void KeepWideEnoughFor(QLineEdit& edit, const QString& strText)
{
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QFontMetrics metrics = edit.fontMetrics();
    const QMargins margins = edit.textMargins() + edit.contentsMargins();
    // The edit keeps two pixels beside its text on each side, one more for
    // the cursor.
    const int iText = metrics.horizontalAdvance(strText) + 2 * 2 + 1 + margins.left() + margins.right();
    const QSize size =
        edit.style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(iText, metrics.height()), &edit);
    edit.setMinimumWidth(size.width());
}

}  // namespace coordunits
