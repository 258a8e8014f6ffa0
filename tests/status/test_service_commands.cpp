// The settings menu's web-page commands open exactly the composed addresses.
#include <QCoreApplication>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include "core/process_values.h"
#include "core/controller/view_controller.h"
#include "platform/url/desktop_url_opener.h"
#include "platform/user_guide.h"
#include "recording_url_opener.h"
#include "settings/settings_store.h"
#include "temporary_config_home.h"

using Command = void (ViewController::*)();
Q_DECLARE_METATYPE(Command)

namespace {
const QString kService = QStringLiteral("https://svc.example.test/zenta/terminal/service.asp");
} // namespace

class ServiceCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.use());
        // A trailing slash on the host must not double the path's slash.
        settings::write(settings::ServiceHost, QStringLiteral("https://svc.example.test/"));
        settings::write(settings::ChatPageUrl, QStringLiteral("https://chat.example.test/room?id=42"));
    }

    void opensTheComposedPage_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("edition");
        QTest::addColumn<QString>("url");

        QTest::newRow("how to use") << &ViewController::HowToUse_cmd << "1.2" << 6
                                    << kService + "?service_code=1001&os=2";
        QTest::newRow("how to use, other version and edition")
            << &ViewController::HowToUse_cmd << "3.0.1" << -1 << kService + "?service_code=1001&os=2";
        QTest::newRow("version check") << &ViewController::VersionCheck_cmd << "1.2" << 6
                                       << kService + "?service_code=3000&os=2&version=1.2";
        QTest::newRow("about, no edition yet") << &ViewController::AboutZenta_cmd << "1.2" << -1
                                               << kService + "?service_code=1000&os=2&version=1.2&model=-1";
        QTest::newRow("about, professional edition")
            << &ViewController::AboutZenta_cmd << "1.0.0" << 6
            << kService + "?service_code=1000&os=2&version=1.0.0&model=6";
        QTest::newRow("online service")
            << &ViewController::ServiceOnLine_cmd << "1.2" << 6 << "https://chat.example.test/room?id=42";
    }

    void opensTheComposedPage()
    {
        QFETCH(Command, command);
        QFETCH(QString, version);
        QFETCH(int, edition);
        QFETCH(QString, url);

        QCoreApplication::setApplicationVersion(version);
        process::currentEdition.store(edition);
        RecordingUrlOpener opener;
        ViewController::Platform platform;
        platform.urlOpener = &opener;
        ViewController controller(platform);
        QSignalSpy announced(&controller, &ViewController::urlOpened);

        (controller.*command)();

        QCOMPARE(opener.openedTexts(), QStringList{url});
        QCOMPARE(announced.size(), 1);
        QCOMPARE(announced.at(0).at(0).toString(), url);
        process::currentEdition.store(-1);
    }

    void aVersionThatBreaksTheAddressOpensNothing_data()
    {
        QTest::addColumn<Command>("command");
        QTest::newRow("version check") << &ViewController::VersionCheck_cmd;
        QTest::newRow("about") << &ViewController::AboutZenta_cmd;
    }

    void aVersionThatBreaksTheAddressOpensNothing()
    {
        QFETCH(Command, command);
        QCoreApplication::setApplicationVersion(QStringLiteral("1.2 beta"));
        RecordingUrlOpener opener;
        ViewController::Platform platform;
        platform.urlOpener = &opener;
        ViewController controller(platform);
        QSignalSpy announced(&controller, &ViewController::urlOpened);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Not opening the .* page"));
        (controller.*command)();

        QVERIFY(opener.opened.isEmpty());
        QVERIFY(announced.isEmpty());
    }

    void settingsCommandAsksForTheDialog()
    {
        ViewController controller{ViewController::Platform{}};
        QSignalSpy asked(&controller, &ViewController::settingsDialogRequested);
        controller.SystemSettings_cmd();
        QCOMPARE(asked.size(), 1);
    }

    // A stored address must not make the browser opener start a file or program;
    // the guide's own pages open, also at one of their anchors.
    void desktopOpenerOpensOnlyWebPagesAndTheGuide_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opens");
        const QString pages = QFileInfo(statusMessagesPagePath()).path();
        const auto page = [&](const char* name) {
            return QUrl::fromLocalFile(pages + "/" + name).toString();
        };
        QTest::newRow("web page") << "https://svc.example.test/zenta/terminal/service.asp?x=1#top" << true;
        QTest::newRow("guide page") << page("status-messages.html") << true;
        QTest::newRow("guide page at a code") << page("status-messages.html") + "#code-102" << true;
        QTest::newRow("Chinese guide page at a code")
            << page("status-messages.zh_CN.html") + "#code-7" << true;
        QTest::newRow("whole guide at a heading") << page("user-guide.zh_TW.html") + "#code-110" << true;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("local file at an anchor") << "file:///etc/passwd#code-102" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("network share") << "smb://host/share" << false;
        QTest::newRow("guide page with a query") << page("status-messages.html") + "?x=1" << false;
        QTest::newRow("guide page, fragment with markup")
            << page("status-messages.html") + "#%3Cscript%3E" << false;
        QTest::newRow("page that is not the guide's") << page("status-messages.de.html") << false;
        QTest::newRow("file beside the guide page") << page("translations/orvane_en.qm") << false;
    }

    void desktopOpenerOpensOnlyWebPagesAndTheGuide()
    {
        QFETCH(QString, url);
        QFETCH(bool, opens);
        QCOMPARE(DesktopUrlOpener::mayOpen(QUrl(url)), opens);
        if (!opens) {
            DesktopUrlOpener opener;
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Refusing to open .*: not a web address"));
            QVERIFY(!opener.openUrl(QUrl(url)));
        }
    }

private:
    TemporaryConfigHome m_config;
};

QTEST_GUILESS_MAIN(ServiceCommandsTest)
#include "test_service_commands.moc"
