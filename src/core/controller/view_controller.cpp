#include "core/controller/view_controller.h"

#include <QLoggingCategory>

#include "core/controller_guard.h"
#include "core/process_values.h"
#include "links/ble_manager.h"
#include "links/comm_class.h"
#include "links/link_clock.h"
#include "platform/display_backend.h"
#include "platform/notifier.h"
#include "settings/global_params.h"
#include "settings/settings_store.h"
#include "status/error_msg_maner.h"

Q_LOGGING_CATEGORY(lcCore, "orvane.core")

ViewController::ViewController(Platform platform, QObject* parent)
    : QObject(parent), m_platform(platform), m_guard(std::make_shared<ControllerGuard>(this))
{}

ViewController::~ViewController()
{
    m_guard->clear();
    // Waits for the links' threads that are inside this controller, and lets no
    // other in: nothing below is then touched from another thread.
    if (process::currentController() == this)
        process::setCurrentController(nullptr);
    // First, while the tables still exist: "centralQueue" ends after its current event.
    m_bleManager.reset();
    // The serial links' threads end while their ports are still there.
    for (const auto& [port, entry] : pPortCommClassMap) {
        if (!entry.second->stopThreadsAndWait(CommClass::kThreadsEndTimeout))
            qCWarning(lcCore, "Link %u: a thread still runs %lld ms after its stop",
                      entry.second->GetDeviceIntanceID(),
                      static_cast<long long>(CommClass::kThreadsEndTimeout.count()));
    }
}

void ViewController::viewDidLoad()
{
    // The settings object and the error table live for the whole process and
    // are never destroyed: a link's thread may still read them while it exits.
    static auto* globalParams = new GlobalParams;
    static auto* errorTable = new ErrorMsgManer;
    process::setGlobalParams(globalParams);

    pPortCommClassMap.clear();
    {
        const std::lock_guard lock(pBleListAccLock);
        pSavedBleDeviceMap.clear();
        pConnectingBleDeviceMap.clear();
    }
    {
        const std::lock_guard lock(pAccCriticical);
        pSensorArray.clear();
        pDisplayArray.clear();
    }

    process::setErrorMsgManer(errorTable);
    LoadIniParam();
    errorTable->MyIni();
    settings::showStoreProblems(); // a file that could not be read at load says so
    RefreshBLEDeviceList();
    // The rounded corners of the view are the window's (MyCustomWindow).

    if (SerialPortManager* ports = m_platform.serialPortManager) {
        connect(ports, &SerialPortManager::portsConnected, this, &ViewController::serialPortsWereConnected);
        connect(ports, &SerialPortManager::portsDisconnected, this,
                &ViewController::serialPortsWereDisconnected);
        postUserNotificationForConnectedPorts(ports->availablePorts());
    }

    if (DisplayBackend* display = m_platform.display) {
        // Queued: nothing that runs under pAccCriticical may reach these slots directly.
        connect(display, &DisplayBackend::screensChanged, this, &ViewController::screenParametersChange,
                Qt::QueuedConnection);
        connect(display, &DisplayBackend::rotationFinished, this, &ViewController::displayRotationFinished,
                Qt::QueuedConnection);
        connect(display, &DisplayBackend::answeringChanged, this,
                &ViewController::displayServiceAnsweringChanged, Qt::QueuedConnection);
        connect(display, &DisplayBackend::becameUnusable, this, &ViewController::displayServiceUnusable,
                Qt::QueuedConnection);
        // A first connection under way says so itself once it takes longer than a moment.
        if (!display->answering() && display->serviceState() != DisplayBackend::ServiceState::Connecting)
            displayServiceAnsweringChanged(false);
    }
    if (DisplayBackend* fallback = m_platform.fallbackDisplay)
        connect(fallback, &DisplayBackend::rotationFinished, this, &ViewController::fallbackRotationFinished,
                Qt::QueuedConnection);

    startInputMapping();

    if (Notifier* notifier = m_platform.notifier)
        connect(notifier, &Notifier::delivered, this,
                &ViewController::userNotificationCenterDidDeliverNotification);

    stopAnimationProgressIndicator();
    if (BleCentral* central = m_platform.bleCentral) {
        m_bleManager = std::make_unique<BLEManager>(central, m_platform.linkClock);
        m_bleManager->iniBLE();
    } else {
        qCInfo(lcCore, "No Bluetooth LE central: BLE sensors are not looked for");
    }

    refreshErrorMsgLabel();
    MyRefreshDeviceName();

    if (process::globalParams()->minMe())
        process::startTick.store(myGetTickCount());
}

void ViewController::screenParametersChange() { RefreshDisplayItems(); }

std::uint64_t ViewController::myGetTickCount() { return monotonicMilliseconds(); }

void ViewController::setViewSize(QSizeF size)
{
    const std::lock_guard lock(m_viewSizeLock);
    m_viewSize = size;
}

QSizeF ViewController::viewSize() const
{
    const std::lock_guard lock(m_viewSizeLock);
    return m_viewSize;
}

StatusLabels ViewController::statusLabels() const
{
    const std::lock_guard lock(m_labelsLock);
    return m_labels;
}
