#pragma once

#include <deque>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

namespace mapviewtest {

// Answers the popup menus and modal message boxes that the code under test
// opens while the test waits in their event loops: each menu picks the next
// queued entry (by its exact text; none queued: the menu is closed), each
// message box has its title and text recorded and is closed with OK.
class ModalAnswerer
{
public:
    ModalAnswerer()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Answer(); });
        m_timer.start();
    }

    // The entry the next menu picks.
    void Pick(const QString& entry) { m_entries.push_back(entry); }

    struct Box
    {
        QString title;
        QString text;
        int buttons;
    };
    std::vector<Box> boxes;
    int menus = 0;

private:
    // The answer runs as a queued call, outside the timer's own slot: a
    // timer does not fire again while its slot runs, and the answer may open
    // the next modal box.
    void Answer()
    {
        if (m_bPending)
            return;
        m_bPending = true;
        QTimer::singleShot(0, &m_timer, [this] {
            m_bPending = false;  // an answer that blocks lets the next one in
            AnswerNow();
        });
    }
    void AnswerNow()
    {
        if (auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
        {
            boxes.push_back({pBox->windowTitle(), pBox->text(), static_cast<int>(pBox->buttons().size())});
            QAbstractButton* pOk = pBox->button(QMessageBox::Ok);
            if (pOk != nullptr)
                pOk->click();
            else
                pBox->reject();
            return;
        }
        auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (pMenu == nullptr)
            return;
        ++menus;
        QAction* pChosen = nullptr;
        if (!m_entries.empty())
        {
            for (QAction* pAction : pMenu->actions())
            {
                if (pAction->text() == m_entries.front())
                    pChosen = pAction;
            }
            m_entries.pop_front();
        }
        if (pChosen == nullptr)
        {
            pMenu->close();
            return;
        }
        pMenu->setActiveAction(pChosen);
        QTest::keyClick(pMenu, Qt::Key_Return);
    }

    QTimer m_timer;
    std::deque<QString> m_entries;
    bool m_bPending = false;
};

}  // namespace mapviewtest
