#include "platform/input/x11_input_connection.h"

#include <QSocketNotifier>
#include <QStringList>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <memory>

#include "platform/input/input_log.h"
#include "platform/input/input_matrix.h"
#include "platform/log_safe.h"
#include "platform/x11_connect_lock.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

std::uint32_t atomNamed(xcb_connection_t* c, const char* name)
{
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(strlen(name)), name), nullptr));
    return reply ? reply->atom : 0;
}

// A touch screen, a tablet or a pen: absolute axes, or direct touch.
bool isAbsolute(const xcb_input_xi_device_info_t* info)
{
    for (auto it = xcb_input_xi_device_info_classes_iterator(info); it.rem;
         xcb_input_device_class_next(&it)) {
        if (it.data->type == XCB_INPUT_DEVICE_CLASS_TYPE_VALUATOR &&
            reinterpret_cast<const xcb_input_valuator_class_t*>(it.data)->mode ==
                XCB_INPUT_VALUATOR_MODE_ABSOLUTE)
            return true;
        if (it.data->type == XCB_INPUT_DEVICE_CLASS_TYPE_TOUCH &&
            reinterpret_cast<const xcb_input_touch_class_t*>(it.data)->mode == XCB_INPUT_TOUCH_MODE_DIRECT)
            return true;
    }
    return false;
}

struct OutputPlace {
    QRect rect;
    int rotation = XCB_RANDR_ROTATION_ROTATE_0;
};

// The CRTC rectangle and rotation of the output named connector, if it is on.
std::optional<OutputPlace> outputPlace(xcb_connection_t* c, std::uint32_t root, const QString& connector)
{
    const Reply<xcb_randr_get_screen_resources_current_reply_t> res(
        xcb_randr_get_screen_resources_current_reply(c, xcb_randr_get_screen_resources_current(c, root),
                                                     nullptr));
    if (!res)
        return std::nullopt;
    const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(res.get());
    const int count = xcb_randr_get_screen_resources_current_outputs_length(res.get());
    for (int i = 0; i < count; ++i) {
        const Reply<xcb_randr_get_output_info_reply_t> info(xcb_randr_get_output_info_reply(
            c, xcb_randr_get_output_info(c, outputs[i], res->config_timestamp), nullptr));
        if (!info || info->crtc == XCB_NONE)
            continue;
        const QString name =
            QString::fromUtf8(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get())),
                              xcb_randr_get_output_info_name_length(info.get()));
        if (name != connector)
            continue;
        const Reply<xcb_randr_get_crtc_info_reply_t> crtc(xcb_randr_get_crtc_info_reply(
            c, xcb_randr_get_crtc_info(c, info->crtc, res->config_timestamp), nullptr));
        if (!crtc)
            return std::nullopt;
        return OutputPlace{QRect(crtc->x, crtc->y, crtc->width, crtc->height), crtc->rotation};
    }
    return std::nullopt;
}

QString matrixText(const input_matrix::Matrix& m)
{
    QStringList cells;
    for (const float v : m)
        cells << QString::number(double(v), 'f', 6);
    return cells.join(QLatin1String(", "));
}

} // namespace

X11InputConnection::X11InputConnection(QByteArray displayName,
                                       std::function<void(const QList<InputDevice>&)> devicesRead)
    : m_displayName(std::move(displayName)), m_devicesRead(std::move(devicesRead))
{}

X11InputConnection::~X11InputConnection()
{
    delete m_notifier;
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool X11InputConnection::broken()
{
    if (!m_connection || !xcb_connection_has_error(m_connection))
        return false;
    if (!m_lostSaid) {
        qCWarning(lcInput,
                  "X11: the input connection to the X server is lost; input mappings wait for a restart");
        m_lostSaid = true;
        delete m_notifier;
        m_notifier = nullptr;
    }
    return true;
}

void X11InputConnection::start()
{
    int screenNumber = 0;
    {
        const std::lock_guard lock(x11_connect::lock());
        m_connection =
            xcb_connect(m_displayName.isEmpty() ? nullptr : m_displayName.constData(), &screenNumber);
    }
    if (xcb_connection_has_error(m_connection)) {
        qCInfo(lcInput, "X11: cannot connect to the X server for input devices");
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return;
    }
    const xcb_query_extension_reply_t* xi = xcb_get_extension_data(m_connection, &xcb_input_id);
    const Reply<xcb_input_xi_query_version_reply_t> version(xcb_input_xi_query_version_reply(
        m_connection, xcb_input_xi_query_version(m_connection, 2, 0), nullptr));
    if (!xi || !xi->present || !version || version->major_version < 2) {
        qCInfo(lcInput, "X11: the X server has no XInput 2: input devices cannot be mapped to a display");
        return;
    }
    m_inputOpcode = xi->major_opcode;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    m_root = screens.data->root;
    m_matrixAtom = atomNamed(m_connection, "Coordinate Transformation Matrix");
    m_floatAtom = atomNamed(m_connection, "FLOAT");

    struct {
        xcb_input_event_mask_t head;
        std::uint32_t mask;
    } select{{XCB_INPUT_DEVICE_ALL, 1}, XCB_INPUT_XI_EVENT_MASK_HIERARCHY};
    xcb_input_xi_select_events(m_connection, m_root, 1, &select.head);
    xcb_flush(m_connection);
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { readEvents(); });
    readDevices();
}

