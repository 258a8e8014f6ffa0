// A controller over a fake display backend, with a real settings file.
#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "core/process_values.h"
#include "core/sensor_id.h"
#include "core/controller/view_controller.h"
#include "view_controller_test_access.h"
#include "fake_display_backend.h"
#include "qt_printers.h"
#include "settings/global_params.h"
#include "settings/settings_store.h"

class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings::write(settings::SensorDisplayMapList, QString());
        settings::write(settings::DisableSensor, false);
        process::currentEdition.store(-1);
        makeController();
    }

    void TearDown() override { drain(); }

    // A fresh controller, as at a new start, over the same stored settings.
    void makeController(bool withFallback = true)
    {
        controller.reset();
        ViewController::Platform platform;
        platform.display = &display;
        platform.fallbackDisplay = withFallback ? &fallback : nullptr;
        controller = std::make_unique<ViewController>(platform);
        controller->viewDidLoad();
        QObject::connect(controller.get(), &ViewController::redrawRequested, [this] { ++redraws; });
        drain();
        redraws = 0;
    }

    // Runs every queued call.
    static void drain()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    static RegDeviceParam sensor(std::int64_t uid, std::uint32_t instance = 1,
                                 std::int32_t connection = kConnectionSerial, std::uint8_t edition = 0,
                                 std::uint16_t functions = 0)
    {
        RegDeviceParam p;
        p.uid = uid;
        p.instanceId = instance;
        p.connectionType = connection;
        p.edition = edition;
        p.moduleFunctions = functions;
        return p;
    }

    void attach(const QList<std::uint32_t>& numbers)
    {
        display.setScreens(FakeDisplayBackend::monitors(numbers));
        drain();
    }

    static QString stored() { return settings::readString(settings::SensorDisplayMapList); }
    static void store(const QString& text) { settings::write(settings::SensorDisplayMapList, text); }
    static void setSensorsDisabled(bool on) { process::globalParams()->setDisableSensor(on); }

    std::shared_ptr<MySensorItem> sensorItem(std::int64_t uid)
    {
        const QString id = sensorIdString(uid);
        const std::lock_guard lock(tablesOf(*controller).pAccCriticical);
        for (const auto& s : std::as_const(tablesOf(*controller).pSensorArray))
            if (s->sensorIDStr == id)
                return s;
        return nullptr;
    }

    // The display number the sensor is linked to, 0 when unlinked or absent.
    std::uint32_t linkedNumber(std::int64_t uid)
    {
        const auto s = sensorItem(uid);
        const std::lock_guard lock(tablesOf(*controller).pAccCriticical);
        return s && s->linkedDisplay ? s->linkedDisplay->deviceID : 0;
    }

    // Both directions of every link agree.
    void expectLinksConsistent()
    {
        const std::lock_guard lock(tablesOf(*controller).pAccCriticical);
        for (const auto& d : std::as_const(tablesOf(*controller).pDisplayArray)) {
            if (d->linkedSensor) {
                EXPECT_EQ(d->linkedSensor->linkedDisplay, d.get());
            }
        }
        for (const auto& s : std::as_const(tablesOf(*controller).pSensorArray)) {
            if (s->linkedDisplay) {
                EXPECT_EQ(s->linkedDisplay->linkedSensor, s.get());
            }
        }
    }

    FakeDisplayBackend display{QStringLiteral("fake-primary")};
    FakeDisplayBackend fallback{QStringLiteral("fake-fallback")};
    std::unique_ptr<ViewController> controller;
    int redraws = 0;
};
