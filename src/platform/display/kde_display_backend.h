// Displays of KDE Plasma's KWin through kde_output_device_v2 and
// kde_output_management_v2, on a Wayland connection of its own.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/display_backend.h"

struct wl_display;
struct wl_registry;
struct kde_output_device_v2;
struct kde_output_device_mode_v2;
struct kde_output_management_v2;
class QSocketNotifier;

class KdeDisplayBackend : public DisplayBackend {
    Q_OBJECT
public:
    // A device's identity as the other backends write it: from its EDID (so a
    // monitor has the same number under KWin as under Mutter or X11); without one
    // (virtual outputs) make and model from its geometry, with its uuid, which KWin
    // keeps across runs, standing in for the serial. The connector is its name, or
    // the uuid where the compositor sends no name.
    static DisplayInfo identity(const QByteArray& edid, const QString& name, const QString& make,
                                const QString& model, const QString& uuid);

    // Connects to the compositor (WAYLAND_DISPLAY when the name is empty) and reads
    // its output devices. Nothing when there is no compositor or it lacks KDE's
    // output management. Create it on the main thread: change events are read there.
    static std::unique_ptr<KdeDisplayBackend> open(const QByteArray& socketName = QByteArray());
    ~KdeDisplayBackend() override;

    QString name() const override;
    // The outputs as their last done left them; the last list stays when the connection is lost.
    QList<DisplayInfo> screens() override;

    // Kept public for the C listeners; not part of the interface.
    struct Device;
    struct Mode {
        Device* device = nullptr;
        kde_output_device_mode_v2* proxy = nullptr;
        int width = 0;
        int height = 0;
    };
    struct Device {
        KdeDisplayBackend* owner = nullptr;
        kde_output_device_v2* proxy = nullptr;
        std::uint32_t registryName = 0;
        QString name, make, model, uuid;
        QByteArray edid; // raw, decoded from base64
        bool enabled = false;
        Mode* currentMode = nullptr;
        int x = 0, y = 0;
        int transform = 0;
        double scale = 1.0;
        std::uint64_t doneCount = 0;
        std::vector<std::unique_ptr<Mode>> modes;
    };
    enum class Outcome { Pending, Applied, Failed };

    // Listener entry points (called while m_lock is held by the dispatching thread).
    void onRegistryGlobal(wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version);
    void onRegistryGlobalRemove(std::uint32_t name);
    void onDeviceDone(Device* device);
    void onModeRemoved(Mode* mode);

protected:
    // Sends one configuration with the new transform and every enabled output's
    // position (KWin moves nothing itself), and waits at most a second for applied
    // or failed on this connection (no event loop runs).
    int startRotation(std::uint32_t number, int angle) override;

private:
    explicit KdeDisplayBackend(wl_display* display);
    void noteConnectionLost(); // main thread
    bool waitUntil(int timeoutMs, const std::function<bool()>& done); // m_lock held
    bool roundtrip(int timeoutMs);                                     // m_lock held
    void onReadable();                                                 // main thread
    QList<DisplayInfo> displaysLocked() const;
    void removeDevice(Device* device);

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    kde_output_management_v2* m_management = nullptr;
    std::uint32_t m_managementName = 0;
    bool m_ready = false; // the first state of every device is in
    bool m_broken = false;
    std::vector<std::unique_ptr<Device>> m_devices;
    QList<DisplayInfo> m_lastDisplays;
    std::mutex m_lock; // guards the connection and everything above; one apply at a time
    QSocketNotifier* m_notifier = nullptr;
};
