// The hub of Orvane: owns the tables of links, sensors and displays and the
// locks that guard them. Each concern implements its own operations in its own
// file beside this one (serial_attach.cpp, registry.cpp, rotation.cpp,
// sensor_display_map.cpp, display_items.cpp, layout.cpp, drop.cpp,
// status_line.cpp, edition.cpp, ...). The links reach it as SensorEvents.
// Qt Core only: the window shows what the controller publishes through its
// signals and draws the items from itemSnapshot; the tables and locks are
// private, touched by the files of this folder only.
#pragma once

#include <QList>
#include <QSet>
#include <QMap>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "ble/ble_device_item.h"
#include "codec/protocol.h"
#include "core/input_map_result.h"
#include "core/item_snapshot.h"
#include "core/my_display_item.h"
#include "core/my_sensor_item.h"
#include "core/sensor_commands.h"
#include "platform/ble_central.h"
#include "links/sensor_events.h"
#include "platform/serial_port.h"
#include "settings/login_programs.h"

class BLEManager;
class AlertPresenter;
class CommClass;
class ControllerGuard;
class DisplayBackend;
class InputMapper;
class LoginItemsList;
class LinkClock;
class Notifier;
class UrlOpener;

// What the window's labels show; published by the status refreshes.
struct StatusLabels {
    QString errorText;
    bool errorVisible = true; // errorLabel and howToFixBtn
    bool disableSensorVisible = false;
    QString editionText;
};

class ViewController : public QObject, public SensorEvents {
    Q_OBJECT
public:
    // The platform facilities main() picked; any may be null.
    struct Platform {
        DisplayBackend* display = nullptr;
        DisplayBackend* fallbackDisplay = nullptr; // a second way to turn a display, if any
        InputMapper* inputMapper = nullptr; // ties touch screens and pens to a display, if the desktop can
        SerialPortManager* serialPortManager = nullptr;
        Notifier* notifier = nullptr;
        UrlOpener* urlOpener = nullptr;
        // The BLE central; null: no BLE sensors are looked for. It must outlive
        // the controller, which hands it back to the main thread when it goes.
        BleCentral* bleCentral = nullptr;
        AlertPresenter* alertPresenter = nullptr; // modal alerts; without one they are logged
        // The programs start at login runs; empty paths mean those of the running Orvane.
        LoginPrograms loginPrograms;
        std::shared_ptr<LinkClock> linkClock; // every link's clock; null: the real one
    };

    explicit ViewController(Platform platform, QObject* parent = nullptr);
    ~ViewController() override;

    // ---- start-up and the controller --------------------------------------------------
    void viewDidLoad();
    void viewWillAppear();
    void viewDidAppear();
    void screenParametersChange();
    static std::uint64_t myGetTickCount();

    // ---- serial ports ------------------------------------------------------------------
    void serialPortsWereConnected(const QList<SerialPortPtr>& ports);
    void serialPortsWereDisconnected(const QList<SerialPortPtr>& ports);
    void postUserNotificationForConnectedPorts(const QList<SerialPortPtr>& ports);
    void postUserNotificationForDisconnectedPorts(const QList<SerialPortPtr>& ports);
    void setSerialPort(const SerialPortPtr& port);
    void serialPortWasOpened(SerialPort* port);
    void serialPortWasClosed(SerialPort* port);
    void serialPortDidReceiveData(SerialPort* port, const QByteArray& data);
    void serialPortWasRemovedFromSystem(SerialPort* port);
    void serialPortDidEncounterError(SerialPort* port, const QString& error);
    void userNotificationCenterDidDeliverNotification(std::uint32_t id);

    // ---- sensor registry ---------------------------------------------------------------
    void CreateSensorDevice(const RegDeviceParam& param) override;
    void OnDeviceRemoved(std::uint32_t instanceId, std::int64_t uid) override;

