// Displays of KDE Plasma's KWin through kde_output_device_v2 and
// kde_output_management_v2, on a Wayland connection of its own.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "platform/display/wayland_output_backend.h"

struct wl_registry;
struct kde_output_device_v2;
struct kde_output_device_mode_v2;
struct kde_output_management_v2;
struct kde_output_configuration_v2;

class KdeDisplayBackend : public WaylandOutputBackend {
    Q_OBJECT
public:
    // A device's identity as the other backends write it: from its EDID (so a
    // monitor has the same number under KWin as under Mutter or X11); without one
    // (virtual outputs) make and model from its geometry, with its uuid, which KWin
    // keeps across runs, standing in for the serial. The connector is its name, or
    // the uuid where the compositor sends no name.
    static DisplayInfo identity(const QByteArray& edid, const QString& name, const QString& make,
                                const QString& model, const QString& uuid);

    // Connects to the compositor (WAYLAND_DISPLAY when the name is empty) and
    // returns at once: its output devices are read as they arrive, and the backend
    // answers once they are (not usable when KWin offers no output management).
    // Nothing when nobody listens on the socket. Create it on the main thread:
    // change events are read there.
    // When KWin is gone, the backend connects to the same socket again by itself.
    static std::unique_ptr<KdeDisplayBackend> open(const QByteArray& socketName = QByteArray());
    ~KdeDisplayBackend() override;

    QString name() const override;
    QString serviceDescription() const override;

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

    // Listener entry points.
    void onDeviceDone(Device* device);
    void onModeRemoved(Mode* mode);

protected:
    // Sends one configuration with the new transform and every enabled output's
    // position (KWin moves nothing itself); applied or failed is read with the
    // change events.
    int startRotation(std::uint32_t number, int target) override;

    void bindGlobal(wl_registry* registry, std::uint32_t name, const char* interface,
                    std::uint32_t version) override;
    void removeGlobal(std::uint32_t name) override;
    bool outputsComplete() const override;
    const char* managementName() const override;
    QList<DisplayInfo> listDisplays() const override;
    void releaseObjects() override;
    void afterEvents() override;
    bool dropConfiguration() override;

private:
    // The configuration in flight and what it is for.
    struct Apply {
        kde_output_configuration_v2* config = nullptr;
        Outcome outcome = Outcome::Pending;
        Device* turned = nullptr;
        int newTransform = 0;
        std::uint64_t donesBefore = 0;
    };
    explicit KdeDisplayBackend(const QByteArray& socketName);
    void removeDevice(Device* device);
    void releaseApply();

    kde_output_management_v2* m_management = nullptr;
    std::uint32_t m_managementName = 0;
    std::vector<std::unique_ptr<Device>> m_devices;
    std::unique_ptr<Apply> m_apply;
};
