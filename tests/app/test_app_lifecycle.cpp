// Orvane as a process: it starts with file arguments, shows its window and
// quits cleanly when asked to: offscreen, or on the platform named by
// ORVANE_TEST_PLATFORM ("wayland", "xcb") inside a compositor's or X server's
// harness. Built with a sanitizer, a report at exit fails the exit status.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstdio>

class AppLifecycleTest : public QObject {
    Q_OBJECT
private slots:
    void startsWithFileArgumentsAndQuitsCleanly_data();
    void startsWithFileArgumentsAndQuitsCleanly();
};

void AppLifecycleTest::startsWithFileArgumentsAndQuitsCleanly_data()
{
    QTest::addColumn<QString>("platform");
    const QString platform = qEnvironmentVariable("ORVANE_TEST_PLATFORM", QStringLiteral("offscreen"));
    QTest::newRow(qPrintable(platform)) << platform;
}

void AppLifecycleTest::startsWithFileArgumentsAndQuitsCleanly()
{
    QFETCH(QString, platform);
    QTemporaryDir config;
    QTemporaryDir runtime;
    QVERIFY(config.isValid() && runtime.isValid());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", platform);
    env.insert("XDG_CONFIG_HOME", config.path());
    env.insert("ORVANE_SYSFS_ROOT", config.path()); // no serial ports
    env.insert("ORVANE_DEV_ROOT", config.path());
    env.insert("NO_AT_BRIDGE", "1");
    if (platform == QLatin1String("offscreen")) {
        // Nothing of the caller's desktop: no bus, no display.
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        env.remove("WAYLAND_DISPLAY");
        env.remove("DISPLAY");
    } else if (!env.contains("DBUS_SESSION_BUS_ADDRESS")) {
        // Without a bus, libdbus would start one through the X server.
        QSKIP("needs the harness's private session bus");
    }

    // What an Orvane killed in the middle of a settings write left: gone once
    // the next one starts; what is not the writer's stays.
    QVERIFY(QDir().mkpath(config.filePath("Kelvora")));
    const QString stale = config.filePath("Kelvora/Orvane.conf.KXgJSH");
    const QString aside = config.filePath("Kelvora/Orvane.conf.damaged");
    for (const QString& path : {config.filePath("Kelvora/Orvane.conf"), stale, aside}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("[General]\nSystemSetting_minMe=false\n") > 0);
    }

    QProcess orvane;
    orvane.setProcessEnvironment(env);
    orvane.setProcessChannelMode(QProcess::MergedChannels);
    orvane.start(ORVANE_BIN, {"/tmp/report.pdf", "notes.txt"});
    QVERIFY2(orvane.waitForStarted(10000), qPrintable(orvane.errorString()));

    QString log;
    // A failure prints the whole log: a sanitizer's report is longer than a message.
    const auto fail = [&log](const char* what) {
        std::fputs(qPrintable(log), stderr);
        QFAIL(what);
    };
    const auto read = [&] { return !(log += QString::fromUtf8(orvane.readAll())).isEmpty(); };
    QTRY_VERIFY_WITH_TIMEOUT(
        read() && (log.contains("main window shown") || orvane.state() != QProcess::Running), 60000);
    if (orvane.state() != QProcess::Running)
        return fail("Orvane ended before its window was shown");
    if (QFile::exists(stale) || !QFile::exists(aside) ||
        !log.contains("Orvane.conf.KXgJSH which a settings write"))
        return fail("the settings writer's stale temporary file was not removed at start, or more was");

    ::kill(static_cast<pid_t>(orvane.processId()), SIGTERM);
    if (!orvane.waitForFinished(60000))
        return fail("Orvane did not end after SIGTERM");
    read();
    if (orvane.exitStatus() != QProcess::NormalExit || orvane.exitCode() != 0)
        return fail(qPrintable(QStringLiteral("Orvane's exit status is %1, not 0").arg(orvane.exitCode())));
    if (!log.contains("Orvane quits"))
        return fail("Orvane did not log its quit");
}

QTEST_GUILESS_MAIN(AppLifecycleTest)
#include "test_app_lifecycle.moc"