    // ---- orientation and rotation ------------------------------------------------------
    void ScreenOrientationMessageHandler(std::uint8_t code, std::int64_t uid,
                                         std::int32_t connectionType) override;
    void SetDisplaySettings_rotation(std::uint32_t displayId, std::int32_t rotationIndex);
    void myReserved_fun(std::uint32_t displayId, std::int64_t angle);
    void myReserved_fun1(std::uint32_t displayId, std::int64_t angle);
    bool displayIDSupportsRotation(std::uint32_t displayId) const;
    static QString stringByReversed(const QString& text);

    // ---- input devices tied to a display (input_mapping.cpp), main thread ------------
    // Ties the device (by name, or the desktop's own id) to the display and stores it.
    InputMapResult MapInputDevice(const QString& device, std::uint32_t displayId);
    // Unties it: the device covers the whole desktop again.
    InputMapResult ClearInputDevice(const QString& device);
    // Ties every stored device that is attached to its display, as the display stands now.
    void applyInputMappings();
    // ---- displays kept as they stand (rotation_lock.cpp) -------------------------------
    // Locks one display (by its display number) or frees it; a freed display turns at once
    // to its sensor's latest orientation. Stored. Main thread; takes pAccCriticical.
    void setDisplayKept(std::uint32_t displayId, bool kept);
    // Holds every display, or lets those not kept on their own turn at once again.
    void setTurningPaused(bool paused);
    // Frees every display and resumes turning.
    void releaseAllDisplays();
    // True (logged, with what waits) while the display is kept as it is.
    bool displayKept(std::uint32_t displayId, const char* what) const;

    // ---- the settle time (settle_time.cpp) ---------------------------------------------
    // pAccCriticical held: turns the sensor's display now, or, with a settle time, once the
    // sensor has stayed at its orientation that long.
    void turnOrWaitUntilStill(MySensorItem& sensor);
    // Turns the displays of the sensors that have stayed still long enough and looks again
    // when the next one is due. Main thread; takes pAccCriticical. Also after the setting changed.
    void turnStillSensorsDisplays();
    // The clock the settle time is measured with: the links' clock.
    std::uint64_t settleClockMs() const;

    // ---- stored links ------------------------------------------------------------------
    void RefreshDisplayAndSensorMaps();
    bool SetSensorMappedDisplayIDString(const QString& sensorId, const QString& displayId);
    void SetSavedSensorDisplayListMap(const QMap<QString, QString>& map);
    void GetSavedSensorDisplayListMap(QMap<QString, QString>& map) const;
    std::int32_t GetDisplayIndexByDisplayID(const QString& displayId) const;
    // Removes the sensor's stored link and frees its display; the sensor stays on no
    // display until it is linked again (sensor_unlink.cpp). False for a sensor neither
    // registered nor stored. Takes pAccCriticical.
    bool unlinkSensor(const QString& sensorId);

    // ---- display table, layout and redraw ----------------------------------------------
    void RefreshDisplayItems();
    void RelayoutDisplayItems(bool unused);
    void Redraw(); // any thread
    void MyRedraw(); // main thread

    // ---- linking, drag and drop (points in view coordinates, origin bottom left) -------
    // Links the sensor to the display (its number): a sensor already on it takes the
    // linked one's former display, or none; both turn their displays anew, and the
    // links are stored. The drop, the keys and the control interface all link here.
    SensorCommandResult linkSensor(const QString& sensorId, std::uint32_t displayId);
    std::shared_ptr<MySensorItem> GetDraggingView_sensor(QPointF point);
    // The dragged sensor's frame, and moving it: the drag keeps it under the pointer.
    QRectF sensorItemFrame(const std::shared_ptr<MySensorItem>& sensor);
    void moveSensorItem(const std::shared_ptr<MySensorItem>& sensor, QPointF origin);
    // The items as they are now, for the layers that show them (main thread or any).
    ItemSnapshot itemSnapshot();
    // Stores a registered sensor's mounting offset and turns its display anew when it
    // is linked and has reported; false for a sensor that is not registered.
    bool setSensorMountingOffset(const QString& sensorId, int degrees);
    // Links the sensor to the display its frame's centre lies on, if any.
    void DropView_sensor(const std::shared_ptr<MySensorItem>& sensor);

