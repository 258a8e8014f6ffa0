// orvane-helper as a real process on a private session bus (run through
// tests/harness/session-bus.sh): it starts Orvane only when Orvane's name has
// no owner, and quits when Orvane's killLauncher arrives. Also with the real
// Orvane, from the build tree and from an installed prefix.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <optional>

#include "dbus/single_instance.h"
#include "core/controller/view_controller.h"
#include "helper/main_app_path.h"
#include "settings/desktop_entry.h"
#include "settings/login_items_list.h"
#include "settings/login_programs.h"

namespace {

const QString kOrvaneName = QStringLiteral("com.kelvora.Orvane");

QDBusMessage killLauncher(const QString& identifier)
{
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/com/kelvora/Orvane/Launcher"),
                                                     QStringLiteral("com.kelvora.Orvane.Launcher"),
                                                     QStringLiteral("killLauncher"));
    signal << identifier;
    return signal;
}

QString readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QDBusConnectionInterface* bus() { return QDBusConnection::sessionBus().interface(); }

} // namespace

class LoginHelperTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"),
                 "run through tests/harness/session-bus.sh");
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        QVERIFY(m_dir.isValid());
    }

    void cleanup()
    {
        stopOrvane();
        QDBusConnection::sessionBus().unregisterService(kOrvaneName);
    }

    void orvaneFoundFromTheHelpersPath_data()
    {
        QTest::addColumn<QString>("helper");
        QTest::addColumn<QString>("orvane");
        QTest::newRow("installed") << "/usr/libexec/orvane/orvane-helper"
                                   << "/usr/bin/orvane";
        QTest::newRow("build tree with a space") << "/home/ann/my build/libexec/orvane/orvane-helper"
                                                 << "/home/ann/my build/bin/orvane";
        QTest::newRow("three components") << "/a/b/c"
                                          << "/bin/orvane";
        QTest::newRow("two components") << "/libexec/orvane-helper" << QString();
        QTest::newRow("relative") << "libexec/orvane/orvane-helper" << QString();
        QTest::newRow("none") << QString() << QString();
    }

    void orvaneFoundFromTheHelpersPath()
    {
        QFETCH(QString, helper);
        QFETCH(QString, orvane);
        const std::optional<QString> found = mainAppPathForHelperAt(helper);
        QCOMPARE(found.value_or(QString()), orvane);
        // Orvane's own view of the tree agrees.
        if (!orvane.isEmpty() && helper.endsWith(QLatin1String("libexec/orvane/orvane-helper")))
            QCOMPARE(LoginPrograms::forOrvaneAt(orvane).helper, helper);
    }

    void orvaneRunningMeansNothingStarts()
    {
        const QString prefix = makeStandInPrefix(QStringLiteral("running"));
        QVERIFY(QDBusConnection::sessionBus().registerService(kOrvaneName));

        QProcess helper;
        startHelper(helper, prefix + QStringLiteral("/libexec/orvane/orvane-helper"));
        QVERIFY2(helper.waitForFinished(20000), qPrintable(log()));
        QVERIFY2(helper.exitStatus() == QProcess::NormalExit && helper.exitCode() == 0, qPrintable(log()));
        QVERIFY2(log().contains(QLatin1String("already runs")), qPrintable(log()));
        QVERIFY2(!QFileInfo::exists(prefix + QStringLiteral("/bin/orvane-ran")), qPrintable(log()));
    }

    void startsOrvaneAndWaitsForItsKillLauncher()
    {
        const QString prefix = makeStandInPrefix(QStringLiteral("waiting"));
        QProcess helper;
        startHelper(helper, prefix + QStringLiteral("/libexec/orvane/orvane-helper"));
        QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo::exists(prefix + QStringLiteral("/bin/orvane-ran")),
                                  qPrintable(log()), 20000);
        QTRY_VERIFY2_WITH_TIMEOUT(log().contains(QLatin1String("Waiting for")), qPrintable(log()), 20000);
        QCOMPARE(helper.state(), QProcess::Running);

        // The stand-in never claims the name; we speak for Orvane from here on.
        QVERIFY(QDBusConnection::sessionBus().registerService(kOrvaneName));

        // Someone who is not Orvane cannot end the helper.
        QDBusConnection stranger =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("stranger"));
        QVERIFY(stranger.send(killLauncher(kOrvaneName)));
        stranger.interface()->isServiceRegistered(kOrvaneName); // a round trip: the signal went out
        QDBusConnection::disconnectFromBus(QStringLiteral("stranger"));

        // Nor can Orvane's name with another identifier, whose control characters
        // do not reach the log.
        QVERIFY(QDBusConnection::sessionBus().send(
            killLauncher(QStringLiteral("com.example.Other\x1b[31m\nforged: line"))));
        QTRY_VERIFY2_WITH_TIMEOUT(
            log().contains(
                QLatin1String("Ignoring killLauncher for \"com.example.Other\\u001B[31m\\nforged: line\"")),
            qPrintable(log()), 20000);
        QVERIFY2(!log().contains(u'\x1b'), qPrintable(log()));
        QCOMPARE(helper.state(), QProcess::Running);

        QVERIFY(QDBusConnection::sessionBus().send(killLauncher(kOrvaneName)));
        QVERIFY2(helper.waitForFinished(20000), qPrintable(log()));
        QVERIFY2(helper.exitStatus() == QProcess::NormalExit && helper.exitCode() == 0, qPrintable(log()));
        const QString ran = readFile(prefix + QStringLiteral("/bin/orvane-ran"));
        QCOMPARE(ran.count(u'\n'), 1);
        QVERIFY2(ran.contains(QLatin1String("args=--at-login\n")), qPrintable(ran));
    }

    // The helper does not wait for an Orvane that cannot start or never takes its name.
    void helperGivesUpOnAnOrvaneThatNeverRuns_data()
    {
        QTest::addColumn<bool>("orvaneMissing");
        QTest::addColumn<QString>("logged");
        QTest::newRow("start fails") << true << "Could not start Orvane";
        QTest::newRow("name never taken") << false << "did not take com.kelvora.Orvane";
    }

    void helperGivesUpOnAnOrvaneThatNeverRuns()
    {
        QFETCH(bool, orvaneMissing);
        QFETCH(QString, logged);
        const QString prefix = makeStandInPrefix(QStringLiteral("gives-up-%1").arg(orvaneMissing));
        if (orvaneMissing)
            QVERIFY(QFile::remove(prefix + QStringLiteral("/bin/orvane")));
        QProcess helper;
        startWithTestEnvironment(helper, prefix + QStringLiteral("/libexec/orvane/orvane-helper"),
                                 {{QStringLiteral("ORVANE_HELPER_WAIT_MS"), QStringLiteral("500")}});
        QVERIFY2(helper.waitForFinished(20000), qPrintable(log()));
        QVERIFY2(helper.exitStatus() == QProcess::NormalExit && helper.exitCode() == 1, qPrintable(log()));
        QVERIFY2(log().contains(logged), qPrintable(log()));
    }

    // At login both autostart entries run, in either order: the copy that comes
    // second, from either entry, leaves without bringing the first one forward.
    void aLoginStartLeavesARunningOrvaneAlone_data()
    {
        QTest::addColumn<bool>("fromOwnEntry");
        QTest::newRow("Orvane's own entry") << true;
        QTest::newRow("started by the helper") << false;
    }

    void aLoginStartLeavesARunningOrvaneAlone()
    {
        QFETCH(bool, fromOwnEntry);
        QStringList command{QStringLiteral(ORVANE_BIN), QStringLiteral("--at-login")};
        if (fromOwnEntry) {
            command = loginEntries(QStringLiteral(ORVANE_BIN), QStringLiteral("own-entry-config")).first;
            QVERIFY(!command.isEmpty());
        }

        SingleInstance first(QDBusConnection::sessionBus());
        QCOMPARE(first.claim(), SingleInstance::Role::First);
        QSignalSpy activated(&first, &SingleInstance::activateRequested);

        QProcess orvane;
        startWithTestEnvironment(orvane, command.takeFirst(), {}, command);
        QSignalSpy finished(&orvane, &QProcess::finished);
        QVERIFY2(finished.wait(30000), qPrintable(log()));
        QVERIFY2(orvane.exitStatus() == QProcess::NormalExit && orvane.exitCode() == 0, qPrintable(log()));
        QVERIFY2(log().contains(QLatin1String("this copy leaves")), qPrintable(log()));
        QVERIFY2(!log().contains(QLatin1String("main window shown")), qPrintable(log()));
        QCOMPARE(activated.size(), 0);
        QDBusConnection::sessionBus().unregisterObject(QLatin1String(SingleInstance::objectPath));
    }

    // The real pair from the build tree: the helper starts Orvane, which tells it to go.
    void realOrvaneEndsTheHelper()
    {
        runRealPair(QStringLiteral(ORVANE_HELPER_BIN), QStringLiteral(ORVANE_BIN));
    }

    // An installed prefix gives the same working pair.
    void installedPairWorks()
    {
        const QString prefix = m_dir.filePath(QStringLiteral("installed prefix"));
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(CMAKE_COMMAND),
                      {QStringLiteral("--install"), QStringLiteral(ORVANE_BUILD_DIR),
                       QStringLiteral("--prefix"), prefix});
        QVERIFY(install.waitForFinished(180000));
        QVERIFY2(install.exitCode() == 0, install.readAll().constData());

        const QString orvane = prefix + QStringLiteral("/bin/orvane");
        const QString helper = prefix + QStringLiteral("/libexec/orvane/orvane-helper");
        QVERIFY(QFileInfo(helper).isExecutable());
        runRealPair(helper, orvane);

        // Start at login turned on for the installed Orvane: both entries name the installed
        // programs. A login runs both: one Orvane stays, the helper quits.
        const auto [orvaneExec, helperExec] = loginEntries(orvane, QStringLiteral("login-config"));
        QCOMPARE(orvaneExec, (QStringList{orvane, QStringLiteral("--at-login")}));
        QCOMPARE(helperExec, QStringList{helper});

        QProcess ownEntry;
        startWithTestEnvironment(ownEntry, orvaneExec.first(), {}, orvaneExec.mid(1));
        const QString ownLog = m_logPath;
        QProcess helperEntry;
        startWithTestEnvironment(helperEntry, helperExec.first(), {});
        QVERIFY2(helperEntry.waitForFinished(60000), qPrintable(log()));
        QVERIFY2(helperEntry.exitCode() == 0, qPrintable(log()));
        QTRY_VERIFY2_WITH_TIMEOUT(bus()->isServiceRegistered(kOrvaneName), qPrintable(readFile(ownLog)),
                                  30000);
        QTRY_COMPARE_WITH_TIMEOUT(runningCopies(orvane), 1, 30000);
        stopOrvane();
        QVERIFY(ownEntry.waitForFinished(20000) || ownEntry.state() == QProcess::NotRunning);
    }

