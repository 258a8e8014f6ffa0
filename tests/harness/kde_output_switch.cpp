// orvane-kde-output-switch NAME on|off: switches one of KWin's outputs on or off
// over kde_output_management_v2, as the display settings do, for tests that take
// a monitor away and give it back (kscreen-doctor 5.27 crashes doing so).
// Exit status: 0 applied, 1 refused or no such output, 2 bad use or no KWin.
// orvane-kde-output-switch --list: "NAME on|off TRANSFORM", a line per output, as
// KWin itself tells its clients.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kde-output-device-v2-client-protocol.h"
#include "kde-output-management-v2-client-protocol.h"
#include <wayland-client.h>

namespace {

struct Output {
    kde_output_device_v2* device = nullptr;
    std::vector<kde_output_device_mode_v2*> modes;
    std::string name;
    bool enabled = false;
    int transform = 0;
    ~Output()
    {
        for (kde_output_device_mode_v2* m : modes)
            kde_output_device_mode_v2_destroy(m);
        kde_output_device_v2_destroy(device);
    }
};

struct State {
    kde_output_management_v2* management = nullptr;
    std::vector<std::unique_ptr<Output>> outputs;
    int result = -1; // 0 applied, 1 failed
};

// Only the output's name, whether it is on and its transform matter here.
void geometry(void* data, kde_output_device_v2*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
              const char*, int32_t transform)
{
    static_cast<Output*>(data)->transform = transform;
}
void currentMode(void*, kde_output_device_v2*, kde_output_device_mode_v2*) {}
void mode(void* data, kde_output_device_v2*, kde_output_device_mode_v2* m)
{
    static_cast<Output*>(data)->modes.push_back(m);
}
void done(void*, kde_output_device_v2*) {}
void scale(void*, kde_output_device_v2*, wl_fixed_t) {}
void text(void*, kde_output_device_v2*, const char*) {}
void enabled(void* data, kde_output_device_v2*, int32_t on) { static_cast<Output*>(data)->enabled = on != 0; }
void flags(void*, kde_output_device_v2*, uint32_t) {}
void name(void* data, kde_output_device_v2*, const char* value) { static_cast<Output*>(data)->name = value; }
const kde_output_device_v2_listener kDeviceListener = {geometry, currentMode, mode,  done,  scale,
                                                       text,     enabled,     text,  text,  text,
                                                       flags,    flags,       flags, flags, name};

void global(void* data, wl_registry* registry, uint32_t id, const char* interface, uint32_t version)
{
    State* state = static_cast<State*>(data);
    if (std::strcmp(interface, kde_output_device_v2_interface.name) == 0 && version >= 2) {
        auto output = std::make_unique<Output>();
        output->device = static_cast<kde_output_device_v2*>(
            wl_registry_bind(registry, id, &kde_output_device_v2_interface, 2));
        kde_output_device_v2_add_listener(output->device, &kDeviceListener, output.get());
        state->outputs.push_back(std::move(output));
    } else if (std::strcmp(interface, kde_output_management_v2_interface.name) == 0) {
        state->management = static_cast<kde_output_management_v2*>(
            wl_registry_bind(registry, id, &kde_output_management_v2_interface, 1));
    }
}
void globalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {global, globalRemove};

void applied(void* data, kde_output_configuration_v2*) { static_cast<State*>(data)->result = 0; }
void failed(void* data, kde_output_configuration_v2*) { static_cast<State*>(data)->result = 1; }
const kde_output_configuration_v2_listener kConfigurationListener = {applied, failed};

} // namespace

// Applies a configuration that switches the output on or off; 0 when KWin applied it.
int switchOutput(wl_display* display, State& state, const Output& output, bool on)
{
    kde_output_configuration_v2* configuration =
        kde_output_management_v2_create_configuration(state.management);
    kde_output_configuration_v2_add_listener(configuration, &kConfigurationListener, &state);
    kde_output_configuration_v2_enable(configuration, output.device, on ? 1 : 0);
    kde_output_configuration_v2_apply(configuration);
    while (state.result < 0 && wl_display_dispatch(display) >= 0) {
    }
    if (state.result != 0)
        std::fprintf(stderr, "orvane-kde-output-switch: switching %s %s was %s\n", output.name.c_str(),
                     on ? "on" : "off", state.result == 1 ? "refused" : "not answered");
    kde_output_configuration_v2_destroy(configuration);
    return state.result == 0 ? 0 : 1;
}

int main(int argc, char** argv)
{
    const bool list = argc == 2 && std::strcmp(argv[1], "--list") == 0;
    if (!list && (argc != 3 || (std::strcmp(argv[2], "on") != 0 && std::strcmp(argv[2], "off") != 0))) {
        std::fprintf(stderr, "Usage: orvane-kde-output-switch NAME on|off | --list\n");
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "orvane-kde-output-switch: no Wayland compositor to connect to\n");
        return 2;
    }
    State state;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &state);
    wl_display_roundtrip(display); // the globals
    wl_display_roundtrip(display); // the outputs' state
    int status = 0;
    if (state.management == nullptr) {
        std::fprintf(stderr, "orvane-kde-output-switch: the compositor has no kde_output_management_v2\n");
        status = 2;
    } else if (list) {
        for (const auto& o : state.outputs)
            std::printf("%s %s %d\n", o->name.c_str(), o->enabled ? "on" : "off", o->transform);
    } else {
        const auto named = std::find_if(state.outputs.cbegin(), state.outputs.cend(),
                                        [&](const auto& o) { return o->name == argv[1]; });
        if (named == state.outputs.cend()) {
            std::fprintf(stderr, "orvane-kde-output-switch: no output named %s\n", argv[1]);
            status = 1;
        } else {
            status = switchOutput(display, state, **named, std::strcmp(argv[2], "on") == 0);
        }
    }
    if (state.management != nullptr)
        kde_output_management_v2_destroy(state.management);
    state.outputs.clear();
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return status;
}
