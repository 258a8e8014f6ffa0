// Shared by the main-view tests: a fresh settings directory set before the
// first QSettings use, the program's debug log on, and a scene of display
// and sensor items over a real MainView.
#pragma once

#include <QApplication>
#include <QLoggingCategory>
#include <QSettings>
#include <QTest>
#include <cmath>
#include <memory>

#include "core/my_display_item.h"
#include "core/my_sensor_item.h"
#include "core/controller/view_controller.h"
#include "view_controller_test_access.h"
#include "settings/settings_store.h"
#include "temporary_config_home.h"
#include "view/main_view.h"

namespace view_test {

// The stored links as the settings file on disk holds them (empty display
// parts kept, so a link stored as "no display" shows).
inline QMap<QString, QString> storedLinksOnDisk()
{
    const QString path = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Kelvora/Orvane.conf");
    const QSettings file(path, QSettings::IniFormat);
    QMap<QString, QString> links;
    const QString text = file.value(QStringLiteral("SensorDisplayMapList")).toString();
    for (const QString& item : text.split(QLatin1Char('#'), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char('='));
        if (parts.size() == 2)
            links.insert(parts[0], parts[1]);
    }
    return links;
}

// A controller with the given displays and sensors, the links derived from
// the given stored text, and a shown MainView over it.
class Scene {
public:
    Scene(const QList<std::uint32_t>& displayIds, const QStringList& sensorIds, const QString& storedText,
          bool showView = true)
        : controller(ViewController::Platform{})
    {
        settings::write(settings::SensorDisplayMapList, storedText);
        controller.setViewSize(QSizeF(600, 400));
        {
            const std::lock_guard lock(tablesOf(controller).pAccCriticical);
            for (std::uint32_t id : displayIds) {
                auto display = std::make_shared<MyDisplayItem>();
                display->MyIni();
                display->deviceID = id;
                display->showIndex = int(tablesOf(controller).pDisplayArray.size());
                tablesOf(controller).pDisplayArray.append(display);
            }
            for (const QString& id : sensorIds) {
                auto sensor = std::make_shared<MySensorItem>();
                sensor->sensorIDStr = id;
                tablesOf(controller).pSensorArray.append(sensor);
            }
            controller.RefreshDisplayAndSensorMaps();
        }
        view = std::make_unique<MainView>(&controller);
        if (showView)
            view->show();
    }

    bool shown()
    {
        if (!QTest::qWaitForWindowExposed(view.get()))
            return false;
        view->repaint(); // lays the items out
        return true;
    }

    MySensorItem* sensor(int i) { return tablesOf(controller).pSensorArray.at(i).get(); }
    MyDisplayItem* display(int i) { return tablesOf(controller).pDisplayArray.at(i).get(); }

    // The widget point of a view point (origin bottom left).
    QPoint widgetPoint(QPointF viewPoint) const { return view->toWidgetPoint(viewPoint).toPoint(); }

    // Drags a sensor so that its centre, as the drop computes it, ends at
    // (cx, cy): the press is at the whole part of its centre, so the grab
    // offset leaves only a fraction below one, which the drop truncates.
    void dragSensorTo(int index, int cx, int cy)
    {
        const QRectF frame = sensor(index)->frame();
        const QPointF press(std::floor(frame.center().x()), std::floor(frame.center().y()));
        const QPoint from = widgetPoint(press);
        const QPoint to = widgetPoint(QPointF(cx, cy));
        QTest::mousePress(view.get(), Qt::LeftButton, {}, from);
        QTest::mouseMove(view.get(), (from + to) / 2);
        QTest::mouseMove(view.get(), to);
        QTest::mouseRelease(view.get(), Qt::LeftButton, {}, to);
    }

    ViewController controller;
    std::unique_ptr<MainView> view;
};

// Sets a fresh XDG_CONFIG_HOME, then runs the test object.
template <typename Test> int runTests(int argc, char** argv)
{
    TemporaryConfigHome config;
    if (!config.use())
        return 2;
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kelvora"));
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    // QTest prints every log line with the test it belongs to.
    QLoggingCategory::setFilterRules(QStringLiteral("orvane.*.debug=true"));
    Test test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace view_test
