/*
 * Ties a touch screen or tablet to a monitor by writing the monitor's vendor, product and serial
 * to the device's `output` setting. The way there runs from the device's id to a settings path,
 * then to a checked schema, then to a GSettings object that lives for one write or reset. The
 * mapper keeps no state of its own: the stored setting tells whether a mapping is already in
 * place.
 */
#include "platform/input/gnome_input_mapper.h"

#include <QRegularExpression>
#include <QStringList>
#include <memory>

#include "platform/input/input_log.h"
#include "platform/input/sysfs_input_devices.h"
#include "platform/log_safe.h"

// GLib's headers name a member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace {

// Gives back the GObject reference a unique_ptr owns; unique_ptr does not run it for a null
// pointer, which g_object_unref does not take.
struct UnrefDeleter {
    void operator()(gpointer p) const { g_object_unref(p); }
};

// The device's settings, or nothing (logged) where the schema is not installed:
// GLib would end the process on a missing schema.
std::unique_ptr<GSettings, UnrefDeleter> settingsOf(const InputDevice& device)
{
    const QString path = GnomeInputMapper::pathOf(device);
    // A device whose id makes no path is passed over without a log line.
    if (path.isEmpty())
        return nullptr;
    const QByteArray schemaId = GnomeInputMapper::schemaOf(device).toUtf8();
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema =
        source ? g_settings_schema_source_lookup(source, schemaId.constData(), TRUE) : nullptr;
    if (!schema) {
        qCWarning(lcInput, "GNOME: the schema %s is not installed: input device \"%s\" cannot be mapped",
                  schemaId.constData(), qPrintable(logSafe(device.name)));
        return nullptr;
    }
    // GLib ends the process on an unknown key too, so the key is looked for before anything reads
    // or writes it.
    const bool hasOutput = g_settings_schema_has_key(schema, "output");
    GSettings* settings =
        hasOutput ? g_settings_new_full(schema, nullptr, path.toUtf8().constData()) : nullptr;
    // The lookup returned a reference of its own, given back on both outcomes; a GSettings object
    // holds the schema by itself.
    g_settings_schema_unref(schema);
    if (!settings)
        qCWarning(lcInput, "GNOME: the schema %s has no key \"output\"", schemaId.constData());
    return std::unique_ptr<GSettings, UnrefDeleter>(settings);
}

enum class Written { No, Already, Yes };

// value must hold at least three strings: the first three are taken unchecked.
Written writeOutput(const InputDevice& device, const QStringList& value)
{
    const auto settings = settingsOf(device);
    if (!settings)
        return Written::No;
    // Owns the bytes strv points into, so it has to outlive the write.
    QList<QByteArray> utf8;
    for (const QString& part : value)
        utf8 << part.toUtf8();
    const gchar* strv[] = {utf8[0].constData(), utf8[1].constData(), utf8[2].constData(), nullptr};
    // Every layout change asks again: a value that is there already is not written anew.
    gchar** current = g_settings_get_strv(settings.get(), "output");
    const bool same = g_strv_equal(current, strv);
    g_strfreev(current);
    if (same)
        return Written::Already;
    if (g_settings_set_strv(settings.get(), "output", strv))
        return Written::Yes;
    qCWarning(lcInput, "GNOME: the setting of input device \"%s\" is not writable",
              qPrintable(logSafe(device.name)));
    return Written::No;
}

} // namespace

QString GnomeInputMapper::schemaOf(const InputDevice& device)
{
    return device.tablet ? QStringLiteral("org.gnome.desktop.peripherals.tablet")
                         : QStringLiteral("org.gnome.desktop.peripherals.touchscreen");
}

// A tablet with the id "1234:abcd" gets a path ending in "tablets/1234:abcd/". Capital digits do
// not match: the path is then empty and the device gets no settings.
QString GnomeInputMapper::pathOf(const InputDevice& device)
{
    // Only a vendor and product of hexadecimal digits go into the path.
    static const QRegularExpression usbId(QStringLiteral("^[0-9a-f]{4}:[0-9a-f]{4}$"));
    if (!usbId.match(device.id).hasMatch())
        return {};
    return QStringLiteral("/org/gnome/desktop/peripherals/%1/%2/")
        .arg(device.tablet ? QLatin1String("tablets") : QLatin1String("touchscreens"), device.id);
}

QList<InputDevice> GnomeInputMapper::devices() const { return sysfs_input::absoluteDevices(); }

void GnomeInputMapper::map(const InputDevice& device, const DisplayInfo& output)
{
    // Only a real change is logged here, so repeated layout changes do not fill the log.
    if (writeOutput(device, {output.vendor, output.product, output.serial}) != Written::Yes)
        return;
    qCInfo(lcInput, "GNOME: input device \"%s\" (%s) mapped to the monitor %s %s %s on %s",
           qPrintable(logSafe(device.name)), qPrintable(device.id), qPrintable(logSafe(output.vendor)),
           qPrintable(logSafe(output.product)), qPrintable(logSafe(output.serial)),
           qPrintable(logSafe(output.connector)));
}

void GnomeInputMapper::clear(const InputDevice& device)
{
    if (const auto settings = settingsOf(device)) {
        // Drops the stored value, so that the schema's default holds again.
        g_settings_reset(settings.get(), "output");
        qCInfo(lcInput, "GNOME: input device \"%s\" (%s) covers every monitor again",
               qPrintable(logSafe(device.name)), qPrintable(device.id));
    }
}