    // ---- status line and edition -------------------------------------------------------
    void myRefreshErrorMsgLabel();
    void refreshErrorMsgLabel();
    void MyRefreshUILabels();
    void RefreshUILabels();
    void howToFixButtonClick();
    void RefreshModuleFunctions(std::int64_t uid, std::int32_t connectionType);
    void MyRefreshDeviceName();
    void RefreshDeviceName();
    StatusLabels statusLabels() const;

    // ---- saved BLE sensors (saved_ble_list.cpp) -------------------------------------
    // The stored list only; any thread, no controller needed.
    static void SetSavedBleDeviceList(const BLEDeviceItemList& list);
    static void GetSavedBleDeviceList(BLEDeviceItemList& list); // appends
    static void addBleDevice(const QString& identifier, const QString& name);
    // The stored list, read under pBleListAccLock; the name is not compared.
    bool ExistInSavedList(const QString& identifier, const QString& name);
    // The table pSavedBleDeviceMap, under pBleListAccLock.
    void RefreshBLEDeviceList();
    bool GetBLEDeviceStatus(const QString& identifier);
    void SetBleDeviceItemStatus(const QString& identifier, bool connected) override;
    // Drops the sensor from the table and, if it was connected, closes its connection.
    void RemoveSavedBleDeviceItem(const QString& identifier);

    // ---- BLE discovery and auto-connect (auto_connect.cpp) -----------------------------
    void HandleBLEDeviceReceived(const BlePeripheralPtr& peripheral) override; // "centralQueue"
    void removeBLEConnectingRecord(const BlePeripheralPtr& peripheral) override; // any thread
    // Any thread: post the indicator's change to the main thread, in order.
    void startAnimationProgressIndicator();
    void stopAnimationProgressIndicator();
    // What the indicator last showed (main thread).
    bool bleConnectingIndicatorVisible() const { return m_bleIndicatorVisible; }
    BLEManager* bleManager() const { return m_bleManager.get(); }

    // ---- settings menu commands (web pages, settings dialog, quit) ---------------------
    void SystemSettings_cmd();
    void HowToUse_cmd();
    void ServiceOnLine_cmd();
    void VersionCheck_cmd();
    void AboutZenta_cmd();
    void Exit_cmd();

    // ---- settings ----------------------------------------------------------------------
    static void LoadIniParam();
    static void SaveIniParam();

    // ---- start at login (paths are those of Orvane's executable) -----------------------
    std::int32_t setCurrentAppLaunchesAtStartup(std::int32_t enable);
    std::int32_t currentAppIsLaunchesAtStartup();
    void enableLoginItemWithLoginItemsReference(LoginItemsList& list, const QString& path);
    void disableLoginItemWithLoginItemsReference(LoginItemsList& list, const QString& path);
    std::int32_t loginItemExistsWithLoginItemReference(const LoginItemsList& list, const QString& path);
    LoginPrograms loginPrograms() const;

    // ---- the main view's size, set by the window ---------------------------------------
    void setViewSize(QSizeF size);
    QSizeF viewSize() const;

    // ---- accessors ---------------------------------------------------------------------
    std::uint16_t moduleFunctions() const { return m_moduleFunctions; }
    void setModuleFunctions(std::uint16_t value) { m_moduleFunctions = value; }
    const Platform& platform() const { return m_platform; }

signals:
    // MyRedraw ran: the window repaints, which lays out and draws the items.
    void redrawRequested();
    // The labels changed (status line, disable-sensor notice, edition).
    void statusLabelsChanged(const StatusLabels& labels);
    // The layout needs a wider view (the window grows, never shrinks).
    void widenRequested(int width);
    // Hide the window (hide at start).
    void hideRequested();
    // A help or service page to open (tests watch this; the opener opens it).
    void urlOpened(const QString& url);
    // The settings dialog is asked for (the settings menu's first command).
    void settingsDialogRequested();
    // The BLE connecting indicator and its label are shown (true) or hidden.
    void bleConnectingIndicatorChanged(bool visible);
    // A display was locked or freed (its display number), or turning paused or resumed
    // (display 0). Main thread.
    void rotationLockChanged(std::uint32_t displayId, bool locked);
    // A sensor reported a new orientation (clockwise degrees, -1 for none known); any thread.
    void sensorReported(const QString& sensorId, int angle);
    // The outcome of a turn: result 0 when the display turned. Main thread.
    void displayTurned(std::uint32_t displayId, int angle, int result);

private:
    // tests/support/view_controller_test_access.h: the tests' one way to the tables.
    friend class ViewControllerTestAccess;

