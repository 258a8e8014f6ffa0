// One Orvane per session: a second start of the real program on the same
// (private) session bus asks the running one to come forward and exits 0.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QHash>
#include <QProcess>
#include <QSysInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <sys/mount.h>

#include "dbus/single_instance.h"

class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"),
                 "run through tests/harness/session-bus.sh");
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        QVERIFY(m_config.isValid());
        QVERIFY(m_runtime.isValid());
    }

    // The first claim takes the name; the real program, started second, asks
    // us to come forward and leaves at once with status 0.
    void secondStartActivatesTheFirst()
    {
        SingleInstance first(QDBusConnection::sessionBus());
        QCOMPARE(first.claim(), SingleInstance::Role::First);
        QVERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QLatin1String(SingleInstance::serviceName)));
        QSignalSpy activated(&first, &SingleInstance::activateRequested);

        const auto [status, output] = runOrvane();
        QVERIFY2(status == 0, qPrintable(output));
        QVERIFY2(output.contains(QLatin1String("already runs")), qPrintable(output));
        QVERIFY2(!output.contains(QLatin1String("main window shown")), qPrintable(output));
        QTRY_COMPARE(activated.size(), 1);
        QVERIFY(QDBusConnection::sessionBus().unregisterService(QLatin1String(SingleInstance::serviceName)));
    }

    // A holder of the name that does not answer: the second start still does
    // not start a second copy; it tells the user in a message box who holds
    // the name, and leaves with a failure status once the box is gone (here
    // ended by SIGTERM, as no one clicks it).
    void silentHolderIsNotDoubled()
    {
        QDBusConnection holder =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("silent-holder"));
        QVERIFY(holder.registerService(QLatin1String(SingleInstance::serviceName)));

        const auto [status, output] = runOrvane({}, QStringLiteral("Told the user: "));
        QVERIFY2(status == 1, qPrintable(output));
        QVERIFY2(output.contains(QLatin1String("did not answer")), qPrintable(output));
        const QString told = QStringLiteral("Told the user: Another program (process %1, ")
                                 .arg(QCoreApplication::applicationPid());
        QVERIFY2(output.contains(told), qPrintable(output));
        QVERIFY2(output.contains(QLatin1String("holds the name com.kelvora.Orvane")), qPrintable(output));

        holder.unregisterService(QLatin1String(SingleInstance::serviceName));
        QDBusConnection::disconnectFromBus(QStringLiteral("silent-holder"));
    }

    // With no session bus there is nothing to ask: just run.
    void noBusRuns()
    {
        SingleInstance alone(QDBusConnection(QStringLiteral("no-such-connection")));
        QCOMPARE(alone.claim(), SingleInstance::Role::First);
    }

    // Without a session bus a lock file in the runtime folder keeps one copy
    // per user; the lock of a copy that was killed does not keep the next out.
    void noBusStillOneCopy()
    {
        const QList<std::pair<QString, QString>> noBus{
            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orvane-test-bus"}};
        QProcess first;
        startOrvane(first, noBus);
        QTRY_VERIFY2_WITH_TIMEOUT(readSoFar(first).contains(QLatin1String("main window shown")),
                                  qPrintable(readSoFar(first)), 30000);

        const auto [status, output] = runOrvane(noBus);
        QVERIFY2(status == 0, qPrintable(output));
        QVERIFY2(output.contains(QLatin1String("already runs")), qPrintable(output));
        QVERIFY2(!output.contains(QLatin1String("main window shown")), qPrintable(output));

        first.kill(); // no chance to let go of its lock
        QVERIFY(first.waitForFinished(10000));
        QProcess next;
        startOrvane(next, noBus);
        QTRY_VERIFY2_WITH_TIMEOUT(readSoFar(next).contains(QLatin1String("main window shown")),
                                  qPrintable(readSoFar(next)), 30000);
        next.terminate();
        QVERIFY(next.waitForFinished(20000));
    }

    // Without a session bus and with a runtime folder that holds no file (a
    // read-only file system), the lock is kept in the cache folder instead.
    void noBusAndReadOnlyRuntimeStillOneCopy()
    {
        QTemporaryDir runtime;
        QTemporaryDir cache;
        QVERIFY(runtime.isValid() && cache.isValid());
        OwnFileSystem folder(runtime.path());
        if (!folder.mounted || !folder.makeReadOnly())
            QSKIP("mounting a file system is not allowed here");
        expectOneCopyWithoutBus(
            runtime.path(), cache.path(),
            QStringLiteral("one copy is kept by the lock file %1/com.kelvora.Orvane-").arg(cache.path()));
    }

    // The lock a killed copy left in a runtime folder that has since become
    // read-only cannot be taken over there: it keeps no one out, the lock in
    // the cache folder serves.
    void deadCopysLockInAReadOnlyRuntimeFolderKeepsNoOneOut()
    {
        QTemporaryDir runtime;
        QTemporaryDir cache;
        QVERIFY(runtime.isValid() && cache.isValid());
        OwnFileSystem folder(runtime.path());
        if (!folder.mounted)
            QSKIP("mounting a file system is not allowed here");
        {
            QProcess gone; // a process that has ended: its id is free
            gone.start(QStringLiteral("sleep"), {QStringLiteral("0.1")});
            QVERIFY(gone.waitForStarted(10000));
            const qint64 pid = gone.processId();
            QVERIFY(gone.waitForFinished(10000));
            QFile lock(runtime.filePath(QStringLiteral("com.kelvora.Orvane.lock")));
            QVERIFY(lock.open(QIODevice::WriteOnly));
            lock.write(QStringLiteral("%1\norvane\n%2\n").arg(pid).arg(QSysInfo::machineHostName()).toUtf8());
        }
        QVERIFY(folder.makeReadOnly());
        expectOneCopyWithoutBus(runtime.path(), cache.path(), QStringLiteral("main window shown"));
    }

private:
    // A file system of its own (tmpfs) on a folder, which a test can make
    // read-only, unmounted at the end.
    struct OwnFileSystem {
        explicit OwnFileSystem(const QString& folder) : where(QFile::encodeName(folder))
        {
            mounted = ::mount("tmpfs", where.constData(), "tmpfs", 0, kOptions) == 0;
        }
        ~OwnFileSystem()
        {
            if (mounted)
                ::umount2(where.constData(), MNT_DETACH);
        }
        bool makeReadOnly()
        {
            return ::mount("tmpfs", where.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, kOptions) == 0;
        }
        static constexpr const char* kOptions = "size=64k,mode=0700";
        QByteArray where;
        bool mounted = false;
    };

    // Two real copies without a session bus, with these runtime and cache
    // folders: the first runs (and says firstSays), the second leaves.
    void expectOneCopyWithoutBus(const QString& runtime, const QString& cache, const QString& firstSays)
    {
        const QList<std::pair<QString, QString>> noBus{
            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orvane-test-bus"},
            {"XDG_RUNTIME_DIR", runtime},
            {"XDG_CACHE_HOME", cache}};
        QProcess first;
        startOrvane(first, noBus);
        QTRY_VERIFY2_WITH_TIMEOUT(readSoFar(first).contains(QLatin1String("main window shown")),
                                  qPrintable(readSoFar(first)), 30000);
        QVERIFY2(readSoFar(first).contains(firstSays), qPrintable(readSoFar(first)));
        const auto [status, output] = runOrvane(noBus);
        QVERIFY2(status == 0 && output.contains(QLatin1String("already runs")), qPrintable(output));
        QVERIFY2(!output.contains(QLatin1String("main window shown")), qPrintable(output));
        first.terminate();
        QVERIFY(first.waitForFinished(20000));
    }

    QString readSoFar(QProcess& orvane)
    {
        m_output[&orvane] += QString::fromUtf8(orvane.readAll());
        return m_output[&orvane];
    }

    void startOrvane(QProcess& orvane, const QList<std::pair<QString, QString>>& extra)
    {
        orvane.setProcessEnvironment(environment(extra));
        orvane.setProcessChannelMode(QProcess::MergedChannels);
        orvane.start(QStringLiteral(ORVANE_BIN), {});
        QVERIFY2(orvane.waitForStarted(10000), qPrintable(orvane.errorString()));
    }

    QProcessEnvironment environment(const QList<std::pair<QString, QString>>& extra) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
        env.remove(QStringLiteral("LANGUAGE"));
        env.remove(QStringLiteral("LC_ALL"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.insert(QStringLiteral("ORVANE_SYSFS_ROOT"), m_config.path()); // no serial ports
        env.insert(QStringLiteral("ORVANE_DEV_ROOT"), m_config.path());
        for (const auto& [name, value] : extra)
            env.insert(name, value);
        return env;
    }

    // Runs the real Orvane to its end; once its output shows `stopAt`, it is
    // sent SIGTERM.
    std::pair<int, QString> runOrvane(const QList<std::pair<QString, QString>>& extra = {},
                                      const QString& stopAt = {})
    {
        QProcess orvane;
        orvane.setProcessEnvironment(environment(extra));
        orvane.setProcessChannelMode(QProcess::MergedChannels);
        QSignalSpy finished(&orvane, &QProcess::finished);
        QByteArray read;
        QObject::connect(&orvane, &QProcess::readyRead, &orvane, [&] {
            read += orvane.readAll();
            if (!stopAt.isEmpty() && QString::fromUtf8(read).contains(stopAt))
                orvane.terminate();
        });
        orvane.start(QStringLiteral(ORVANE_BIN), {});
        // Keep our event loop running: the running copy answers from it.
        if (!finished.wait(20000)) {
            orvane.kill();
            orvane.waitForFinished();
            return {-1, QStringLiteral("Orvane did not exit: ") + QString::fromUtf8(read + orvane.readAll())};
        }
        const QString output = QString::fromUtf8(read + orvane.readAll());
        if (orvane.exitStatus() != QProcess::NormalExit)
            return {-2, QStringLiteral("Orvane crashed: ") + output};
        return {orvane.exitCode(), output};
    }

    QTemporaryDir m_config;
    QTemporaryDir m_runtime;
    QHash<QProcess*, QString> m_output;
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "test_single_instance.moc"
