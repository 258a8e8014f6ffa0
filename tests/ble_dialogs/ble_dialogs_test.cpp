// The device-manager and add-device dialogs on the real widgets, over a
// controller whose BLE central is a fake: the stored list, the controller's
// table, what the central is asked, the alerts and the Bluetooth-off notice;
// and the main window's Bluetooth button, tray entry and connecting indicator.
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <memory>

#include "ble/ble_dialog_hooks.h"
#include "dialogs/ble/add_ble_device_view_controller.h"
#include "dialogs/ble/ble_device_manager_view_controller.h"
#include "dialogs/ble/ble_device_table_model.h"
#include "chrome/application_hider.h"
#include "chrome/busy_spinner.h"
#include "chrome/my_custom_window.h"
#include "chrome/my_ns_text_field_cell.h"
#include "chrome/orvane_tray_icon.h"
#include "core/process_values.h"
#include "core/controller/view_controller.h"
#include "view_controller_test_access.h"
#include "fake_ble_central.h"
#include "log_capture.h"
#include "links/ble_manager.h"
#include "platform/translations/app_translations.h"
#include "recording_alert_presenter.h"
#include "sensor_frames.h"
#include "settings/device_key_setting.h"
#include "settings/settings_store.h"
#include "temporary_config_home.h"

