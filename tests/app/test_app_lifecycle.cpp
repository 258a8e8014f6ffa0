// Orvane as a process: it starts with file arguments, shows its window and
// quits cleanly when asked to.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

class AppLifecycleTest : public QObject {
    Q_OBJECT
private slots:
    void startsWithFileArgumentsAndQuitsCleanly();
};

void AppLifecycleTest::startsWithFileArgumentsAndQuitsCleanly()
{
    QTemporaryDir config;
    QTemporaryDir runtime;
    QVERIFY(config.isValid() && runtime.isValid());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", config.path());
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("ORVANE_SYSFS_ROOT", config.path()); // no serial ports
    env.insert("ORVANE_DEV_ROOT", config.path());
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    env.remove("WAYLAND_DISPLAY");
    env.remove("DISPLAY");

    QProcess orvane;
    orvane.setProcessEnvironment(env);
    orvane.setProcessChannelMode(QProcess::MergedChannels);
    orvane.start(ORVANE_BIN, {"/tmp/report.pdf", "notes.txt"});
    QVERIFY2(orvane.waitForStarted(10000), qPrintable(orvane.errorString()));

    QString log;
    QTRY_VERIFY_WITH_TIMEOUT((log += QString::fromUtf8(orvane.readAll()),
                              log.contains("main window shown")),
                             20000);
    QCOMPARE(orvane.state(), QProcess::Running);

    ::kill(static_cast<pid_t>(orvane.processId()), SIGTERM);
    QVERIFY(orvane.waitForFinished(10000));
    log += QString::fromUtf8(orvane.readAll());
    QVERIFY2(orvane.exitStatus() == QProcess::NormalExit && orvane.exitCode() == 0,
             qPrintable(log));
    QVERIFY2(log.contains("Orvane quits"), qPrintable(log));
}

QTEST_GUILESS_MAIN(AppLifecycleTest)
#include "test_app_lifecycle.moc"
