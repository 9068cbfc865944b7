#pragma once

#include <QString>
#include <QTest>
#include <QWidget>

namespace positiontest {

// Types the text into the widget key by key, as a user would; unlike
// QTest::keyClicks it also types characters outside ASCII (the full-width
// comma).
inline void TypeText(QWidget* pWidget, const QString& strText)
{
    for (const QChar ch : strText)
        QTest::sendKeyEvent(QTest::Click, pWidget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

}  // namespace positiontest