namespace {

const QString kA = QStringLiteral("AA:BB:CC:DD:EE:01");
const QString kB = QStringLiteral("AA:BB:CC:DD:EE:02");
const QString kC = QStringLiteral("AA:BB:CC:DD:EE:03");

QString stored() { return settings::readString(settings::BLEDeviceList); }

QStringList names(const BLEDeviceItemList& items)
{
    QStringList out;
    for (const BLEDeviceItem& item : items)
        out.append(item.deviceName);
    return out;
}

QImage imageOf(const QVariant& decoration) { return decoration.value<QPixmap>().toImage(); }

QImage resourceAt25(const char* name)
{
    return QPixmap(QLatin1String(name))
        .scaled(25, 25, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        .toImage();
}

void selectRow(QTableView* table, int row)
{
    table->selectRow(row);
    QCOMPARE(table->selectionModel()->selectedRows().size(), 1);
}

} // namespace

class BleDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.use());
        m_log.install();
    }

    void cleanup()
    {
        m_window.reset();
        m_manager.reset();
        m_controller.reset();
        process::setCurrentController(nullptr);
        m_central.reset();
        gAddBLEDeviceVC.store(nullptr);
        gBLEDeviceManagerVC.store(nullptr);
        gLocalBluetoothOpen.store(false);
        m_alerts.alerts.clear();
        gLocalBluetoothState.store(kBluetoothStateNotReported);
        m_peripherals.clear();
    }

    void alertsWithoutASelectedRow()
    {
        start(kA + "=Zenta-1");
        openManager();
        m_manager->deleteButton()->click();
        QCOMPARE(stored(), kA + "=Zenta-1");
        QCOMPARE(m_manager->bleDeviceDataArray().size(), 1);

        m_manager->addButton()->click();
        AddBLEDeviceViewController* add = m_manager->addDeviceDialog();
        QVERIFY(add);
        add->addButton()->click();
        QVERIFY(add->isVisible());
        QCOMPARE(stored(), kA + "=Zenta-1");

        const QList<Alert> alerts = m_alerts.alerts;
        QCOMPARE(alerts.size(), 2);
        QCOMPARE(alerts[0].messageText, QStringLiteral("错误提示"));
        QCOMPARE(alerts[0].informativeText, QStringLiteral("请先选择蓝牙项再点击删除。"));
        QCOMPARE(alerts[0].buttonTitle, QStringLiteral("确定"));
        QCOMPARE(alerts[1].messageText, QStringLiteral("错误提示"));
        QCOMPARE(alerts[1].informativeText, QStringLiteral("请先选择蓝牙项再点击添加。"));
        QCOMPARE(alerts[1].buttonTitle, QStringLiteral("确定"));
    }

    void tablesAndWindows()
    {
        start(kA + "=Zenta-1#" + kB + "=Zenta-2");
        openManager();
        QTableView* table = m_manager->bleDeviceTableView();
        auto* model = qobject_cast<BleDeviceTableModel*>(table->model());
        QVERIFY(model);
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->headerData(0, Qt::Horizontal, BleDeviceTableModel::kColumnIdentifierRole).toString(),
                 QStringLiteral("bleManagerStatusImage"));
        QCOMPARE(model->headerData(1, Qt::Horizontal, BleDeviceTableModel::kColumnIdentifierRole).toString(),
                 QStringLiteral("bleManagerDeviceName"));
        QCOMPARE(model->index(1, 1).data().toString(), QStringLiteral("Zenta-2"));
        QCOMPARE(imageOf(model->index(0, 0).data(Qt::DecorationRole)), resourceAt25(":/bleDisconnect.png"));
        QCOMPARE(table->rowHeight(0), 40);
        QCOMPARE(table->rowHeight(1), 40);
        QVERIFY(!m_manager->windowTitle().isEmpty());
        QCOMPARE(m_manager->minimumSize(), m_manager->maximumSize());

        m_manager->addButton()->click();
        AddBLEDeviceViewController* add = m_manager->addDeviceDialog();
        QVERIFY(add && QTest::qWaitForWindowExposed(add));
        QVERIFY(add->searchingProgressIndicator()->isAnimating());
        QCOMPARE(add->minimumSize(), add->maximumSize());
        m_central->advertise(peripheral(kC, "Zenta-3"));
        QTRY_COMPARE(add->bleDeviceTableView()->model()->rowCount(), 1);
        QAbstractItemModel* addModel = add->bleDeviceTableView()->model();
        QCOMPARE(
            addModel->headerData(0, Qt::Horizontal, BleDeviceTableModel::kColumnIdentifierRole).toString(),
            QStringLiteral("bleIconImage"));
        QCOMPARE(
            addModel->headerData(1, Qt::Horizontal, BleDeviceTableModel::kColumnIdentifierRole).toString(),
            QStringLiteral("bleDeviceName"));
        QCOMPARE(imageOf(addModel->index(0, 0).data(Qt::DecorationRole)), resourceAt25(":/bleicon.png"));
        QCOMPARE(addModel->index(0, 1).data().toString(), QStringLiteral("Zenta-3"));
        QCOMPARE(add->bleDeviceTableView()->rowHeight(0), 67);
    }

    void addSavesAndShowsNotConnected_data()
    {
        QTest::addColumn<bool>("byDoubleClick");
        QTest::newRow("Add button") << false;
        QTest::newRow("double-click") << true;
    }

    void addSavesAndShowsNotConnected()
    {
        QFETCH(bool, byDoubleClick);
        start(kA + "=Zenta-1");
        openManager();
        m_manager->addButton()->click();
        QPointer<AddBLEDeviceViewController> add = m_manager->addDeviceDialog();
        QVERIFY(add && QTest::qWaitForWindowExposed(add));
        QVERIFY(gAddBLEDeviceVC.load());

        m_central->advertise(peripheral(kB, "Zenta-2"));
        m_central->advertise(peripheral(kC, "Zenta-3"));
        QTRY_COMPARE(add->bleDeviceTableView()->model()->rowCount(), 2);
        QTableView* table = add->bleDeviceTableView();
        if (byDoubleClick) {
            // A double-click below the rows adds nothing.
            const QPoint below(20, table->viewport()->height() - 3);
            QVERIFY(!table->indexAt(below).isValid());
            QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, below);
            QVERIFY(add->isVisible());
            const QRect second = table->visualRect(table->model()->index(1, 1));
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, second.center(), 500);
            QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, second.center());
        } else {
            selectRow(table, 1);
            add->addButton()->click();
        }

        QCOMPARE(stored(), kA + "=Zenta-1#" + kC + "=Zenta-3");
        QTRY_VERIFY(!add);
        QVERIFY(!gAddBLEDeviceVC.load());
        QCOMPARE(names(m_manager->bleDeviceDataArray()), (QStringList{"Zenta-1", "Zenta-3"}));
        QAbstractItemModel* model = m_manager->bleDeviceTableView()->model();
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(imageOf(model->index(1, 0).data(Qt::DecorationRole)), resourceAt25(":/bleDisconnect.png"));
        // Nothing was connected while the add-device dialog was open.
        QCOMPARE(m_central->countStartingWith(QStringLiteral("connect")), 0);

        // The new sensor takes part in automatic connection once the device manager closes.
        {
            const std::lock_guard lock(tablesOf(*m_controller).pBleListAccLock);
            QCOMPARE(tablesOf(*m_controller).pSavedBleDeviceMap.count(kC), 0u);
        }
        m_manager->close();
        QVERIFY(!gBLEDeviceManagerVC.load());
        {
            const std::lock_guard lock(tablesOf(*m_controller).pBleListAccLock);
            QCOMPARE(tablesOf(*m_controller).pSavedBleDeviceMap.count(kC), 1u);
        }
        m_central->advertise(peripheral(kC, "Zenta-3"));
        QTRY_COMPARE(m_central->count(QStringLiteral("connect ") + kC), 1);
    }

    // What a sensor advertises is its own: it reaches the log as one line each,
    // its control characters escaped, saved or deleted.
    void advertisedNamesAndIdentifiersLoggedEscaped()
    {
        start();
        openManager();
        m_manager->addButton()->click();
        QPointer<AddBLEDeviceViewController> add = m_manager->addDeviceDialog();
        QVERIFY(add);
        m_log.clear();
        const QString forged = QStringLiteral("\x1b[31m\nforged: line");
        auto odd = fakePeripheral(QStringLiteral("AA:BB:CC:DD:EE:09\r") + forged, "Zenta" + forged);
        m_central->advertise(odd);
        QTRY_COMPARE(add->bleDeviceTableView()->model()->rowCount(), 1);
        selectRow(add->bleDeviceTableView(), 0);
        add->addButton()->click();
        QTRY_VERIFY(!add);
        QCOMPARE(m_manager->bleDeviceDataArray().size(), 1);
        selectRow(m_manager->bleDeviceTableView(), 0);
        m_manager->deleteButton()->click();
        QTRY_VERIFY(m_log.contains(QStringLiteral("Deleting saved BLE sensor")));
        QVERIFY(m_log.contains(
            QStringLiteral("Add-device dialog: sensor AA:BB:CC:DD:EE:09\\r\\u001b[31m\\nforged")));
        for (const QString& line : m_log.lines())
            QVERIFY2(!line.contains(u'\x1b') && !line.contains(u'\n') && !line.contains(u'\r'),
                     qPrintable(line.toUtf8().toPercentEncoding(" :\"()")));
    }

    void savedSensorNeverOfferedAndRepeatsListedOnce()
    {
        start(kA + "=Zenta-1");
        openManager();
        m_manager->addButton()->click();
        AddBLEDeviceViewController* add = m_manager->addDeviceDialog();
        QVERIFY(add);
        const BlePeripheralPtr a = peripheral(kA, "Zenta-1");
        const BlePeripheralPtr b = peripheral(kB, "Zenta-2");
        for (int i = 0; i < 10; ++i) {
            m_central->advertise(a);
            m_central->advertise(b);
        }
        m_central->advertise(peripheral(kC, "Zenta-3"));
        QTRY_COMPARE(add->bleDeviceTableView()->model()->rowCount(), 2);
        QCOMPARE(names(add->bleDeviceDataArray()), (QStringList{"Zenta-2", "Zenta-3"}));
        QCOMPARE(m_central->countStartingWith(QStringLiteral("connect")), 0);
    }

    // The sensor leaves the stored list, the controller's table and, once its
    // connection has closed, the main view.
    void deleteOfAConnectedSensor()
    {
        start(kA + "=Zenta-1#" + kB + "=Zenta-2");
        const BlePeripheralPtr a = peripheral(kA, "Zenta-1");
        m_central->advertise(a);
        QTRY_COMPARE(m_central->count(QStringLiteral("connect ") + kA), 1);
        QTRY_VERIFY(m_controller->bleManager()->connectionFor(kA));
        sendDeviceInformation(a, 0x00A1B2C3D4E5F6);
        QTRY_VERIFY(m_controller->GetBLEDeviceStatus(kA));
        QCOMPARE(sensorCount(), 1);

        openManager();
        QAbstractItemModel* model = m_manager->bleDeviceTableView()->model();
        QCOMPARE(imageOf(model->index(0, 0).data(Qt::DecorationRole)), resourceAt25(":/bleConnect.png"));
        QCOMPARE(imageOf(model->index(1, 0).data(Qt::DecorationRole)), resourceAt25(":/bleDisconnect.png"));
        selectRow(m_manager->bleDeviceTableView(), 0);
        m_manager->deleteButton()->click();

        QCOMPARE(stored(), kB + "=Zenta-2");
        QCOMPARE(names(m_manager->bleDeviceDataArray()), QStringList{"Zenta-2"});
        QCOMPARE(model->rowCount(), 1);
        {
            const std::lock_guard lock(tablesOf(*m_controller).pBleListAccLock);
            QCOMPARE(tablesOf(*m_controller).pSavedBleDeviceMap.count(kA), 0u);
            QCOMPARE(tablesOf(*m_controller).pSavedBleDeviceMap.count(kB), 1u);
        }
        QTRY_COMPARE(m_central->count(QStringLiteral("cancel ") + kA), 1);
        QVERIFY(m_alerts.alerts.isEmpty());

        // The platform reports the disconnect: the link ends and the sensor goes.
        m_central->onOwnThread([c = m_central.get(), a] { emit c->peripheralDisconnected(a, QString()); });
        QTRY_COMPARE(sensorCount(), 0);
        // Closing the dialog brings back nothing of it.
        m_manager->close();
        const std::lock_guard lock(tablesOf(*m_controller).pBleListAccLock);
        QCOMPARE(tablesOf(*m_controller).pSavedBleDeviceMap.count(kA), 0u);
    }

    void bluetoothOffNotice()
    {
        // Opened before the central's first power report: Bluetooth counts as off.
        start(kA + "=Zenta-1", false);
        openManager();
        QVERIFY(m_manager->bleTurnOffLabel()->isVisible());
        QVERIFY(!m_manager->bleTurnOffLabel()->text().isEmpty());

        m_central->reportState(BleCentral::kPoweredOn);
        QTRY_VERIFY(m_manager->bleTurnOffLabel()->isHidden());
        m_central->reportState(4);
        QTRY_VERIFY(m_manager->bleTurnOffLabel()->isVisible());
        m_central->reportState(BleCentral::kPoweredOn);
        QTRY_VERIFY(m_manager->bleTurnOffLabel()->isHidden());

        // The add-device dialog does not seem to search while Bluetooth is off.
        m_central->reportState(4);
        QTRY_VERIFY(m_manager->bleTurnOffLabel()->isVisible());
        m_manager->addButton()->click();
        AddBLEDeviceViewController* add = m_manager->addDeviceDialog();
        QVERIFY(add && QTest::qWaitForWindowExposed(add));
        QCOMPARE(add->searchingLabel()->text(), QStringLiteral("蓝牙已关闭，请打开电脑的蓝牙。"));
        QVERIFY(!add->searchingProgressIndicator()->isAnimating());
        QVERIFY(add->searchingProgressIndicator()->isHidden());
        m_central->reportState(BleCentral::kPoweredOn);
        QTRY_COMPARE(add->searchingLabel()->text(), QStringLiteral("正在搜索附近的Zenta…"));
        QVERIFY(add->searchingProgressIndicator()->isAnimating());
        QVERIFY(add->searchingProgressIndicator()->isVisible());
        add->close();
        QTRY_VERIFY(!m_manager->addDeviceDialog());

        // A dialog opened while Bluetooth is on shows no notice.
        m_manager->close();
        m_manager.reset();
        openManager();
        QVERIFY(m_manager->bleTurnOffLabel()->isHidden());
    }

    // A Bluetooth service that is not running is told apart from an adapter
    // that is switched off, in both dialogs.
    void bluetoothNoticeSaysWhy_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("notice");
        QTest::newRow("no Bluetooth service")
            << 0 << QStringLiteral("蓝牙服务未运行，请启动电脑的蓝牙服务。");
        QTest::newRow("powered off") << 4 << QStringLiteral("蓝牙已关闭，请打开电脑的蓝牙。");
    }

    void bluetoothNoticeSaysWhy()
    {
        QFETCH(int, state);
        QFETCH(QString, notice);
        start(kA + "=Zenta-1");
        openManager();
        m_central->reportState(state);
        QTRY_VERIFY(m_manager->bleTurnOffLabel()->isVisible());
        QCOMPARE(m_manager->bleTurnOffLabel()->text(), notice);
        m_manager->addButton()->click();
        AddBLEDeviceViewController* add = m_manager->addDeviceDialog();
        QVERIFY(add && QTest::qWaitForWindowExposed(add));
        QCOMPARE(add->searchingLabel()->text(), notice);
        m_central->reportState(BleCentral::kPoweredOn);
        QTRY_VERIFY(m_manager->bleTurnOffLabel()->isHidden());
        QTRY_COMPARE(add->searchingLabel()->text(), QStringLiteral("正在搜索附近的Zenta…"));
        add->close();
        QTRY_VERIFY(!m_manager->addDeviceDialog());
    }

    void mainWindowReachesTheDialogs()
    {
        start(kA + "=Zenta-1");
        auto* content = new QWidget;
        content->setFixedSize(600, 400);
        m_window = std::make_unique<MyCustomWindow>(m_controller.get(), content);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

        // The Bluetooth button sits in the header band, above the title bar's background.
        QPushButton* button = m_window->bleSettingButton();
        QCOMPARE(m_window->childAt(button->geometry().center()), button);
        QVERIFY(!m_window->bleDeviceManager());
        QTest::mouseClick(button, Qt::LeftButton);
        QPointer<BLEDeviceManagerViewController> manager = m_window->bleDeviceManager();
        QVERIFY(manager && QTest::qWaitForWindowExposed(manager));
        QCOMPARE(names(manager->bleDeviceDataArray()), QStringList{"Zenta-1"});
        // A second click brings the same dialog forward.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(m_window->bleDeviceManager(), manager.data());
        manager->addButton()->click();
        QVERIFY(manager->addDeviceDialog() && QTest::qWaitForWindowExposed(manager->addDeviceDialog()));
        manager->close();
        QTRY_VERIFY(!manager);
        QVERIFY(!gAddBLEDeviceVC.load());
        QVERIFY(!gBLEDeviceManagerVC.load());

        // The tray's entry opens it too, bringing a hidden Orvane back first.
        m_window->hider()->setTrayAvailable(true);
        OrvaneTrayIcon tray(m_controller.get(), m_window->hider(), [this] {
            m_window->bringForward();
            m_window->bleSettingButtonClick();
        });
        QAction* entry = tray.menu()->findChild<QAction*>(QStringLiteral("bleDevicesAction"));
        QVERIFY(entry);
        QVERIFY(!entry->text().isEmpty());
        m_window->hider()->hideApplication();
        QVERIFY(m_window->isHidden());
        entry->trigger();
        QTRY_VERIFY(m_window->isVisible());
        QVERIFY(m_window->bleDeviceManager() && m_window->bleDeviceManager()->isVisible());
        m_window->bleDeviceManager()->close();
    }

    void connectingIndicatorFollowsTheController()
    {
        start();
        auto* content = new QWidget;
        content->setFixedSize(600, 400);
        m_window = std::make_unique<MyCustomWindow>(m_controller.get(), content);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        BusySpinner* spinner = m_window->bleConnectingIndicator();
        MyNSTextFieldCell* label = m_window->bleConnectingLabel();
        QVERIFY(spinner->isHidden() && label->isHidden());
        QVERIFY(!spinner->isAnimating());
        QVERIFY(!label->text().isEmpty());

        m_controller->startAnimationProgressIndicator();
        QTRY_VERIFY(spinner->isVisible());
        QVERIFY(label->isVisible());
        QVERIFY(spinner->isAnimating());
        QVERIFY(m_window->rect().contains(label->geometry()));
        QVERIFY(!label->geometry().intersects(m_window->prodEdtionLabel()->geometry()));

        m_controller->stopAnimationProgressIndicator();
        QTRY_VERIFY(spinner->isHidden());
        QVERIFY(label->isHidden());
        QVERIFY(!spinner->isAnimating());
    }

    // English readers get the English texts; Chinese readers keep the Chinese ones.
    void textsInTheReadersLanguage_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("informative");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("serviceNotice");
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates)
                                 << QStringLiteral("Bluetooth Devices")
                                 << QStringLiteral("Select a Bluetooth device first, then click Delete.")
                                 << QStringLiteral("OK")
                                 << QStringLiteral("The Bluetooth service is not running. Start this "
                                                   "computer's Bluetooth service.");
        QTest::newRow("Chinese") << QLocale(QLocale::Chinese, QLocale::China)
                                 << QStringLiteral("蓝牙设备管理")
                                 << QStringLiteral("请先选择蓝牙项再点击删除。") << QStringLiteral("确定")
                                 << QStringLiteral("蓝牙服务未运行，请启动电脑的蓝牙服务。");
    }

    void textsInTheReadersLanguage()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, title);
        QFETCH(QString, informative);
        QFETCH(QString, button);
        QFETCH(QString, serviceNotice);
        QVERIFY(installAppTranslations(locale));
        start();
        openManager();
        QCOMPARE(m_manager->windowTitle(), title);
        m_manager->deleteButton()->click();
        const QList<Alert> alerts = m_alerts.alerts;
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts[0].informativeText, informative);
        QCOMPARE(alerts[0].buttonTitle, button);
        m_central->reportState(0);
        QTRY_COMPARE(m_manager->bleTurnOffLabel()->text(), serviceNotice);
    }