    // ---- orientation and rotation (rotation.cpp, display_status.cpp) ------------------
    // pAccCriticical held: asks for the sensor's linked display to stand as the sensor
    // last reported, with its mounting offset.
    void turnToLatestOrientation(const MySensorItem& sensor);
    // A display that comes back (its display service restarted, the monitor plugged in
    // again) stands at once as its sensor last reported: a sensor reports only when it
    // is turned. Every linked display, or those given, whose sensor has reported; one
    // request each, none for a display that stands so already. Takes pAccCriticical;
    // why says what happened.
    void applyLatestOrientations(const char* why);
    void applyLatestOrientations(const char* why, const QList<std::uint32_t>& displays);
    // The outcomes of the turns myReserved_fun and myReserved_fun1 asked for. The
    // backends turn asynchronously and report on the main thread through the event
    // loop, never from inside the request, so these run without pAccCriticical held:
    // a failed primary turn calls myReserved_fun1 from here; a failed fallback (or
    // none) puts the display into the status line.
    void displayRotationFinished(std::uint32_t displayId, int angle, int result);
    void fallbackRotationFinished(std::uint32_t displayId, int angle, int result);
    // The display service stopped or started answering (main thread).
    void displayServiceAnsweringChanged(bool answering);
    // The display service turned out to have no means to turn displays.
    void displayServiceUnusable();
    // RefreshDisplayItems without turning what came back: the displays added.
    QList<std::uint32_t> refreshDisplayTable();

    void noteSerialPortAccess(const SerialPort& port, bool denied);
    void startInputMapping(); // from viewDidLoad
    // The status line's display conditions (core/display_status.cpp), main thread.
    void noteDisplayTurned(std::uint32_t displayId);
    void noteDisplayNotTurned(std::uint32_t displayId, int angle);
    void forgetDisplaysNotTurned(const QList<std::uint32_t>& attached);
    void noteListedDisplays(bool anyListed);
    void showDisplaysNotTurned();
    void checkStillSensorsIn(int ms); // any thread

    // The tables, the controller's own: other layers call its operations and read
    // itemSnapshot. Hold pAccCriticical while reading or changing them.
    std::map<SerialPort*, std::pair<SerialPortPtr, std::shared_ptr<CommClass>>> pPortCommClassMap;
    QList<std::shared_ptr<MySensorItem>> pSensorArray;
    QList<std::shared_ptr<MyDisplayItem>> pDisplayArray;
    // Saved BLE sensors and those with a connect attempt under way, by identifier;
    // an entry of the second is the item of the first. Hold pBleListAccLock.
    std::map<QString, std::shared_ptr<BLEDeviceItem>> pSavedBleDeviceMap;
    std::map<QString, std::shared_ptr<BLEDeviceItem>> pConnectingBleDeviceMap;
    std::mutex pBleListAccLock;
    std::mutex pAccCriticical;

    Platform m_platform;
    std::unique_ptr<BLEManager> m_bleManager;
    bool m_bleIndicatorVisible = false;
    // The links' threads reach the controller through it; cleared when it goes.
    std::shared_ptr<ControllerGuard> m_guard;
    QSet<QString> m_portsWithoutAccess; // device paths; the status line says so while any is left
    std::map<std::uint32_t, int> m_displaysNotTurned; // display -> angle; main thread
    std::uint16_t m_moduleFunctions = 0;
    QSizeF m_viewSize{600, 400};
    StatusLabels m_labels;
    mutable std::mutex m_labelsLock;
    mutable std::mutex m_viewSizeLock;
};
