// The login helper: at login it starts Orvane unless Orvane already runs
// (owns its name on the session bus), then waits for Orvane's killLauncher
// signal and quits. It gives up (exit status 1) when Orvane cannot be
// started, or has not taken its name in time: two minutes, or
// ORVANE_HELPER_WAIT_MS milliseconds.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QTimer>

class AppDelegate : public QObject {
    Q_OBJECT
public:
    // helperPath: this program's own absolute path.
    AppDelegate(const QDBusConnection& bus, QString helperPath, QObject* parent = nullptr);
    ~AppDelegate() override;

    const QString mainAppIdentifier;

    // The launch procedure; run once the event loop runs.
    void applicationDidFinishLaunching();
    void applicationWillTerminate() {}
    void terminate();

private slots:
    void killLauncher(const QString& identifier);

private:
    static constexpr int kWaitLimitMs = 120000;

    bool listenForKillLauncher();
    void waitFor(qint64 pid);
    static int waitLimitMs();

    QDBusConnection m_bus;
    const QString m_helperPath;
    bool m_listening = false;
    QTimer m_giveUp;
};
