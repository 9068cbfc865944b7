#pragma once

#include <QMainWindow>

#include "MapView/QConfig.h"

class QListWidget;
class QStackedWidget;
class QPageNavigator;

// The program's one top-level window: a strip of module icons (at most 72
// pixels high) above a page stack, row i of the strip showing page i; the
// navigation page is its one module page. It owns the window settings, read
// from "config/hmiconfig.ini" when it is built; every widget that reads them
// gets a pointer to this one object. GUI thread only.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Reads the settings, lays out the strip and the stack and, unless the
    // settings' version switch (Version/Test) is on, appends the navigation
    // page.
    explicit MainWindow(QWidget* parent = nullptr);
    // Destroys the pages before the settings, which the map view still
    // reads while it goes.
    ~MainWindow() override;

    // Appends a page with an icon (an empty icon when the picture cannot be
    // read; the page is appended all the same).
    void AppendMenuWidget(QWidget* page, QString iconPath);
    // Gives back the engine resources of the pages (the navigation page's
    // Release); nothing without a page. Called once, after the event loop
    // and before the engine stops.
    void Release();

    QConfig* GetConfig() { return &m_config; }
    QListWidget* GetIconStrip() const { return m_pIconStrip; }
    QStackedWidget* GetPageStack() const { return m_pPageStack; }
    // Null under the version switch.
    QPageNavigator* GetNavigator() const { return m_pNavigator; }

public slots:
    void HandlePageChanged(int index);

protected:
    void InitLayout();
    void InitMainMenu();

private:
    QWidget* m_pCentral = nullptr;
    QListWidget* m_pIconStrip = nullptr;
    QStackedWidget* m_pPageStack = nullptr;
    QPageNavigator* m_pNavigator = nullptr;
    QConfig m_config;
};
