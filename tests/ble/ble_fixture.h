// A controller over a fake BLE central, with a real settings file and the
// dialog hooks cleared; the program's log is printed when a test fails.
#pragma once

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>

#include "ble/ble_dialog_hooks.h"
#include "core/process_values.h"
#include "core/controller/view_controller.h"
#include "fake_ble_central.h"
#include "links/ble_connection.h"
#include "links/ble_manager.h"
#include "log_capture.h"
#include "qt_printers.h"
#include "settings/settings_store.h"
#include "wait_until.h"

inline const QString kSensorA = QStringLiteral("AA:BB:CC:DD:EE:01");
inline const QString kSensorB = QStringLiteral("AA:BB:CC:DD:EE:02");
inline const QString kSensorC = QStringLiteral("AA:BB:CC:DD:EE:03");

// The add-device dialog as the discovery handler sees it.
class RecordingAddDialog final : public AddBleDeviceHook {
public:
    void HandleBLEDeviceReceived(const BlePeripheralPtr& peripheral) override
    {
        const QMutexLocker lock(&m_mutex);
        m_offered.append(peripheral->identifier());
        m_threads.append(QThread::currentThread()->objectName());
    }
    QStringList offered() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_offered;
    }
    // The name of the thread of each call.
    QStringList threads() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_threads;
    }

private:
    mutable QMutex m_mutex;
    QStringList m_offered;
    QStringList m_threads;
};

// The device-manager dialog as the central sees it.
class RecordingDeviceManager final : public BleDeviceManagerHook {
public:
    void localBluetoothDeviceOpenNotify(bool open) override
    {
        const QMutexLocker lock(&m_mutex);
        m_told.append(open);
    }
    QList<bool> told() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_told;
    }

private:
    mutable QMutex m_mutex;
    QList<bool> m_told;
};

class BleControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        log.install();
        gAddBLEDeviceVC.store(nullptr);
        gBLEDeviceManagerVC.store(nullptr);
        gLocalBluetoothOpen.store(false);
        settings::write(settings::BLEDeviceList, QString());
    }

    void TearDown() override
    {
        stop();
        gAddBLEDeviceVC.store(nullptr);
        gBLEDeviceManagerVC.store(nullptr);
        if (HasFailure())
            log.print();
    }

    // A controller started as at a program start, over the given stored list,
    // published, with the radio on.
    // A link clock, when given, drives every link's control thread.
    void start(const QString& storedList = QString(), bool powerOn = true,
               std::shared_ptr<LinkClock> linkClock = {})
    {
        settings::write(settings::BLEDeviceList, storedList);
        ViewController::Platform platform;
        platform.bleCentral = &central;
        platform.linkClock = std::move(linkClock);
        controller = std::make_unique<ViewController>(platform);
        QObject::connect(controller.get(), &ViewController::bleConnectingIndicatorChanged,
                         [this](bool visible) { indicator.append(visible); });
        controller->viewDidLoad();
        process::setCurrentController(controller.get());
        ASSERT_TRUE(waitUntil([this] { return central.count(QStringLiteral("start")) == 1; }));
        if (powerOn) {
            central.reportState(BleCentral::kPoweredOn);
            ASSERT_TRUE(waitUntil([this] { return central.count(QStringLiteral("scan")) == 1; }));
        }
        drain();
        indicator.clear();
    }

    // The links' threads end after the controller, and one that ends late
    // reaches whichever controller is current then: the next test's, whose
    // indicator it hides. So the next test starts only once they have ended.
    void stop()
    {
        std::vector<std::weak_ptr<BLEConnection>> links;
        if (controller && controller->bleManager())
            for (const QString& identifier : {kSensorA, kSensorB, kSensorC})
                if (const auto made = controller->bleManager()->connectionFor(identifier))
                    links.push_back(made);
        controller.reset();
        process::setCurrentController(nullptr);
        EXPECT_TRUE(waitUntil([&links] {
            return std::all_of(links.begin(), links.end(), [](const auto& l) { return l.expired(); });
        })) << "a BLE link thread did not end";
    }

    // Waits until every event the central reported so far has been handled on
    // "centralQueue" (the handlers are queued behind the central's signals),
    // then runs the main thread's posts.
    void settle()
    {
        std::atomic<bool> done{false};
        central.onOwnThread([this, &done] { central.onOwnThread([&done] { done = true; }); });
        ASSERT_TRUE(waitUntil([&done] { return done.load(); }));
        drain();
    }

    static void drain()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    std::shared_ptr<BLEConnection> link(const QString& identifier) const
    {
        return controller->bleManager()->connectionFor(identifier);
    }

    LogCapture log;
    FakeBleCentral central;
    std::unique_ptr<ViewController> controller;
    QList<bool> indicator; // every change the window was told of, in order
};
