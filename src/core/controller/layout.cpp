// Window preparation, item placement and redraw requests.
#include "core/controller/view_controller.h"

#include <QLoggingCategory>

#include "core/layout_geometry.h"
#include "core/process_values.h"
#include "platform/queued_call.h"
#include "settings/global_params.h"

Q_LOGGING_CATEGORY(lcViewLayout, "orvane.view.layout")

void ViewController::viewWillAppear()
{
    process::setCurrentController(this);
    // The window is not resizable: the main view has a fixed size and the
    // window follows it (it only grows, when the display row needs it).
    const QSizeF size = viewSize();
    qCDebug(lcViewLayout, "Main view appears at %gx%g", size.width(), size.height());
    RefreshDisplayItems();
    MyRefreshUILabels();
}

void ViewController::viewDidAppear()
{
    const GlobalParams* params = process::globalParams();
    if (!params || !params->minMe())
        return;
    const std::uint64_t start = process::startTick.load();
    if (start == 0)
        return; // no start tick recorded: the setting was off at load
    const auto elapsed = static_cast<std::int32_t>(myGetTickCount() - start);
    if (elapsed <= 1999) {
        qCInfo(lcViewLayout, "Hiding the main window at start (%d ms after load)", elapsed);
        emit hideRequested();
    }
}

void ViewController::RelayoutDisplayItems(bool)
{
    const QSizeF size = viewSize();
    layout::ItemFrames frames;
    {
        const std::lock_guard lock(pAccCriticical);
        QList<MySensorItem*> unlinked;
        for (const auto& sensor : pSensorArray)
            if (!sensor->linkedDisplay)
                unlinked.append(sensor.get());

        frames =
            layout::layOutItems(size.width(), size.height(), int(pDisplayArray.size()), int(unlinked.size()));
        for (int i = 0; i < unlinked.size(); ++i)
            unlinked[i]->MoveWindow(frames.unlinkedSensors[i]);
        for (int i = 0; i < pDisplayArray.size(); ++i) {
            MyDisplayItem* display = pDisplayArray[i].get();
            display->MoveWindow(frames.displays[i]);
            if (display->linkedSensor)
                display->linkedSensor->MoveWindow(frames.linkedSensors[i]);
        }
    }
    if (frames.widened) {
        qCInfo(lcViewLayout, "Widening the main view from %g to %g to hold %d displays", size.width(),
               frames.width, int(frames.displays.size()));
        setViewSize(QSizeF(frames.width, size.height()));
        emit widenRequested(int(frames.width));
    }
}

void ViewController::Redraw()
{
    QMetaObject::invokeMethod(this, queued_call::ordered(this, [this] { MyRedraw(); }), Qt::QueuedConnection);
}

void ViewController::MyRedraw() { emit redrawRequested(); }
