#include "platform/display/mutter_apply_message.h"

#include <QVariant>
#include <systemd/sd-bus.h>

#include <cstring>

#include "platform/display_log.h"

namespace {

// An a{sv} of the kinds of value the configuration carries.
int appendProperties(sd_bus_message* m, const QVariantMap& properties)
{
    int r = sd_bus_message_open_container(m, 'a', "{sv}");
    for (auto it = properties.cbegin(); r >= 0 && it != properties.cend(); ++it) {
        const QByteArray key = it.key().toUtf8();
        r = sd_bus_message_open_container(m, 'e', "sv");
        if (r >= 0)
            r = sd_bus_message_append(m, "s", key.constData());
        if (r < 0)
            break;
        switch (it.value().typeId()) {
        case QMetaType::Bool: r = sd_bus_message_append(m, "v", "b", int(it.value().toBool())); break;
        case QMetaType::UInt: r = sd_bus_message_append(m, "v", "u", it.value().toUInt()); break;
        case QMetaType::Int: r = sd_bus_message_append(m, "v", "i", it.value().toInt()); break;
        case QMetaType::Double: r = sd_bus_message_append(m, "v", "d", it.value().toDouble()); break;
        case QMetaType::QString:
            r = sd_bus_message_append(m, "v", "s", it.value().toString().toUtf8().constData());
            break;
        default:
            qCWarning(lcDisplay, "Mutter: the property %s has a value of type %s, not sent", key.constData(),
                      it.value().typeName());
            return -EINVAL;
        }
        if (r >= 0)
            r = sd_bus_message_close_container(m);
    }
    if (r >= 0)
        r = sd_bus_message_close_container(m);
    return r;
}

int appendPlan(sd_bus_message* m, const QList<MutterLogicalMonitorConfig>& plan)
{
    int r = sd_bus_message_open_container(m, 'a', "(iiduba(ssa{sv}))");
    for (const MutterLogicalMonitorConfig& c : plan) {
        if (r >= 0)
            r = sd_bus_message_open_container(m, 'r', "iiduba(ssa{sv})");
        if (r >= 0)
            r = sd_bus_message_append(m, "iidub", c.x, c.y, c.scale, c.transform, int(c.primary));
        if (r >= 0)
            r = sd_bus_message_open_container(m, 'a', "(ssa{sv})");
        for (const MutterMonitorAssignment& a : c.monitors) {
            if (r >= 0)
                r = sd_bus_message_open_container(m, 'r', "ssa{sv}");
            if (r >= 0)
                r = sd_bus_message_append(m, "ss", a.connector.toUtf8().constData(),
                                          a.modeId.toUtf8().constData());
            if (r >= 0)
                r = appendProperties(m, a.properties);
            if (r >= 0)
                r = sd_bus_message_close_container(m);
        }
        if (r >= 0)
            r = sd_bus_message_close_container(m);
        if (r >= 0)
            r = sd_bus_message_close_container(m);
        if (r < 0)
            break;
    }
    if (r >= 0)
        r = sd_bus_message_close_container(m);
    return r;
}

} // namespace

namespace mutter_apply_message {

MainLoopBus::Message make(MainLoopBus& bus, const MutterState& state, std::uint32_t serial,
                          const QList<MutterLogicalMonitorConfig>& plan)
{
    MainLoopBus::Message m =
        bus.newMethodCall("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
                          "org.gnome.Mutter.DisplayConfig", "ApplyMonitorsConfig");
    if (!m)
        return m;
    const QVariantList args = mutter_state::applyArguments(state, serial, plan);
    int r = sd_bus_message_append(m.get(), "uu", args.at(0).toUInt(), args.at(1).toUInt());
    if (r >= 0)
        r = appendPlan(m.get(), plan);
    if (r >= 0)
        r = appendProperties(m.get(), args.at(3).toMap());
    if (r < 0) {
        qCWarning(lcDisplay, "Mutter: cannot build ApplyMonitorsConfig: %s", std::strerror(-r));
        return MainLoopBus::Message();
    }
    return m;
}

} // namespace mutter_apply_message