void X11InputConnection::readEvents()
{
    bool changed = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        if ((event->response_type & 0x7f) == XCB_GE_GENERIC) {
            const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
            changed |= ge->extension == m_inputOpcode && ge->event_type == XCB_INPUT_HIERARCHY;
        }
        std::free(event);
    }
    if (broken())
        return;
    if (changed)
        readDevices();
}

void X11InputConnection::readDevices()
{
    const Reply<xcb_input_xi_query_device_reply_t> reply(xcb_input_xi_query_device_reply(
        m_connection, xcb_input_xi_query_device(m_connection, XCB_INPUT_DEVICE_ALL), nullptr));
    if (!reply) {
        broken();
        return;
    }
    QList<InputDevice> devices;
    for (auto it = xcb_input_xi_query_device_infos_iterator(reply.get()); it.rem;
         xcb_input_xi_device_info_next(&it)) {
        const xcb_input_xi_device_info_t* info = it.data;
        if (info->type != XCB_INPUT_DEVICE_TYPE_SLAVE_POINTER &&
            info->type != XCB_INPUT_DEVICE_TYPE_FLOATING_SLAVE)
            continue;
        InputDevice device;
        device.name = QString::fromUtf8(xcb_input_xi_device_info_name(info),
                                        xcb_input_xi_device_info_name_length(info));
        device.id = QString::number(info->deviceid);
        device.absolute = isAbsolute(info);
        devices << device;
    }
    qCDebug(lcInput, "X11: %lld pointer devices", static_cast<long long>(devices.size()));
    m_devicesRead(devices);
}

void X11InputConnection::apply(const InputDevice& device, const QString& connector)
{
    if (!m_connection || broken() || m_matrixAtom == 0)
        return;
    bool ok = false;
    const int id = device.id.toInt(&ok);
    if (!ok || id <= 0 || id > 0xffff)
        return;
    input_matrix::Matrix matrix = input_matrix::kIdentity;
    if (!connector.isEmpty()) {
        const std::optional<OutputPlace> place = outputPlace(m_connection, m_root, connector);
        const Reply<xcb_get_geometry_reply_t> root(
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, m_root), nullptr));
        if (!place || !root) {
            qCWarning(lcInput, "X11: output %s is not on: input device \"%s\" is left as it is",
                      qPrintable(logSafe(connector)), qPrintable(logSafe(device.name)));
            return;
        }
        matrix = input_matrix::forOutput(place->rect, QSize(root->width, root->height), place->rotation);
    }
    const xcb_void_cookie_t cookie =
        xcb_input_xi_change_property_checked(m_connection, xcb_input_device_id_t(id), XCB_PROP_MODE_REPLACE,
                                             32, m_matrixAtom, m_floatAtom, 9, matrix.data());
    if (const Reply<xcb_generic_error_t> error(xcb_request_check(m_connection, cookie)); error) {
        qCWarning(lcInput, "X11: input device \"%s\" (id %d) refused its transformation matrix (X error %d)",
                  qPrintable(logSafe(device.name)), id, int(error->error_code));
        return;
    }
    if (broken())
        return;
    if (connector.isEmpty())
        qCInfo(lcInput, "X11: input device \"%s\" (id %d) covers the whole screen again",
               qPrintable(logSafe(device.name)), id);
    else
        qCInfo(lcInput, "X11: input device \"%s\" (id %d) mapped to output %s: %s",
               qPrintable(logSafe(device.name)), id, qPrintable(logSafe(connector)),
               qPrintable(matrixText(matrix)));
}