private:
    void start(const QString& storedList = QString(), bool powerOn = true)
    {
        settings::write(settings::BLEDeviceList, storedList);
        m_central = std::make_unique<FakeBleCentral>();
        ViewController::Platform platform;
        platform.bleCentral = m_central.get();
        platform.alertPresenter = &m_alerts;
        m_controller = std::make_unique<ViewController>(platform);
        m_controller->viewDidLoad();
        process::setCurrentController(m_controller.get());
        QTRY_COMPARE(m_central->count(QStringLiteral("start")), 1);
        if (powerOn) {
            m_central->reportState(BleCentral::kPoweredOn);
            QTRY_COMPARE(m_central->count(QStringLiteral("scan")), 1);
            QTRY_VERIFY(gLocalBluetoothOpen.load());
        }
    }

    void openManager()
    {
        m_manager = std::make_unique<BLEDeviceManagerViewController>(m_controller.get());
        m_manager->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_manager.get()));
        QVERIFY(gBLEDeviceManagerVC.load());
    }

    // One peripheral object per device, as the central hands them out.
    BlePeripheralPtr peripheral(const QString& identifier, const char* name)
    {
        auto& known = m_peripherals[identifier];
        if (!known)
            known = fakePeripheral(identifier, QLatin1String(name));
        return known;
    }

    // The sensor's device information, arriving in a notification as over the air.
    void sendDeviceInformation(const BlePeripheralPtr& p, std::int64_t uid)
    {
        DeviceInfoReport report;
        report.uid = uid;
        report.edition = 9;
        const auto frame = MakeDeviceInfoReportFrame(report, settings::readDeviceKey());
        QVERIFY(frame.has_value());
        const QByteArray bytes(reinterpret_cast<const char*>(frame->data()), qsizetype(frame->size()));
        m_central->onOwnThread([c = m_central.get(), p, bytes] {
            emit c->valueUpdated(p, BleCharacteristic{QStringLiteral("FFE1"), QStringLiteral("/char"), 0x14},
                                 bytes, QString());
        });
    }

    int sensorCount()
    {
        const std::lock_guard lock(tablesOf(*m_controller).pAccCriticical);
        return int(tablesOf(*m_controller).pSensorArray.size());
    }

    TemporaryConfigHome m_config;
    std::unique_ptr<FakeBleCentral> m_central;
    LogCapture m_log;
    RecordingAlertPresenter m_alerts; // answers every alert at once
    std::unique_ptr<ViewController> m_controller;
    std::unique_ptr<BLEDeviceManagerViewController> m_manager;
    std::unique_ptr<MyCustomWindow> m_window;
    QMap<QString, BlePeripheralPtr> m_peripherals;
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kelvora"));
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    QLoggingCategory::setFilterRules(QStringLiteral("orvane.*.debug=true"));
    BleDialogsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ble_dialogs_test.moc"
