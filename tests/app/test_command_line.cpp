// Orvane's command line, on the real program: the answers that need no display
// (help, version, refusals, --status with no Orvane running), and --verbose.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace {

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// No display, no session bus, no platform plugin chosen: a window would fail.
QProcessEnvironment bareEnvironment(const QTemporaryDir& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS",
                             "QT_LOGGING_RULES", "LANGUAGE", "LC_MESSAGES"})
        env.remove(QString::fromLatin1(name));
    env.insert("LC_ALL", "C.UTF-8");
    env.insert("XDG_CONFIG_HOME", home.path());
    env.insert("XDG_RUNTIME_DIR", home.path());
    env.insert("ORVANE_SYSFS_ROOT", home.path());
    env.insert("ORVANE_DEV_ROOT", home.path());
    env.insert("QT_FORCE_STDERR_LOGGING", "1");
    return env;
}

Run runOrvane(const QStringList& arguments, const QProcessEnvironment& env)
{
    QProcess orvane;
    orvane.setProcessEnvironment(env);
    orvane.start(ORVANE_BIN, arguments);
    Run run;
    if (!orvane.waitForFinished(20000)) {
        orvane.kill();
        orvane.waitForFinished();
    }
    run.exitCode = orvane.exitStatus() == QProcess::NormalExit ? orvane.exitCode() : -1;
    run.out = QString::fromUtf8(orvane.readAllStandardOutput());
    run.err = QString::fromUtf8(orvane.readAllStandardError());
    return run;
}

} // namespace

class CommandLineTest : public QObject {
    Q_OBJECT
private slots:
    void answersWithoutADisplay_data();
    void answersWithoutADisplay();
    void verboseTurnsOnTheDebugLines_data();
    void verboseTurnsOnTheDebugLines();
};

void CommandLineTest::answersWithoutADisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stdoutHas");
    QTest::addColumn<QString>("stderrHas");

    QTest::newRow("--help") << QStringList{"--help"} << 0 << "--status"
                            << "";
    QTest::newRow("-h with files") << QStringList{"-h", "notes.txt"} << 0 << "--verbose"
                                   << "";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "orvane " ORVANE_VERSION << "";
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 2 << ""
                                    << "Unknown option 'frobnicate'";
    QTest::newRow("--json alone") << QStringList{"--json"} << 2 << ""
                                  << "--json goes with --status or --watch";
    QTest::newRow("--status, no Orvane") << QStringList{"--status"} << 1 << ""
                                         << "Orvane is not running";
    QTest::newRow("--help lists the control commands")
        << QStringList{"--help"} << 0 << "--mount <SENSOR DEGREES>"
        << "";
    QTest::newRow("--link without its display") << QStringList{"--link", "1a00"} << 2 << ""
                                                << "--link takes a sensor and a display number";
    QTest::newRow("--identify of no number") << QStringList{"--identify", "two"} << 2 << ""
                                             << "--identify takes one display number";
    QTest::newRow("--mount twice")
        << QStringList{"--mount", "1a00", "90", "--mount", "1a00"} << 2 << ""
        << "Give one of --link, --mount, --identify, --input and --input-clear, once.";
    QTest::newRow("--input with --link")
        << QStringList{"--input", "Pen", "1", "--link", "1a00", "2"} << 2 << ""
        << "Give one of";
    QTest::newRow("--input without its display") << QStringList{"--input", "Wacom One Pen"} << 2 << ""
                                                 << "--input takes an input device and a display number.";
    QTest::newRow("--input to display 0") << QStringList{"--input", "Pen", "0"} << 2 << ""
                                          << "There is no display 0.";
    QTest::newRow("--input-clear with a display") << QStringList{"--input-clear", "Pen", "1"} << 2 << ""
                                                  << "--input-clear takes one input device.";
    QTest::newRow("--input, no Orvane") << QStringList{"--input", "Pen", "1"} << 1 << ""
                                        << "Orvane is not running";
    QTest::newRow("--identify, no Orvane") << QStringList{"--identify", "2"} << 1 << ""
                                           << "Orvane is not running";
    // Refused before any Orvane is asked: a mix it would half do, values no Orvane takes.
    QTest::newRow("--status with --link")
        << QStringList{"--status", "--json", "--link", "1a000000", "2"} << 2 << ""
        << "--status does not go with --link, --mount or --identify";
    QTest::newRow("--identify with --status") << QStringList{"--identify", "1", "--status"} << 2 << ""
                                              << "--status does not go with --link, --mount or --identify";
    QTest::newRow("--mount of -90") << QStringList{"--mount", "1a00", "-90"} << 2 << ""
                                    << "-90 is not 0, 90, 180 or 270 degrees.";
    QTest::newRow("--mount of 45") << QStringList{"--mount", "1a00", "45"} << 2 << ""
                                   << "45 is not 0, 90, 180 or 270 degrees.";
    QTest::newRow("--link to display -1") << QStringList{"--link", "1a00", "-1"} << 2 << ""
                                          << "There is no display -1.";
    QTest::newRow("--link to display 0") << QStringList{"--link", "1a00", "0"} << 2 << ""
                                         << "There is no display 0.";
    QTest::newRow("--identify -2") << QStringList{"--identify", "-2"} << 2 << ""
                                   << "There is no display -2.";
    QTest::newRow("--help lists the locks") << QStringList{"--help"} << 0 << "--unlock <DISPLAY|all>"
                                            << "";
    QTest::newRow("--lock all, no Orvane") << QStringList{"--lock", "all"} << 1 << ""
                                           << "Orvane is not running";
    QTest::newRow("--lock 0") << QStringList{"--lock", "0"} << 2 << ""
                              << "There is no display 0.";
    QTest::newRow("--unlock of no number") << QStringList{"--unlock", "two"} << 2 << ""
                                           << "--lock and --unlock take a display number or \"all\".";
    QTest::newRow("--lock and --unlock")
        << QStringList{"--lock", "1", "--unlock", "all"} << 2 << ""
        << "Give one of --link, --mount, --identify, --lock, --unlock and --unlink, once.";
    QTest::newRow("--lock with --link")
        << QStringList{"--lock", "1", "--link", "1a00", "2"} << 2 << ""
        << "Give one of --link, --mount, --identify, --lock, --unlock and --unlink";
    QTest::newRow("--unlink with a display") << QStringList{"--unlink", "1a000000", "2"} << 2 << ""
                                             << "--unlink takes one sensor.";
    QTest::newRow("--unlink, no Orvane") << QStringList{"--unlink", "1a000000"} << 1 << ""
                                         << "Orvane is not running";
    QTest::newRow("--identify all, no Orvane") << QStringList{"--identify", "all"} << 1 << ""
                                               << "Orvane is not running";
    QTest::newRow("--watch, no Orvane") << QStringList{"--watch", "--json"} << 1 << ""
                                        << "Orvane is not running";
    QTest::newRow("--watch with --status") << QStringList{"--watch", "--status"} << 2 << ""
                                           << "--watch goes alone (or with --json).";
    QTest::newRow("a negative file name is still a file, -3")
        << QStringList{"--version", "-3"} << 0 << "orvane " ORVANE_VERSION << "";
}

