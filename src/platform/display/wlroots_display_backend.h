// Displays of a wlroots compositor (sway and others) through zwlr_output_manager_v1,
// on a Wayland connection of its own.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "platform/display/wayland_output_backend.h"

struct zwlr_output_configuration_head_v1;
struct wl_registry;
struct zwlr_output_manager_v1;
struct zwlr_output_head_v1;
struct zwlr_output_mode_v1;
struct zwlr_output_configuration_v1;

class WlrootsDisplayBackend : public WaylandOutputBackend {
    Q_OBJECT
public:
    // Connects to the compositor (WAYLAND_DISPLAY when the name is empty) and
    // returns at once: its heads are read as they arrive, and the backend answers
    // once they are (not usable when the compositor offers no output manager).
    // Nothing when nobody listens on the socket. Create it on the main thread:
    // change events are read there. When the
    // compositor is gone, the backend connects to the same socket again by itself.
    static std::unique_ptr<WlrootsDisplayBackend> open(const QByteArray& socketName = QByteArray());
    ~WlrootsDisplayBackend() override;

    QString name() const override;

    // Kept public for the C listeners; not part of the interface.
    struct Head;
    struct Mode {
        Head* head = nullptr;
        zwlr_output_mode_v1* proxy = nullptr;
        int width = 0;
        int height = 0;
        int refresh = 0;
        bool preferred = false;
    };
    struct Head {
        WlrootsDisplayBackend* owner = nullptr;
        zwlr_output_head_v1* proxy = nullptr;
        QString name, description, make, model, serialNumber;
        bool enabled = false;
        Mode* currentMode = nullptr;
        int x = 0, y = 0;
        int transform = 0;
        double scale = 1.0;
        std::vector<std::unique_ptr<Mode>> modes;
    };
    enum class Outcome { Pending, Succeeded, Failed, Cancelled };

    // Listener entry points.
    void onHead(zwlr_output_head_v1* proxy);
    void onDone(std::uint32_t serial);
    void onFinished();
    void onHeadFinished(Head* head);
    void onModeFinished(Mode* mode);
    std::uint32_t version() const { return m_version; }

protected:
    // Sends a configuration with the new transform and every head's position; the
    // compositor's answer is read with the change events.
    int startRotation(std::uint32_t number, int target) override;

    void bindGlobal(wl_registry* registry, std::uint32_t name, const char* interface,
                    std::uint32_t version) override;
    void removeGlobal(std::uint32_t) override {}
    bool outputsComplete() const override;
    const char* managementName() const override;
    QList<DisplayInfo> listDisplays() const override;
    void releaseObjects() override;
    void afterEvents() override;
    bool dropConfiguration() override;

private:
    // The configuration in flight and what it is for.
    struct Apply {
        zwlr_output_configuration_v1* config = nullptr;
        // Freed with the configuration: they have no destructor request of their own.
        std::vector<zwlr_output_configuration_head_v1*> heads;
        Outcome outcome = Outcome::Pending;
        int attempt = 0;
        std::uint64_t donesBefore = 0;
    };
    // Destroys the configuration and frees its heads' proxies.
    static void releaseConfiguration(Apply& apply);

    explicit WlrootsDisplayBackend(const QByteArray& socketName);
    int sendConfiguration(std::uint32_t number, int target, int attempt);
    void releaseHead(Head* head);

    zwlr_output_manager_v1* m_manager = nullptr;
    std::uint32_t m_version = 0;
    std::uint32_t m_serial = 0;
    std::uint64_t m_doneCount = 0;
    std::vector<std::unique_ptr<Head>> m_heads;
    std::unique_ptr<Apply> m_apply;
};
