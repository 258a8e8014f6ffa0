// Input mapping on GNOME: mutter ties a touch screen or a tablet to the output
// its relocatable GSettings key `output` names ([vendor, product, serial] from
// the monitor's EDID), and turns the input with that output by itself. The
// devices are those sysfs lists; the key's path is their USB vendor and product.
#pragma once

#include "platform/input_mapper.h"

class GnomeInputMapper : public InputMapper {
    Q_OBJECT
public:
    QString name() const override { return QStringLiteral("gnome"); }
    QList<InputDevice> devices() const override;
    void map(const InputDevice& device, const DisplayInfo& output) override;
    void clear(const InputDevice& device) override;

    // The schema and path of a device's settings; empty when its id is no "vvvv:pppp".
    static QString schemaOf(const InputDevice& device);
    static QString pathOf(const InputDevice& device);
};
