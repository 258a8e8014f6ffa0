// A small Wayland compositor double that speaks the real zwlr_output_manager_v1
// protocol (libwayland-server) on its own thread, with knobs for the answers a
// real compositor gives: failed, cancelled, a head that goes away. It checks the
// client's side of the protocol (every head configured once, each property set once).
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

class FakeOutputManager {
public:
    struct Mode {
        int width = 0;
        int height = 0;
        int refresh = 60000;
    };
    struct Head {
        QString name, make, model, serial;
        QList<Mode> modes;
        int currentMode = 0;
        bool enabled = true;
        int x = 0, y = 0;
        int transform = 0;
        double scale = 1.0;
    };

    // Listens on a new socket in $XDG_RUNTIME_DIR, or on the named one (as a
    // compositor started again does); without the output manager global when asked
    // (a Wayland compositor that has none).
    explicit FakeOutputManager(QList<Head> heads, const QByteArray& socketName = QByteArray(),
                               bool offersManager = true);
    ~FakeOutputManager();
    FakeOutputManager(const FakeOutputManager&) = delete;
    FakeOutputManager& operator=(const FakeOutputManager&) = delete;

    QByteArray socketName() const { return m_socket; }
    QList<Head> heads() const; // the compositor's current state
    int applies() const { return m_applies; }
    QString protocolError() const; // the first error the client caused, if any

    void failNextApply() { m_failNext = true; }
    // Something else changes the outputs just before the next apply arrives.
    void cancelNextApply() { m_cancelNext = true; }
    void unplug(const QString& name); // the head disappears (finished), as on unplug

    struct Server; // the state the server thread owns

private:
    std::unique_ptr<Server> m_server;
    QByteArray m_socket;
    std::thread m_thread;
    std::atomic_bool m_stop{false};
    std::atomic_bool m_failNext{false};
    std::atomic_bool m_cancelNext{false};
    std::atomic_int m_applies{0};
    mutable std::mutex m_lock; // guards the fields below, shared with the server thread
    QList<Head> m_snapshot;
    QString m_error;
    QStringList m_unplug;

    friend struct Server;
};