void CommandLineTest::answersWithoutADisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, stdoutHas);
    QFETCH(QString, stderrHas);
    QTemporaryDir home;
    QVERIFY(home.isValid());

    const Run run = runOrvane(arguments, bareEnvironment(home));
    const QString both = run.out + run.err;
    QVERIFY2(run.exitCode == exitCode, qPrintable(QString::number(run.exitCode) + "\n" + both));
    QVERIFY2(run.out.contains(stdoutHas), qPrintable(both));
    QVERIFY2(run.err.contains(stderrHas), qPrintable(both));
    if (exitCode == 2) // refused in one line
        QCOMPARE(run.err.trimmed().count(QLatin1Char('\n')), 0);
}

void CommandLineTest::verboseTurnsOnTheDebugLines_data()
{
    QTest::addColumn<bool>("verbose");
    QTest::newRow("default") << false;
    QTest::newRow("--verbose") << true;
}

void CommandLineTest::verboseTurnsOnTheDebugLines()
{
    QFETCH(bool, verbose);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment env = bareEnvironment(home);
    env.insert("QT_QPA_PLATFORM", "offscreen");

    QProcess orvane;
    orvane.setProcessEnvironment(env);
    orvane.setProcessChannelMode(QProcess::MergedChannels);
    orvane.start(ORVANE_BIN, verbose ? QStringList{"--verbose", "file.pdf"} : QStringList{});
    QVERIFY2(orvane.waitForStarted(10000), qPrintable(orvane.errorString()));
    QString log;
    QTRY_VERIFY_WITH_TIMEOUT((log += QString::fromUtf8(orvane.readAll()), log.contains("main window shown")),
                             20000);
    ::kill(static_cast<pid_t>(orvane.processId()), SIGTERM);
    QVERIFY(orvane.waitForFinished(10000));
    log += QString::fromUtf8(orvane.readAll());

    // The language choice is a debug line of its own category.
    QVERIFY2(log.contains("orvane.translations: Locale") == verbose, qPrintable(log));
    // Orvane's own lines name their category.
    for (const char* line :
         {"orvane.app: Orvane " ORVANE_VERSION ": main window shown", "orvane.app: Orvane quits"})
        QVERIFY2(log.contains(QLatin1String(line)), qPrintable(log));
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "test_command_line.moc"
