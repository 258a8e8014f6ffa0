// One Orvane per session: the running one owns com.kelvora.Orvane on the
// session bus; a second start asks it to come forward and leaves. Once the
// name is ours, a waiting login helper is told that Orvane runs. Without a
// session bus the running one holds a lock file in the runtime folder (in the
// cache folder where the runtime folder cannot hold it), and a second start
// just leaves.
#pragma once

#include <QDBusConnection>
#include <QLockFile>
#include <QObject>
#include <memory>

class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.kelvora.Orvane")
public:
    static constexpr const char* serviceName = "com.kelvora.Orvane";
    static constexpr const char* objectPath = "/com/kelvora/Orvane";

    enum class Role {
        First, // this process runs Orvane
        Second, // another Orvane runs and was asked to come forward
        Unreachable, // another Orvane holds the name but did not answer
    };

    explicit SingleInstance(const QDBusConnection& bus, QObject* parent = nullptr);

    // Claims the name, or asks its owner to come forward.
    Role claim();
    // Started at login: when another Orvane runs, leave it as it is.
    void setStartedAtLogin(bool atLogin) { m_startedAtLogin = atLogin; }

    // Who holds the name, for the user: "process 1234, python3", or empty
    // when the bus does not say.
    QString holderDescription() const;

    // What the user is told when the holder does not answer.
    QString unreachableText() const;
    // This process holds the name (and so may publish more under it).
    bool ownsName() const { return m_ownsName; }

public slots:
    // Called by a second start: come forward.
    Q_SCRIPTABLE void Activate();

signals:
    void activateRequested();

private:
    bool registerName();
    Role claimLockFile();
    void tellLoginHelperWeRun();

    QDBusConnection m_bus;
    bool m_startedAtLogin = false;
    bool m_ownsName = false;
    std::unique_ptr<QLockFile> m_lock; // held while there is no session bus
};