private:
    // <dir>/<name>/libexec/orvane/orvane-helper (a copy of the real helper)
    // and a stand-in <dir>/<name>/bin/orvane that notes each start.
    QString makeStandInPrefix(const QString& name)
    {
        const QString prefix = m_dir.filePath(name);
        if (!QDir().mkpath(prefix + QStringLiteral("/libexec/orvane")) ||
            !QDir().mkpath(prefix + QStringLiteral("/bin")))
            return {};
        const QString helper = prefix + QStringLiteral("/libexec/orvane/orvane-helper");
        if (!QFile::copy(QStringLiteral(ORVANE_HELPER_BIN), helper))
            return {};
        QFile standIn(prefix + QStringLiteral("/bin/orvane"));
        if (!standIn.open(QIODevice::WriteOnly))
            return {};
        standIn.write("#!/bin/sh\necho \"$$ args=$*\" >> "
                      "\"$(dirname \"$0\")/orvane-ran\"\n");
        standIn.close();
        standIn.setPermissions(standIn.permissions() | QFile::ExeOwner);
        return prefix;
    }

    void startHelper(QProcess& helper, const QString& program)
    {
        startWithTestEnvironment(helper, program, {});
    }

    // Output goes to a file: a detached Orvane may keep writing after the helper is gone.
    void startWithTestEnvironment(QProcess& helper, const QString& program,
                                  const QList<std::pair<QString, QString>>& extra,
                                  const QStringList& arguments = {})
    {
        m_logPath = m_dir.filePath(QStringLiteral("helper-%1.log").arg(++m_runs));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const QString home = m_dir.filePath(QStringLiteral("home-%1").arg(m_runs));
        QDir().mkpath(home + QStringLiteral("/runtime"));
        QFile::setPermissions(home + QStringLiteral("/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("ORVANE_SYSFS_ROOT"), home); // no serial ports
        env.insert(QStringLiteral("ORVANE_DEV_ROOT"), home);
        for (const auto& [name, value] : extra)
            env.insert(name, value);
        helper.setProcessEnvironment(env);
        helper.setProcessChannelMode(QProcess::MergedChannels);
        helper.setStandardOutputFile(m_logPath);
        helper.start(program, arguments);
        QVERIFY2(helper.waitForStarted(10000), qPrintable(helper.errorString()));
    }

    QString log() const { return readFile(m_logPath); }

    // Start at login turned on for the Orvane at orvanePath, with a config home of
    // its own: the Exec lines of Orvane's entry and of the helper's (none when it failed).
    std::pair<QStringList, QStringList> loginEntries(const QString& orvanePath, const QString& configName)
    {
        const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(configName).toLocal8Bit());
        ViewController::Platform platform;
        platform.loginPrograms = LoginPrograms::forOrvaneAt(orvanePath);
        ViewController controller(platform);
        const std::int32_t enabled = controller.setCurrentAppLaunchesAtStartup(1);
        const QString autostart = autostartFolderPath();
        qputenv("XDG_CONFIG_HOME", savedConfig);
        if (enabled != 1)
            return {};
        return {execOf(autostart + QStringLiteral("/com.kelvora.Orvane.desktop")),
                execOf(autostart + QStringLiteral("/com.kelvora.Orvane.OrvaneHelper.desktop"))};
    }

    static QStringList execOf(const QString& entry)
    {
        const std::optional<QString> exec = desktop_entry::readValue(entry, QStringLiteral("Exec"));
        return exec ? desktop_entry::execArguments(*exec).value_or(QStringList()) : QStringList();
    }

    // Processes that run this program.
    static int runningCopies(const QString& program)
    {
        const QString wanted = QFileInfo(program).canonicalFilePath();
        int count = 0;
        const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
        for (const QString& pid : pids)
            if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() == wanted)
                ++count;
        return count;
    }

    void runRealPair(const QString& helperPath, const QString& orvanePath)
    {
        QVERIFY(!bus()->isServiceRegistered(kOrvaneName));
        QProcess helper;
        startHelper(helper, helperPath);
        QVERIFY2(helper.waitForFinished(60000), qPrintable(log()));
        QVERIFY2(helper.exitStatus() == QProcess::NormalExit && helper.exitCode() == 0, qPrintable(log()));
        QVERIFY2(log().contains(QLatin1String("Started Orvane")), qPrintable(log()));
        QVERIFY2(log().contains(QLatin1String("the login helper quits")), qPrintable(log()));

        // The Orvane that runs is the one of the same tree.
        QVERIFY2(bus()->isServiceRegistered(kOrvaneName), qPrintable(log()));
        const uint pid = bus()->servicePid(kOrvaneName);
        QVERIFY(pid != 0);
        QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath(),
                 QFileInfo(orvanePath).canonicalFilePath());
        stopOrvane();
        QVERIFY2(!bus()->isServiceRegistered(kOrvaneName), qPrintable(log()));
    }

    // Ends an Orvane that a helper started (it is no child of ours).
    static void stopOrvane()
    {
        if (!bus()->isServiceRegistered(kOrvaneName))
            return;
        const uint pid = bus()->servicePid(kOrvaneName);
        if (pid == 0 || pid == static_cast<uint>(QCoreApplication::applicationPid()))
            return;
        ::kill(static_cast<pid_t>(pid), SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(!bus()->isServiceRegistered(kOrvaneName), 20000);
    }

    QTemporaryDir m_dir;
    QString m_logPath;
    int m_runs = 0;
};

QTEST_GUILESS_MAIN(LoginHelperTest)
#include "login_helper_test.moc"
