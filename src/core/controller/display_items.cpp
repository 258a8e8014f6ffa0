// The display table follows the attached displays.
#include <algorithm>

#include "core/core_logging.h"
#include "core/controller/view_controller.h"
#include "platform/display_backend.h"

void ViewController::RefreshDisplayItems()
{
    applyLatestOrientations("it is listed", refreshDisplayTable());
}

QList<std::uint32_t> ViewController::refreshDisplayTable()
{
    QList<std::uint32_t> added;
    // The backend's list as it last heard it; read before taking the table lock.
    DisplayBackend* backend = m_platform.display;
    const QList<DisplayInfo> screens = backend ? backend->screens() : QList<DisplayInfo>{};
    // A display service that does not answer has not unplugged anything.
    const bool answering = backend == nullptr || backend->answering();

    {
        const std::lock_guard lock(pAccCriticical);
        bool changed = false;

        for (qsizetype i = 0; answering && i < pDisplayArray.size();) {
            MyDisplayItem& item = *pDisplayArray.at(i);
            const bool attached = std::any_of(screens.cbegin(), screens.cend(),
                                              [&](const auto& s) { return s.number == item.deviceID; });
            if (attached) {
                ++i;
                continue;
            }
            if (MySensorItem* sensor = item.linkedSensor)
                sensor->linkedDisplay = nullptr;
            item.linkedSensor = nullptr;
            qCInfo(lcDisplayTable, "Display %u is gone; its item at position %lld is removed", item.deviceID,
                   static_cast<long long>(i));
            pDisplayArray.removeAt(i);
            changed = true;
        }

        for (const DisplayInfo& screen : screens) {
            const bool known = std::any_of(pDisplayArray.cbegin(), pDisplayArray.cend(),
                                           [&](const auto& d) { return d->deviceID == screen.number; });
            if (known)
                continue;
            auto item = std::make_shared<MyDisplayItem>();
            item->MyIni();
            item->deviceID = screen.number;
            item->disableRotate = !displayIDSupportsRotation(screen.number);
            pDisplayArray.append(item);
            added.append(screen.number);
            qCInfo(lcDisplayTable, "Display %u (%s) added at position %lld", screen.number,
                   qPrintable(screen.connector), static_cast<long long>(pDisplayArray.size() - 1));
            changed = true;
        }

        if (changed) {
            // Every linked display is brought to its sensor's orientation at the next report.
            for (const auto& sensor : std::as_const(pSensorArray))
                sensor->refreshFlg = 1;
            for (qsizetype i = 0; i < pDisplayArray.size(); ++i)
                pDisplayArray.at(i)->showIndex = static_cast<std::int32_t>(i);
            RefreshDisplayAndSensorMaps();
        }
    }
    if (answering) {
        noteListedDisplays(!screens.isEmpty());
        QList<std::uint32_t> attached;
        for (const DisplayInfo& screen : screens)
            attached.append(screen.number);
        forgetDisplaysNotTurned(attached);
    }
    Redraw();
    return added;
}
