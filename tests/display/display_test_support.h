// Helpers shared by the display backend tests.
#pragma once

#include <QList>
#include <QString>

#include "platform/display_backend.h"

// The listed display on the given connector, or an empty one.
inline DisplayInfo byConnector(const QList<DisplayInfo>& list, const QString& connector)
{
    for (const DisplayInfo& d : list) {
        if (d.connector == connector)
            return d;
    }
    return {};
}
