// The main window. A plain window for now; its own title bar and the item
// drawing come with the window work.
#pragma once

#include <QWidget>

class ViewController;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(ViewController* controller, QWidget* parent = nullptr);

private:
    ViewController* m_controller;
};
