// The status line, the disable-sensor notice, the edition label text and the
// help link, as the controller publishes them.
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <memory>
#include <thread>

#include "core/my_sensor_item.h"
#include "core/process_values.h"
#include "core/controller/view_controller.h"
#include "view_controller_test_access.h"
#include "platform/user_guide.h"
#include "recording_url_opener.h"
#include "settings/global_params.h"
#include "settings/settings_store.h"
#include "status/error_msg_maner.h"
#include "temporary_config_home.h"

using ErrorTable = QMap<QString, QString>;

namespace {

const QString kHelpPage =
    QStringLiteral("https://help.example.test/zenta/terminal/service.asp?service_code=2001&os=2");

ViewController::Platform withOpener(UrlOpener* opener)
{
    ViewController::Platform platform;
    platform.urlOpener = opener;
    return platform;
}

void addSensors(ViewController& controller, int count)
{
    const std::lock_guard lock(tablesOf(controller).pAccCriticical);
    for (int i = 0; i < count; ++i) {
        auto sensor = std::make_shared<MySensorItem>();
        sensor->sensorIDStr = QString::number(i + 1);
        tablesOf(controller).pSensorArray.append(sensor);
    }
}

} // namespace

class StatusLineTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.use());
        // The help link must come from the setting, not a built-in host.
        settings::write(settings::ServiceHost, QStringLiteral("https://help.example.test"));
        process::setGlobalParams(&m_params);
        process::setErrorMsgManer(&m_errors);
    }

    void init()
    {
        m_errors.MyIni();
        m_params.setDisableSensor(false);
        m_opener = std::make_unique<RecordingUrlOpener>();
        m_controller = std::make_unique<ViewController>(withOpener(m_opener.get()));
        process::setCurrentController(m_controller.get());
    }

    void cleanup()
    {
        m_controller.reset();
        process::setCurrentController(nullptr);
    }

    void statusLineAndHelpLink_data()
    {
        QTest::addColumn<int>("sensors");
        QTest::addColumn<ErrorTable>("errors");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QString>("codes"); // "guide:N" where the user guide's page opens at code N instead

        QTest::newRow("no sensor") << 0 << ErrorTable{} << QStringLiteral("尚未发现Zenta") << true
                                   << QStringLiteral("7");
        QTest::newRow("one sensor, nothing wrong") << 1 << ErrorTable{} << QString() << false << QString();
        QTest::newRow("sensors, codes 3 and 5")
            << 2 << ErrorTable{{"3", "Port busy"}, {"5", "Key rejected"}}
            << QStringLiteral("Port busy\r\nKey rejected") << true << QStringLiteral("3+5");
        QTest::newRow("no sensor, code 3")
            << 0 << ErrorTable{{"3", "Port busy"}} << QStringLiteral("尚未发现Zenta\r\nPort busy") << true
            << QStringLiteral("7+3");
        // Codes the maker's page cannot know: the guide's status messages open.
        QTest::newRow("codes of the serial and display parts")
            << 1
            << ErrorTable{{QString::number(error_code::SerialPermission), "无权访问串口"},
                          {QString::number(error_code::DisplaysUnavailable), "无法旋转显示器"}}
            << QStringLiteral("无权访问串口\r\n无法旋转显示器") << true << QStringLiteral("guide:101");
        QTest::newRow("display not turned")
            << 1
            << ErrorTable{{QString::number(error_code::DisplayNotTurned), "Display 1 could not be turned"}}
            << QStringLiteral("Display 1 could not be turned") << true << QStringLiteral("guide:103");
        QTest::newRow("no sensor, settings damaged, serial permission")
            << 0
            << ErrorTable{{QString::number(error_code::SerialPermission), "无权访问串口"},
                          {QString::number(error_code::SettingsDamaged), "设置文件已损坏"}}
            << QStringLiteral("尚未发现Zenta\r\n无权访问串口\r\n设置文件已损坏") << true
            << QStringLiteral("guide:101");
        // The page opens at the first code that only the guide explains.
        QTest::newRow("settings unusable after a code of the maker's")
            << 1
            << ErrorTable{{"5", "Key rejected"},
                          {QString::number(error_code::SettingsUnavailable), "无法保存设置文件"}}
            << QStringLiteral("无法保存设置文件\r\nKey rejected") << true << QStringLiteral("guide:110");
    }

    // Through the queued twin, as the registry and the error table call it.
    void statusLineAndHelpLink()
    {
        QFETCH(int, sensors);
        QFETCH(ErrorTable, errors);
        QFETCH(QString, text);
        QFETCH(bool, visible);
        QFETCH(QString, codes);

        addSensors(*m_controller, sensors);
        for (auto it = errors.cbegin(); it != errors.cend(); ++it)
            ErrorMsgManer::AddErrorMsg(it.key().toInt(), it.value());

        QSignalSpy published(m_controller.get(), &ViewController::statusLabelsChanged);
        m_controller->refreshErrorMsgLabel();
        QTRY_VERIFY(!published.isEmpty());
        const StatusLabels labels = m_controller->statusLabels();
        QCOMPARE(labels.errorText, text);
        QCOMPARE(labels.errorVisible, visible);
        QCOMPARE(published.last().at(0).value<StatusLabels>().errorText, text);

        QSignalSpy announced(m_controller.get(), &ViewController::urlOpened);
        m_controller->howToFixButtonClick();
        QUrl guide = QUrl::fromLocalFile(statusMessagesPagePath());
        guide.setFragment(QStringLiteral("code-") + codes.section(QLatin1Char(':'), 1));
        const QString url = codes.startsWith(QLatin1String("guide:"))
                                ? guide.toString(QUrl::FullyEncoded)
                                : kHelpPage + QStringLiteral("&errorCodeIDs=") + codes;
        QCOMPARE(m_opener->openedTexts(), QStringList{url});
        QCOMPARE(announced.size(), 1);
        QCOMPARE(announced.at(0).at(0).toString(), url);
    }

    // Saving the setting refreshes the labels, which show the notice.
    void disableSensorNoticeFollowsTheSavedSetting()
    {
        QSignalSpy published(m_controller.get(), &ViewController::statusLabelsChanged);
        m_params.setDisableSensor(true);
        ViewController::SaveIniParam();
        QTRY_VERIFY(m_controller->statusLabels().disableSensorVisible);
        QVERIFY(published.last().at(0).value<StatusLabels>().disableSensorVisible);

        m_params.setDisableSensor(false);
        ViewController::SaveIniParam();
        QTRY_VERIFY(!m_controller->statusLabels().disableSensorVisible);
    }

    void editionLabel_data()
    {
        QTest::addColumn<int>("edition");
        QTest::addColumn<QString>("text");
        QTest::newRow("none yet") << -1 << QString();
        QTest::newRow("basic") << 0 << QStringLiteral("基础版");
        QTest::newRow("1") << 1 << QString();
        QTest::newRow("5") << 5 << QString();
        QTest::newRow("professional") << 6 << QStringLiteral("专业版");
        QTest::newRow("enterprise") << 7 << QStringLiteral("企业版");
        QTest::newRow("flagship") << 8 << QStringLiteral("旗舰版");
        QTest::newRow("9") << 9 << QString();
    }

    // The status-label refresh also brings the edition label up to date.
    void editionLabel()
    {
        QFETCH(int, edition);
        QFETCH(QString, text);
        // Start from another label, so that each row sees a change.
        process::currentEdition.store(edition == 8 ? 0 : 8);
        m_controller->MyRefreshDeviceName();
        QVERIFY(!m_controller->statusLabels().editionText.isEmpty());

        process::currentEdition.store(edition);
        m_controller->MyRefreshUILabels();
        QTRY_COMPARE(m_controller->statusLabels().editionText, text);
        process::currentEdition.store(-1);
    }

    // Link threads refresh the labels; the labels change on the main thread only.
    void refreshFromAnotherThreadLandsOnTheMainThread()
    {
        addSensors(*m_controller, 1);
        ErrorMsgManer::AddErrorMsg(3, QStringLiteral("Port busy"));
        QThread* seenOn = nullptr;
        connect(
            m_controller.get(), &ViewController::statusLabelsChanged, this,
            [&seenOn] { seenOn = QThread::currentThread(); }, Qt::DirectConnection);
        std::thread worker([controller = m_controller.get()] { controller->RefreshUILabels(); });
        worker.join();
        QTRY_COMPARE(m_controller->statusLabels().errorText, QStringLiteral("Port busy"));
        QCOMPARE(seenOn, QThread::currentThread());
    }

private:
    TemporaryConfigHome m_config;
    GlobalParams m_params;
    ErrorMsgManer m_errors;
    std::unique_ptr<RecordingUrlOpener> m_opener;
    std::unique_ptr<ViewController> m_controller;
};

QTEST_GUILESS_MAIN(StatusLineTest)
#include "test_status_line.moc"
