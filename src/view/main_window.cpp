#include "view/main_window.h"

#include "core/view_controller.h"

MainWindow::MainWindow(ViewController* controller, QWidget* parent)
    : QWidget(parent), m_controller(controller)
{
    setWindowTitle(QStringLiteral("Orvane"));
    setFixedSize(600, 400);
    controller->setViewSize(QSizeF(size()));
    connect(controller, &ViewController::redrawRequested, this, qOverload<>(&QWidget::update));
}
