// What the status line says about the displays: a display that neither way could
// turn, a display service that lists nothing to turn, and one that does not answer.
#include <QCoreApplication>
#include <QStringList>

#include "core/core_logging.h"
#include "core/controller/view_controller.h"
#include "platform/display_backend.h"
#include "status/error_msg_maner.h"
#include "status/report_displays_unavailable.h"

namespace {
QString statusText(const char* text) { return QCoreApplication::translate("DisplayStatus", text); }
} // namespace

void ViewController::noteDisplayTurned(std::uint32_t displayId)
{
    if (m_displaysNotTurned.erase(displayId) != 0)
        showDisplaysNotTurned();
}

void ViewController::noteDisplayNotTurned(std::uint32_t displayId, int angle)
{
    if (const DisplayBackend* backend = m_platform.display; backend && !backend->answering()) {
        // Not refused: the turn is made once the service answers; the status line
        // already says that it does not.
        qCInfo(lcRotation, "Display %u waits for the display service to turn to %d degrees", displayId,
               angle);
        return;
    }
    m_displaysNotTurned[displayId] = angle;
    showDisplaysNotTurned();
}

void ViewController::forgetDisplaysNotTurned(const QList<std::uint32_t>& attached)
{
    const auto gone = std::erase_if(m_displaysNotTurned,
                                    [&](const auto& entry) { return !attached.contains(entry.first); });
    if (gone != 0)
        showDisplaysNotTurned();
}

void ViewController::showDisplaysNotTurned()
{
    if (m_displaysNotTurned.empty()) {
        ErrorMsgManer::RemoveErrorMsg(error_code::DisplayNotTurned);
        return;
    }
    QMap<std::uint32_t, int> labels; // display -> the number its item shows
    {
        const std::lock_guard lock(pAccCriticical);
        for (const auto& item : std::as_const(pDisplayArray))
            labels.insert(item->deviceID, item->showIndex + 1);
    }
    QMap<std::uint32_t, QString> connectors;
    if (DisplayBackend* backend = m_platform.display) {
        for (const DisplayInfo& screen : backend->screens())
            connectors.insert(screen.number, screen.connector);
    }
    QStringList parts;
    for (const auto& [displayId, angle] : m_displaysNotTurned) {
        const QString name = labels.contains(displayId) ? QString::number(labels.value(displayId))
                                                        : QString::number(displayId);
        const QString connector = connectors.value(displayId);
        parts.append(
            connector.isEmpty()
                ? statusText("Display %1 could not be turned to %2°.").arg(name).arg(angle)
                : statusText("Display %1 (%2) could not be turned to %3°.").arg(name, connector).arg(angle));
    }
    ErrorMsgManer::AddErrorMsg(error_code::DisplayNotTurned, parts.join(QLatin1Char(' ')));
}

void ViewController::noteListedDisplays(bool anyListed)
{
    const DisplayBackend* backend = m_platform.display;
    if (backend && backend->usable() && backend->answering() && !anyListed) {
        ErrorMsgManer::AddErrorMsg(
            error_code::NoUsableDisplay,
            statusText(
                "The display service (%1) lists no display that is switched on: there is nothing to turn.")
                .arg(backend->name()));
    } else {
        ErrorMsgManer::RemoveErrorMsg(error_code::NoUsableDisplay);
    }
}

void ViewController::displayServiceAnsweringChanged(bool answering)
{
    const DisplayBackend* backend = m_platform.display;
    const QString name = backend ? backend->name() : QString();
    if (!answering) {
        qCWarning(lcDisplayTable,
                  "The display service (%s) is not answering; the display table stays as it is",
                  qPrintable(name));
        ErrorMsgManer::RemoveErrorMsg(error_code::NoUsableDisplay);
        ErrorMsgManer::AddErrorMsg(
            error_code::DisplayServiceNotAnswering,
            statusText(
                "The display service (%1) is not answering: displays are turned again once it is back.")
                .arg(name));
        return;
    }
    qCInfo(lcDisplayTable,
           "The display service (%s) answers again; every linked display is brought to its sensor's "
           "latest orientation",
           qPrintable(name));
    ErrorMsgManer::RemoveErrorMsg(error_code::DisplayServiceNotAnswering);
    {
        // It may have come back with every display as it was at its start.
        const std::lock_guard lock(pAccCriticical);
        for (const auto& sensor : std::as_const(pSensorArray))
            sensor->refreshFlg = 1;
    }
    refreshDisplayTable();
    applyLatestOrientations("the display service answers again");
}

void ViewController::displayServiceUnusable()
{
    ErrorMsgManer::RemoveErrorMsg(error_code::DisplayServiceNotAnswering);
    ErrorMsgManer::RemoveErrorMsg(error_code::NoUsableDisplay);
    if (const DisplayBackend* backend = m_platform.display)
        reportDisplaysUnavailable(*backend);
}
