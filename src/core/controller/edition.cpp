// Module functions and the edition of the connected sensors.
#include <algorithm>

#include "core/edition_table.h"
#include "core/process_values.h"
#include "core/controller/view_controller.h"
#include "platform/queued_call.h"

// Runs inside pAccCriticical, held by the registration.
void ViewController::RefreshModuleFunctions(std::int64_t, std::int32_t)
{
    std::uint16_t functions = 0;
    std::uint8_t largest = 0;
    for (const auto& sensor : std::as_const(pSensorArray)) {
        functions |= sensor->moduleFuncitons;
        largest = std::max(largest, sensor->edition);
    }
    setModuleFunctions(functions);
    process::currentEdition.store(pSensorArray.isEmpty() ? -1 : editionAfterRegistration(largest));
    RefreshDeviceName();
}

void ViewController::MyRefreshDeviceName()
{
    StatusLabels labels;
    {
        const std::lock_guard lock(m_labelsLock);
        m_labels.editionText = editionLabelText(process::currentEdition.load());
        labels = m_labels;
    }
    emit statusLabelsChanged(labels);
}

void ViewController::RefreshDeviceName()
{
    QMetaObject::invokeMethod(this, queued_call::ordered(this, [this] { MyRefreshDeviceName(); }),
                              Qt::QueuedConnection);
}
