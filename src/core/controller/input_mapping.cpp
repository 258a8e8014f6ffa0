// Touch screens and pens that follow their display: the stored ties, made
// again at start, after every layout change (a turn is one) and when a device
// comes. Nothing is written anywhere while no tie is stored.
#include <QList>

#include "core/controller/view_controller.h"
#include "core/core_logging.h"
#include "core/input_mappings.h"
#include "platform/display_backend.h"
#include "platform/input_mapper.h"
#include "platform/log_safe.h"

namespace {

std::optional<DisplayInfo> screenNumbered(DisplayBackend* backend, std::uint32_t number)
{
    if (!backend)
        return std::nullopt;
    for (const DisplayInfo& info : backend->screens())
        if (info.number == number)
            return info;
    return std::nullopt;
}

} // namespace

void ViewController::startInputMapping()
{
    InputMapper* mapper = m_platform.inputMapper;
    if (!mapper || !mapper->takesMappings())
        return;
    connect(mapper, &InputMapper::devicesChanged, this, &ViewController::applyInputMappings);
    if (DisplayBackend* display = m_platform.display) {
        connect(display, &DisplayBackend::screensChanged, this, &ViewController::applyInputMappings,
                Qt::QueuedConnection);
        // A turn made in several steps may say the layout changed before its last step.
        connect(
            display, &DisplayBackend::rotationFinished, this,
            [this](std::uint32_t, int, int result) {
                if (result == 0)
                    applyInputMappings();
            },
            Qt::QueuedConnection);
    }
    applyInputMappings();
}

void ViewController::applyInputMappings()
{
    InputMapper* mapper = m_platform.inputMapper;
    const input_mappings::Map stored = input_mappings::all();
    if (!mapper || !mapper->takesMappings() || stored.isEmpty())
        return;
    const QList<InputDevice> devices = mapper->devices();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        const std::optional<InputDevice> device = findInputDevice(devices, it.key());
        const std::optional<DisplayInfo> output = screenNumbered(m_platform.display, it.value());
        if (device && output)
            mapper->map(*device, *output);
        else if (device)
            qCDebug(lcInputMapping, "Input device \"%s\" waits for display %u to be attached",
                    qPrintable(logSafe(it.key())), it.value());
        else
            qCDebug(lcInputMapping, "Input device \"%s\" of display %u is not attached",
                    qPrintable(logSafe(it.key())), it.value());
    }
}

InputMapResult ViewController::MapInputDevice(const QString& device, std::uint32_t displayId)
{
    InputMapper* mapper = m_platform.inputMapper;
    if (!mapper || !mapper->takesMappings())
        return InputMapResult::NotTaken;
    const std::optional<InputDevice> found = findInputDevice(mapper->devices(), device);
    if (!found)
        return InputMapResult::UnknownDevice;
    const std::optional<DisplayInfo> output = screenNumbered(m_platform.display, displayId);
    if (!output)
        return InputMapResult::UnknownDisplay;
    input_mappings::set(found->name, displayId);
    qCInfo(lcInputMapping, "Input device \"%s\" belongs to display %u (%s)", qPrintable(logSafe(found->name)),
           displayId, qPrintable(logSafe(output->connector)));
    mapper->map(*found, *output);
    Redraw(); // the state view and the display's menu show it
    return InputMapResult::Done;
}

InputMapResult ViewController::ClearInputDevice(const QString& device)
{
    InputMapper* mapper = m_platform.inputMapper;
    const std::optional<InputDevice> found =
        mapper ? findInputDevice(mapper->devices(), device) : std::optional<InputDevice>();
    // A stored device that is not attached now is untied by its name.
    const QString name = found ? found->name : device;
    if (!input_mappings::remove(name))
        return InputMapResult::UnknownDevice;
    qCInfo(lcInputMapping, "Input device \"%s\" belongs to no display now", qPrintable(logSafe(name)));
    if (found && mapper->takesMappings())
        mapper->clear(*found);
    Redraw();
    return InputMapResult::Done;
}
