// The backend of a session where displays cannot be turned: lists none, turns none.
#pragma once

#include "platform/display_log.h"
#include "platform/rotate_result.h"
#include "platform/display_backend.h"

class NullDisplayBackend : public DisplayBackend {
    Q_OBJECT
public:
    using DisplayBackend::DisplayBackend;
    QString name() const override { return QStringLiteral("none"); }
    bool usable() const override { return false; }
    QList<DisplayInfo> screens() override { return {}; }

protected:
    int startRotation(std::uint32_t number, int angle) override
    {
        qCWarning(lcDisplay, "display %u: no display service in this session, cannot turn it to %d degrees",
                  number, angle);
        return rotate_result::Unreachable;
    }
};
