#pragma once

#include <QWidget>

class QListWidget;
class QStackedWidget;

// A page container: a title list (at most 80 pixels wide) at the left and a
// page stack to its right; row i of the list shows page i. GUI thread only.
class QListTabWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QListTabWidget(QWidget* parent = nullptr);

    // Appends a title row (centred text, 48 x 48 size hint) and the page;
    // the stack takes the page over.
    void AppendMenuWidget(QWidget* page, QString title);

    QListWidget* GetTitleList() const { return m_pTitleList; }
    QStackedWidget* GetPageStack() const { return m_pPageStack; }

public slots:
    // Shows page index of the stack (an index outside it changes nothing).
    void HandlePageChanged(int index);

protected:
    void InitLayout();
    void InitListMenu();

    QListWidget* m_pTitleList = nullptr;
    QStackedWidget* m_pPageStack = nullptr;
};
