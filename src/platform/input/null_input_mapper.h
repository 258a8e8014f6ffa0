// Where the desktop takes no mapping of input to an output: nothing is listed
// and nothing is written.
#pragma once

#include "platform/input_mapper.h"

class NullInputMapper : public InputMapper {
    Q_OBJECT
public:
    QString name() const override { return QStringLiteral("none"); }
    bool takesMappings() const override { return false; }
    QList<InputDevice> devices() const override { return {}; }
    void map(const InputDevice&, const DisplayInfo&) override {}
    void clear(const InputDevice&) override {}
};
