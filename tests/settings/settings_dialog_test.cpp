// The settings dialog on the real widgets, over a controller with a fake
// display backend, a real settings file and real autostart files.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <memory>

#include "chrome/application_hider.h"
#include "chrome/orvane_tray_icon.h"
#include "core/process_values.h"
#include "core/sensor_id.h"
#include "core/settle_time.h"
#include "core/controller/view_controller.h"
#include "view_controller_test_access.h"
#include "fake_display_backend.h"
#include "launch_test_support.h"
#include "platform/translations/app_translations.h"
#include "recording_alert_presenter.h"
#include "dialogs/settings/settings_dialog_opener.h"
#include "dialogs/settings/settings_tab_view_controller.h"
#include "dialogs/settings/system_settings_view_controller.h"
#include "settings/global_params.h"
#include "temporary_config_home.h"

namespace {

constexpr std::int64_t kSensor = 0xA01;
const QStringList kKeys{"SystemSetting_auto_run", "SystemSetting_minMe", "SystemSetting_disableSensor"};

QSettings store() { return QSettings(QStringLiteral("Kelvora"), QStringLiteral("Orvane")); }

// A click on the box itself: a check box takes clicks on its box and title only.
void click(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }

} // namespace

class SettingsDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.use());
        QVERIFY(m_tree.isValid());
    }

    void init()
    {
        QSettings settings = store();
        for (const QString& key : kKeys)
            settings.remove(key);
        settings.sync();
        QDir(autostartFolderPath()).removeRecursively();
        QFile::remove(autostartFolderPath());
        m_alerts.alerts.clear();
        newStart();
    }

    void cleanup()
    {
        m_opener.reset();
        m_controller.reset();
    }

    void firstStartWithAnEmptyStore()
    {
        const GlobalParams* params = process::globalParams();
        QVERIFY(!params->autoRun() && !params->minMe() && !params->disableSensor());
        SystemSettingsViewController* page = openPage();
        QVERIFY(!page->autoRunCheckBox()->isChecked());
        QVERIFY(!page->minMeCheckBox()->isChecked());
        QVERIFY(!page->disableSensorCheckBox()->isChecked());
        QVERIFY(!m_controller->statusLabels().disableSensorVisible);
        // Loading the settings registers nothing.
        QVERIFY(!QFileInfo::exists(autostartFolderPath()));
        QVERIFY(m_alerts.alerts.isEmpty());
    }

    // Any click stores all three settings and applies start at login again.
    void aClickStoresAllThreeAndReappliesStartAtLogin()
    {
        SystemSettingsViewController* page = openPage();
        click(page->autoRunCheckBox());
        QVERIFY(process::globalParams()->autoRun());
        for (const QString& key : kKeys)
            QVERIFY2(store().contains(key), qPrintable(key));
        QCOMPARE(store().value(kKeys[0]).toBool(), true);
        QCOMPARE(store().value(kKeys[1]).toBool(), false);
        QCOMPARE(execProgramOf(autostartFile(kOrvaneEntry)), m_tree.programs().orvane);
        QCOMPARE(execProgramOf(autostartFile(kHelperEntry)), m_tree.programs().helper);

        // The hide-at-start box registers Orvane again, even though start at login did not change.
        QVERIFY(QFile::remove(autostartFile(kOrvaneEntry)));
        click(page->minMeCheckBox());
        QCOMPARE(store().value(kKeys[1]).toBool(), true);
        QVERIFY(QFileInfo::exists(autostartFile(kOrvaneEntry)));

        click(page->autoRunCheckBox());
        QCOMPARE(store().value(kKeys[0]).toBool(), false);
        QVERIFY(!QFileInfo::exists(autostartFile(kOrvaneEntry)));
        QVERIFY(!QFileInfo::exists(autostartFile(kHelperEntry)));
        QVERIFY(m_alerts.alerts.isEmpty());

        // The settings survive a restart.
        newStart();
        page = openPage();
        QVERIFY(!page->autoRunCheckBox()->isChecked());
        QVERIFY(page->minMeCheckBox()->isChecked());
    }

    // The settle time: at once by default, a choice by the keys stored and shown after a restart.
    void settleTimeIsChosenAndStored()
    {
        SystemSettingsViewController* page = openPage();
        auto* choices = page->findChild<QComboBox*>(QStringLiteral("settleTimeComboBox"));
        QVERIFY(choices);
        QStringList texts;
        for (int i = 0; i < choices->count(); ++i)
            texts << choices->itemText(i);
        QCOMPARE(texts, (QStringList{"at once", "0.5 s", "1 s", "2 s"}));
        QCOMPARE(choices->currentIndex(), 0);
        QTest::keyClick(choices, Qt::Key_Down);
        QTest::keyClick(choices, Qt::Key_Down);
        QCOMPARE(store().value(QStringLiteral("SettleTimeMs")).toInt(), 1000);
        newStart();
        settle_time::forgetCached();
        page = openPage();
        choices = page->findChild<QComboBox*>(QStringLiteral("settleTimeComboBox"));
        QCOMPARE(choices->currentText(), QStringLiteral("1 s"));
        settle_time::setDelayMs(0);
    }

    void aFailedEnableIsOffNowAndOnAfterARestart()
    {
        blockAutostartFolder();
        SystemSettingsViewController* page = openPage();
        click(page->autoRunCheckBox());
        QCOMPARE(m_alerts.alerts.size(), 1);
        QVERIFY(!process::globalParams()->autoRun());
        QCOMPARE(store().value(kKeys[0]).toBool(), true);
        QVERIFY(page->autoRunCheckBox()->isChecked()); // as the user left it

        // A page loaded afterwards shows what was reached.
        reopenDialog();
        QVERIFY(!openPage()->autoRunCheckBox()->isChecked());

        // A new start loads what was asked.
        newStart();
        QVERIFY(process::globalParams()->autoRun());
        QVERIFY(openPage()->autoRunCheckBox()->isChecked());
    }

    void disabledSensorsTurnTheItemButNotTheDisplay()
    {
        m_display.setScreens(FakeDisplayBackend::monitors({11, 22}));
        QCoreApplication::processEvents();
        RegDeviceParam sensor;
        sensor.uid = kSensor;
        sensor.instanceId = 1;
        m_controller->CreateSensorDevice(sensor);
        QCoreApplication::processEvents();

        SystemSettingsViewController* page = openPage();
        click(page->disableSensorCheckBox());
        QVERIFY(process::globalParams()->disableSensor());
        QTRY_VERIFY(m_controller->statusLabels().disableSensorVisible);

        m_controller->ScreenOrientationMessageHandler(2, kSensor, kConnectionSerial);
        QCOMPARE(orientationOf(kSensor), 2);
        QVERIFY(m_display.calls().isEmpty());

        click(page->disableSensorCheckBox());
        QTRY_VERIFY(!m_controller->statusLabels().disableSensorVisible);
        m_controller->ScreenOrientationMessageHandler(1, kSensor, kConnectionSerial);
        QCOMPARE(m_display.calls(), (QList<RotateCall>{{11, 180}}));
    }

    // One dialog at a time, from the settings menu and from the tray.
    void oneDialogAtATime()
    {
        m_controller->SystemSettings_cmd();
        SettingsTabViewController* dialog = m_opener->dialog();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->tabView()->count(), 1);
        QCOMPARE(dialog->tabView()->widget(0), dialog->systemSettings());
        // Not resizable.
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());

        QWidget mainWindow;
        ApplicationHider hider(&mainWindow);
        OrvaneTrayIcon tray(m_controller.get(), &hider);
        QAction* settingsEntry = nullptr;
        for (QAction* action : tray.menu()->actions())
            if (action->text() == QStringLiteral("系统设置"))
                settingsEntry = action;
        QVERIFY(settingsEntry);
        settingsEntry->trigger();
        m_controller->SystemSettings_cmd();
        QCOMPARE(m_opener->dialog(), dialog);
        QCOMPARE(dialogCount(), 1);

        // Closed, it is gone; the next command opens a new one.
        dialog->close();
        QTRY_COMPARE(dialogCount(), 0);
        QVERIFY(!m_opener->dialog());
        settingsEntry->trigger();
        QVERIFY(m_opener->dialog());
        QCOMPARE(dialogCount(), 1);

        // Escape closes it, as it closes every dialog.
        QVERIFY(QTest::qWaitForWindowActive(m_opener->dialog()));
        QTest::keyClick(m_opener->dialog()->systemSettings()->autoRunCheckBox(), Qt::Key_Escape);
        QTRY_COMPARE(dialogCount(), 0);
    }

    // In English the boxes, the tab and the alert read English.
    void englishTexts()
    {
        QVERIFY(installAppTranslations(QLocale(QLocale::English, QLocale::UnitedStates)));
        m_controller->SystemSettings_cmd();
        SettingsTabViewController* dialog = m_opener->dialog();
        SystemSettingsViewController* page = dialog->systemSettings();
        QCOMPARE(page->autoRunCheckBox()->text(), QStringLiteral("Start Orvane at login"));
        QCOMPARE(page->minMeCheckBox()->text(), QStringLiteral("Hide the window at start"));
        QCOMPARE(page->disableSensorCheckBox()->text(),
                 QStringLiteral("Disable sensors (displays are no longer turned)"));
        QCOMPARE(dialog->tabView()->tabText(0), QStringLiteral("System"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Settings"));

        blockAutostartFolder();
        click(page->autoRunCheckBox());
        QCOMPARE(m_alerts.alerts.size(), 1);
        QCOMPARE(m_alerts.alerts[0].messageText, QStringLiteral("Error"));
        QVERIFY(m_alerts.alerts[0].informativeText.contains(QStringLiteral("Startup Applications")));
        QCOMPARE(m_alerts.alerts[0].buttonTitle, QStringLiteral("OK"));
    }

private:
    // A new start of Orvane over the same stored settings.
    void newStart()
    {
        m_opener.reset();
        m_controller.reset();
        ViewController::Platform platform;
        platform.display = &m_display;
        platform.alertPresenter = &m_alerts;
        platform.loginPrograms = m_tree.programs();
        m_controller = std::make_unique<ViewController>(platform);
        m_controller->viewDidLoad();
        m_controller->viewWillAppear();
        m_opener = std::make_unique<SettingsDialogOpener>(m_controller.get(), nullptr);
        QCoreApplication::processEvents();
    }

    SystemSettingsViewController* openPage()
    {
        m_controller->SystemSettings_cmd();
        SettingsTabViewController* dialog = m_opener->dialog();
        return dialog ? dialog->systemSettings() : nullptr;
    }

    void reopenDialog()
    {
        if (SettingsTabViewController* dialog = m_opener->dialog())
            dialog->close();
        QTRY_VERIFY(!m_opener->dialog());
    }

    // A file where the autostart folder belongs: neither way can write.
    static void blockAutostartFolder()
    {
        QDir().mkpath(QFileInfo(autostartFolderPath()).absolutePath());
        QFile blocker(autostartFolderPath());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }

    static int dialogCount()
    {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<SettingsTabViewController*>(widget))
                ++count;
        return count;
    }

    std::int32_t orientationOf(std::int64_t uid)
    {
        const std::lock_guard lock(tablesOf(*m_controller).pAccCriticical);
        for (const auto& sensor : std::as_const(tablesOf(*m_controller).pSensorArray))
            if (sensor->sensorIDStr == sensorIdString(uid))
                return sensor->orientaitonValue;
        return -1;
    }

    TemporaryConfigHome m_config;
    StandInTree m_tree;
    FakeDisplayBackend m_display;
    RecordingAlertPresenter m_alerts;
    std::unique_ptr<ViewController> m_controller;
    std::unique_ptr<SettingsDialogOpener> m_opener;
};

QTEST_MAIN(SettingsDialogTest)
#include "settings_dialog_test.moc"
