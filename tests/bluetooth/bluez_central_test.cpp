// BluezCentral against the BlueZ double on a private bus: power and BlueZ
// coming and going, scanning, advertisements, connections, GATT, notifications,
// writes, disconnects with and without the GATT cache, a device connected before
// the central started, devices BlueZ removes, whose values reach the owner, a
// flood of notifications, values sent just before a disconnect, and odd replies.
#include "codec/protocol.h"
#include "fake_bluez_process.h"
#include "platform/bluetooth/bluez_attributes.h"
#include "platform/bluetooth/bluez_central.h"
#include "private_session_bus.h"

#include <QDBusObjectPath>
#include <QJsonArray>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QtEndian>
#include <algorithm>
#include <memory>
#include <thread>

namespace {

// Each test builds a stack of a private D-Bus bus, a process standing in for BlueZ, a BluezCentral
// on its own thread, and a Recorder on the test's thread that turns the central's signals into
// text lines. A test gives the BlueZ double orders through control(), calls the central through
// onCentral(), then waits with QTRY macros, which keep the event loop running so that queued
// signals arrive. Results are checked in three places: the Recorder's lines, the calls and writes
// the double has noted, and the log text kept in g_messages. start() must come first in a test
// that needs the stack, a peripheral must have been reported before it can be connected, and
// cleanup() takes the stack down after each test.
constexpr auto kSensor = "AA:BB:CC:DD:EE:01";

// Log lines of the running test, written by whichever thread logs and read by the test's thread,
// so each access holds g_messagesMutex. cleanup() empties the list, which keeps one test's lines
// from satisfying the next one's checks.
QStringList g_messages;
QMutex g_messagesMutex;

// Qt calls a message handler on the thread that logs, so this runs on the central's thread as well
// as the test's. The category goes in front of the text, and the line is also printed to stderr,
// since this handler takes the place of the one that would print it.
void collectMessages(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    QMutexLocker lock(&g_messagesMutex);
    g_messages << QStringLiteral("%1: %2").arg(QString::fromLatin1(context.category), message);
    fprintf(stderr, "%s: %s\n", context.category, qPrintable(message));
}

// Looks for part anywhere in a line, so callers can leave out the category and whatever varies. It
// looks once and does not wait: a message still to come from another thread needs QTRY_VERIFY
// around the call.
bool logged(const QString& part)
{
    QMutexLocker lock(&g_messagesMutex);
    for (const QString& message : g_messages)
        if (message.contains(part))
            return true;
    return false;
}

// The sum of the counts in the log lines that say how many notifications were dropped.
qsizetype droppedInLog()
{
    // Takes both the singular and the plural: "1 notification of X dropped" adds 1 and "12
    // notifications of X dropped" adds 12, so a log with both gives 13. Lines that do not match
    // add nothing, and with none the sum is 0.
    static const QRegularExpression dropped(QStringLiteral("(\\d+) notifications? of .* dropped"));
    QMutexLocker lock(&g_messagesMutex);
    qsizetype sum = 0;
    for (const QString& message : g_messages) {
        const QRegularExpressionMatch match = dropped.match(message);
        if (match.hasMatch())
            sum += match.captured(1).toLongLong();
    }
    return sum;
}

// Two lower-case digits a byte with no separator, so the byte 0xA4 reads "a4", the form in which
// the tests spell expected values.
QString hexOf(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex()); }

// Records the central's events as lines, and starts scanning at power-on as
// Orvane's BLE manager does.
class Recorder : public QObject {
public:
    // Connects to each signal with this object as the context. A signal emitted on another thread
    // is therefore queued and its lambda runs on the recorder's thread, which is why the fields
    // below need no lock. The connections must exist before the central starts, or its first state
    // would be missed.
    explicit Recorder(BluezCentral* central) : m_central(central)
    {
        connect(central, &BleCentral::stateUpdated, this, [this](int state) {
            add(QStringLiteral("state %1").arg(state));
            if (state == BleCentral::kPoweredOn) {
                // The pointer is copied to a local so that the posted lambda holds the central
                // itself and not this recorder. With the central as context, the scan is started
                // on the central's thread, not on the one that runs this handler.
                BluezCentral* c = m_central;
                QMetaObject::invokeMethod(c, [c] { c->scanForPeripherals(); });
            }
        });
        // One line for each report, so the count of equal lines is the number of advertisements
        // that came through. The name stands in quotes, which makes an empty one visible as "".
        connect(central, &BleCentral::peripheralDiscovered, this, [this](const BlePeripheralPtr& p) {
            remember(p);
            add(QStringLiteral("discovered %1 \"%2\"").arg(p->identifier(), p->name()));
        });
        connect(central, &BleCentral::peripheralConnected, this, [this](const BlePeripheralPtr& p) {
            add(QStringLiteral("connected %1").arg(p->identifier()));
        });
        connect(central, &BleCentral::peripheralFailedToConnect, this,
                [this](const BlePeripheralPtr& p, const QString& error) {
                    add(QStringLiteral("failed %1 %2").arg(p->identifier(), error));
                });
        connect(central, &BleCentral::peripheralDisconnected, this,
                [this](const BlePeripheralPtr& p, const QString&) {
                    add(QStringLiteral("disconnected %1").arg(p->identifier()));
                });
        // A device that was connected before the start comes through this signal and not through
        // peripheralDiscovered, so it has to be remembered here too for peripheral() to find it.
        connect(central, &BleCentral::peripheralAlreadyConnected, this, [this](const BlePeripheralPtr& p) {
            remember(p);
            add(QStringLiteral("already %1").arg(p->identifier()));
        });
        // The error follows the UUIDs with nothing between them. Without an error the line ends at
        // the last UUID, as in "services 1801,FFE0", so an exact match also proves that no error
        // came.
        connect(central, &BleCentral::servicesDiscovered, this,
                [this](const BlePeripheralPtr&, const QList<BleService>& services, const QString& error) {
                    QStringList uuids;
                    for (const BleService& service : services)
                        uuids << service.uuid;
                    // Holds the latest answer only: a second discovery, of this or another
                    // peripheral, replaces it. A test that needs an older list has to copy it
                    // first.
                    services_ = services;
                    add(QStringLiteral("services %1%2").arg(uuids.join(','), error));
                });
        connect(central, &BleCentral::characteristicsDiscovered, this,
                [this](const BlePeripheralPtr&, const BleService&,
                       const QList<BleCharacteristic>& characteristics, const QString& error) {
                    QStringList entries;
                    // Properties are written as at least two hexadecimal digits filled with zeros:
                    // 2 gives "0x02" and 22 gives "0x16".
                    for (const BleCharacteristic& c : characteristics)
                        entries << QStringLiteral("%1=0x%2").arg(c.uuid).arg(c.properties, 2, 16,
                                                                             QLatin1Char('0'));
                    characteristics_ = characteristics;
                    add(QStringLiteral("characteristics %1%2").arg(entries.join(','), error));
                });
        // The space before the error stays when the error is empty, so success reads "notifying
        // FFE1 " with a trailing space, and an exact match on that means no error. Switching off
        // gives the same line as switching on; tests tell them apart by counting.
        connect(central, &BleCentral::notificationStateUpdated, this,
                [this](const BlePeripheralPtr&, const BleCharacteristic& c, const QString& error) {
                    add(QStringLiteral("notifying %1 %2").arg(c.uuid, error));
                });
        // Keeps a value in two ways: joined to received, for checks on the byte stream whatever
        // its division into notifications, and as a line of its own, for checks on which value
        // came and how many.
        connect(central, &BleCentral::valueUpdated, this,
                [this](const BlePeripheralPtr&, const BleCharacteristic& c, const QByteArray& value,
                       const QString&) {
                    if (value.size() > maxNotification)
                        maxNotification = value.size();
                    received += value;
                    add(QStringLiteral("value %1 %2").arg(c.uuid, hexOf(value)));
                });
    }

    // Counts whole lines that are equal, while countPrefix() counts lines that start alike. The
    // second serves where the rest of a line varies, such as an error or an address.
    int count(const QString& line) const { return static_cast<int>(lines.count(line)); }
    int countPrefix(const QString& prefix) const
    {
        int n = 0;
        for (const QString& line : lines)
            n += line.startsWith(prefix) ? 1 : 0;
        return n;
    }
    bool has(const QString& line) const { return lines.contains(line); }
    // Gives a null pointer for an address that has not been reported, so tests wait on it with
    // QTRY_VERIFY. The key is the identifier as the central reports it, which is in upper case
    // even if BlueZ's address is not.
    BlePeripheralPtr peripheral(const QString& address) const { return m_peripherals.value(address); }

    QStringList lines;
    QList<BleService> services_;
    QList<BleCharacteristic> characteristics_;
    // Grows for the whole life of the recorder and is not cleared between connections, so tests
    // compare it with an earlier size.
    QByteArray received;
    // The largest single value in bytes, which shows where the pieces were cut after received has
    // joined them.
    qsizetype maxNotification = 0;

private:
    void add(const QString& line) { lines << line; }
    // A later report of the same identifier replaces the stored pointer. That lets a test see
    // whether the central gave out the same object again or a new one.
    void remember(const BlePeripheralPtr& p) { m_peripherals.insert(p->identifier(), p); }

    // Not owned: Setup holds the central and destroys the recorder before it.
    BluezCentral* m_central;
    QHash<QString, BlePeripheralPtr> m_peripherals;
};

// Builds the request as it goes to the sensor: the byte 0x16, then the frame from
// MakeDeviceInfoRequest. The length is passed to append() because the frame is binary, and without
// it the copy would end at the first zero byte.
QByteArray deviceInfoRequestPacket()
{
    std::uint8_t frame[128];
    std::int32_t capacity = sizeof frame;
    const std::int32_t length = MakeDeviceInfoRequest(frame, capacity, 0);
    QByteArray packet(1, '\x16');
    packet.append(reinterpret_cast<const char*>(frame), length);
    return packet;
}

} // namespace

// Qt Test runs each private slot as a test, once for each row where a slot with the same name and
// the ending _data fills a table. initTestCase() runs once before them and cleanup() after each
// test or row. The stack is in m_setup and not in a local, so cleanup() can still print the
// double's log after a failed check has left the test early.
class BluezCentralTest : public QObject {
    Q_OBJECT

private:
    // One bus, one double and one central per test.
    // The central lives on a thread of its own, as on "centralQueue"; the
    // recorder on the test's thread gets its events queued.
    struct Setup {
        // The private bus carries the connections of the double, the central and the extra client,
        // so it is made first and destroyed last.
        std::unique_ptr<PrivateSessionBus> bus;
        std::unique_ptr<FakeBluezProcess> fake;
        std::unique_ptr<QThread> thread;
        // Made on the test's thread and then moved to thread. Once that thread runs, tests reach
        // it mostly through onCentral().
        std::unique_ptr<BluezCentral> central;
        std::unique_ptr<Recorder> recorder;
        // Kept as a plain QObject so that a test can put a type of its own here. Being in Setup,
        // it lives until the central's thread has stopped, even when the test function returns
        // early.
        std::unique_ptr<QObject> taker; // a test's object taking the central's values

        ~Setup() { reset(); }
        void reset()
        {
            // The thread is stopped before anything is destroyed, so no event handler of the
            // central is running while its receivers and then the central itself go. quit() only
            // asks the event loop to end; wait() blocks until the thread has finished. The pointer
            // is null when start() gave up on an invalid bus, and after an earlier reset.
            if (thread) {
                thread->quit();
                thread->wait();
            }
            taker.reset();
            recorder.reset();
            central.reset();
            thread.reset();
            // The double goes after the central and before the bus, so each goes while what it
            // talks to is still there.
            fake.reset();
            bus.reset();
        }
    };

    // Runs f on the central's thread and returns once f has returned, so f may hold references to
    // the caller's locals and write results into them. It must not be called from the central's
    // own thread, where it would wait for itself for ever. It waits for f alone: what f set going
    // over D-Bus may still be under way.
    template <typename F> static void onCentral(Setup& s, F f)
    {
        QMetaObject::invokeMethod(s.central.get(), f, Qt::BlockingQueuedConnection);
    }

    Setup& start(const QStringList& fakeArguments = {})
    {
        // Takes down what an earlier start() left, so two stacks never exist together.
        m_setup.reset();
        Setup& s = m_setup;
        // Signals that cross threads carry copies of their arguments in events, and Qt needs these
        // types registered to make the copies.
        qRegisterMetaType<BlePeripheralPtr>();
        qRegisterMetaType<BleService>();
        qRegisterMetaType<BleCharacteristic>();
        qRegisterMetaType<QList<BleService>>();
        qRegisterMetaType<QList<BleCharacteristic>>();
        s.bus = std::make_unique<PrivateSessionBus>();
        // Leaves fake and the members after it null. This is why each test looks at s.fake before
        // it asks isValid(), and before it touches the recorder.
        if (!s.bus->isValid())
            return s;
        s.fake = std::make_unique<FakeBluezProcess>(s.bus->address(), fakeArguments);
        // Numbers the central's connections through the whole run. QtDBus keeps connections by
        // name, so a name used again could give back the connection to an earlier test's bus.
        static int count = 0;
        s.central = std::make_unique<BluezCentral>(
            QDBusConnection::connectToBus(s.bus->address(), QStringLiteral("central-%1").arg(++count)));
        // Connected before the central is moved and started, so the first state change is recorded
        // too.
        s.recorder = std::make_unique<Recorder>(s.central.get());
        s.thread = std::make_unique<QThread>();
        s.thread->setObjectName(QStringLiteral("centralQueue"));
        // An object can be moved only from the thread it belongs to at that moment, so this
        // happens here on the test's thread. From now on, calls posted to the central run on the
        // new one.
        s.central->moveToThread(s.thread.get());
        s.thread->start();
        BluezCentral* central = s.central.get();
        // Posted, not waited for: start() of the central runs on its own thread, and tests learn
        // of the outcome through the recorder's "state" lines.
        QMetaObject::invokeMethod(central, [central] { central->start(); });
        return s;
    }

    // Connects the sensor and reads its services and characteristics of FFE0.
    void connectAndDiscover(Setup& s, const QString& address)
    {
        // The peripheral must have been reported already, by an advertisement or as already
        // connected; otherwise the pointer is null and the helper ends here.
        const BlePeripheralPtr p = s.recorder->peripheral(address);
        QVERIFY(p);
        // The count is taken before the call so that the helper also works on a reconnect. With
        // one "connected" line from an earlier round it waits for the second, where a mere search
        // would find the old one and go on too soon.
        const int connectedBefore = s.recorder->count(QStringLiteral("connected ") + address);
        onCentral(s, [&] { s.central->connectPeripheral(p); });
        QTRY_COMPARE(s.recorder->count(QStringLiteral("connected ") + address), connectedBefore + 1);
        const int servicesBefore = s.recorder->countPrefix(QStringLiteral("services "));
        onCentral(s, [&] { s.central->discoverServices(p); });
        QTRY_COMPARE(s.recorder->countPrefix(QStringLiteral("services ")), servicesBefore + 1);
        BleService data;
        // Picks the service by its UUID and not by its place, as the sensor has others. If none
        // matches, data stays default-made and its empty handle fails the check below.
        for (const BleService& service : s.recorder->services_)
            if (service.uuid == QLatin1String("FFE0"))
                data = service;
        QVERIFY(!data.handle.isEmpty());
        // Emptied first, because the wait below looks for a list that is not empty and one from an
        // earlier call would end it at once. The recorder's slots run on this same thread, so
        // nothing else changes the list meanwhile.
        s.recorder->characteristics_.clear();
        onCentral(s, [&] { s.central->discoverCharacteristics(p, data); });
        QTRY_VERIFY(!s.recorder->characteristics_.isEmpty());
    }

    // count advertisements, once the central discovers.
    void advertise(Setup& s, const QString& address, int count)
    {
        // Waits until the double has noted a StartDiscovery call, since an advertisement is of use
        // only once the central scans. The call stays noted, so later uses in the same test pass
        // here at once. The reply must name the same count that was asked for.
        QTRY_VERIFY(!s.fake->events(QStringLiteral("call"), QStringLiteral("StartDiscovery")).isEmpty());
        const QDBusMessage reply = s.fake->control(QStringLiteral("Advertise"), {address, count});
        QCOMPARE(reply.arguments().value(0).toInt(), count);
    }

    int knownDevices(Setup& s)
    {
        // The -1 is overwritten before the return, because onCentral() blocks until the count has
        // been read on the central's thread.
        int count = -1;
        onCentral(s, [&] { count = s.central->knownDeviceCount(); });
        return count;
    }

    // Calls BlueZ on the double's bus as another client would.
    QDBusMessage callBluez(Setup& s, const QString& path, const QString& interface, const QString& method,
                           const QVariantList& arguments = {})
    {
        // A connection of its own makes the call come from a different bus client than the
        // central, so the central learns of the effect only from BlueZ's signals. The call blocks
        // until the reply, which may be an error; the caller checks its type.
        QDBusConnection bus = QDBusConnection::connectToBus(s.bus->address(), QStringLiteral("other-client"));
        QDBusMessage message =
            QDBusMessage::createMethodCall(QStringLiteral("org.bluez"), path, interface, method);
        message.setArguments(arguments);
        return bus.call(message);
    }

    // Filled by start() and emptied by cleanup(). Tests hold a reference to it, so a second
    // start() within a test would replace what that reference shows.
    Setup m_setup;

private slots:
    void initTestCase()
    {
        // Installed for the whole run, so the central's messages can be searched by logged() and
        // droppedInLog().
        qInstallMessageHandler(collectMessages);
        qputenv("QT_LOGGING_RULES", "orvane.ble.bluez.debug=true");
    }

    void cleanup()
    {
        // Printed before the reset, which destroys the double and its log with it. The pointer is
        // null for a test that did not start one.
        if (QTest::currentTestFailed() && m_setup.fake)
            fprintf(stderr, "---- the BlueZ double's log ----\n%s\n", qPrintable(m_setup.fake->log()));
        // Reset comes before the log is emptied, so lines written while the stack is taken down
        // are cleared as well and do not show up in the next test.
        m_setup.reset();
        QMutexLocker lock(&g_messagesMutex);
        g_messages.clear();
    }

    // Rows of a UUID as BlueZ writes it and as the central gives it. One built on the Bluetooth
    // base UUID is cut to its four digits in upper case; a vendor's UUID keeps its full length and
    // only changes case.
    void uuidAndFlagMapping_data()
    {
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<QString>("central");
        QTest::newRow("base 16-bit") << "0000ffe0-0000-1000-8000-00805f9b34fb"
                                     << "FFE0";
        QTest::newRow("base upper") << "0000FFE1-0000-1000-8000-00805F9B34FB"
                                    << "FFE1";
        // The base UUID's tail alone is not enough for the short form: here the upper 16 bits are
        // 1234 and not 0000, so cutting to FFE0 would lose them and confuse this with the first
        // row.
        QTest::newRow("base 32-bit") << "1234ffe0-0000-1000-8000-00805f9b34fb"
                                     << "1234FFE0-0000-1000-8000-00805F9B34FB";
        QTest::newRow("vendor") << "6e400001-b5a3-f393-e0a9-e50e24dcca9e"
                                << "6E400001-B5A3-F393-E0A9-E50E24DCCA9E";
    }
    void uuidAndFlagMapping()
    {
        QFETCH(QString, uuid);
        QFETCH(QString, central);
        QCOMPARE(bluezUuidToCentral(uuid), central);
        // Eight flags for eight bits: broadcast 0x01, read 0x02, write-without-response 0x04,
        // write 0x08, notify 0x10, indicate 0x20, authenticated-signed-writes 0x40 and
        // extended-properties 0x80 make 0xFF together.
        QCOMPARE(bluezFlagsToProperties({QStringLiteral("broadcast"), QStringLiteral("read"),
                                         QStringLiteral("write-without-response"), QStringLiteral("write"),
                                         QStringLiteral("notify"), QStringLiteral("indicate"),
                                         QStringLiteral("authenticated-signed-writes"),
                                         QStringLiteral("extended-properties")}),
                 0xFFu);
        // A flag without a bit of its own adds nothing, so encrypt-read does not count as read and
        // only notify's 0x10 is left.
        QCOMPARE(bluezFlagsToProperties({QStringLiteral("encrypt-read"), QStringLiteral("notify")}), 0x10u);
    }

    // BlueZ absent at start, then there; its adapter off and on, gone and back;
    // BlueZ gone. Each return to power sets the filter and starts discovery.
    void powerFollowsBluezAndAdapter()
    {
        // The double is on the bus but does not own BlueZ's name yet, so the central starts with
        // nobody to talk to and must report state 0.
        Setup& s = start({QStringLiteral("--no-bluez")});
        QVERIFY2(s.fake && s.fake->isValid(), s.fake ? qPrintable(s.fake->log()) : "no bus");
        QTRY_VERIFY(s.recorder->has(QStringLiteral("state 0")));
        QCOMPARE(s.central->state(), 0);

        s.fake->control(QStringLiteral("ClaimBluez"));
        // The recorder answers state 5 by asking for a scan, and that is what leads to the
        // StartDiscovery call awaited next.
        QTRY_VERIFY(s.recorder->has(QStringLiteral("state 5")));
        QTRY_COMPARE(s.fake->events(QStringLiteral("call"), QStringLiteral("StartDiscovery")).size(), 1);
        const QList<QJsonObject> filters =
            s.fake->events(QStringLiteral("call"), QStringLiteral("SetDiscoveryFilter"));
        // Compared without waiting: the filter is set before discovery starts, so once
        // StartDiscovery has been noted the filter call must be there too.
        QCOMPARE(filters.size(), 1);
        const QJsonObject filter = filters.first().value(QStringLiteral("filter")).toObject();
        QCOMPARE(filter.value(QStringLiteral("Transport")).toString(), QStringLiteral("le"));
        QCOMPARE(filter.value(QStringLiteral("DuplicateData")).toBool(), true);
        // Exactly the two keys above, so a filter that also narrowed the scan in some other way
        // would fail here.
        QCOMPARE(filter.size(), 2);

        s.fake->control(QStringLiteral("SetPowered"), {false});
        QTRY_VERIFY(s.recorder->has(QStringLiteral("state 4")));
        s.fake->control(QStringLiteral("SetPowered"), {true});
        // Counts instead of searching, because the line from the first power-on is still in the
        // list. The same holds for the later counts of 3 and for the second "state 0".
        QTRY_COMPARE(s.recorder->count(QStringLiteral("state 5")), 2);
        QTRY_COMPARE(s.fake->events(QStringLiteral("call"), QStringLiteral("StartDiscovery")).size(), 2);
        QCOMPARE(s.fake->events(QStringLiteral("call"), QStringLiteral("SetDiscoveryFilter")).size(), 2);

        s.fake->control(QStringLiteral("RemoveAdapter"), {QStringLiteral("hci0")});
        // A missing adapter is state 2, which is distinct from one that is there but switched off,
        // state 4, and from BlueZ itself missing, state 0.
        QTRY_VERIFY(s.recorder->has(QStringLiteral("state 2")));
        s.fake->control(QStringLiteral("AddAdapter"), {QStringLiteral("hci0")});
        QTRY_COMPARE(s.recorder->count(QStringLiteral("state 5")), 3);
        QTRY_COMPARE(s.fake->events(QStringLiteral("call"), QStringLiteral("StartDiscovery")).size(), 3);

        s.fake->control(QStringLiteral("ReleaseBluez"));
        QTRY_COMPARE(s.recorder->count(QStringLiteral("state 0")), 2);
        QCOMPARE(s.central->state(), 0);
    }

    // Every advertisement is reported; the name is Name, never Alias.
    void advertisementsAndNames()
    {
        Setup& s = start();
        QVERIFY2(s.fake && s.fake->isValid(), s.fake ? qPrintable(s.fake->log()) : "no bus");
        QTRY_COMPARE(s.fake->events(QStringLiteral("call"), QStringLiteral("StartDiscovery")).size(), 1);
        s.fake->control(QStringLiteral("AddDevice"),
                        {QString::fromLatin1(kSensor), QStringLiteral("Zenta-1"), QStringLiteral("Alias")});
        // This device has no name, only an alias. Its lines must show "" and not "Zenta-alias".
        s.fake->control(QStringLiteral("AddDevice"),
                        {QStringLiteral("AA:BB:CC:DD:EE:02"), QString(), QStringLiteral("Zenta-alias")});
        // The adapter may report Discovering a moment after the reply.
        advertise(s, QString::fromLatin1(kSensor), 10);
        QTRY_COMPARE(s.recorder->count(QStringLiteral("discovered AA:BB:CC:DD:EE:01 \"Zenta-1\"")), 10);
        s.fake->control(QStringLiteral("Advertise"), {QStringLiteral("AA:BB:CC:DD:EE:02"), 2});
        QTRY_COMPARE(s.recorder->count(QStringLiteral("discovered AA:BB:CC:DD:EE:02 \"\"")), 2);
        // Still 10: the second device's advertisements were not put down to the first.
        QCOMPARE(s.recorder->count(QStringLiteral("discovered AA:BB:CC:DD:EE:01 \"Zenta-1\"")), 10);

        // A flood is reported in full and leaves the central as it was.
        advertise(s, QString::fromLatin1(kSensor), 2000);
        // The 10 from before and the 2000 now. An exact count fails on a lost report, and on an
        // extra one that has arrived by then.
        QTRY_COMPARE(s.recorder->count(QStringLiteral("discovered AA:BB:CC:DD:EE:01 \"Zenta-1\"")), 2010);
        QCOMPARE(s.central->state(), 5);
    }

    // What BlueZ says of a device (its address, its name) is the device's own:
    // it reaches the log as one line each, its control characters escaped.
    void forgedAddressAndNameLoggedEscaped()
    {
        Setup& s = start();
        QVERIFY2(s.fake && s.fake->isValid(), s.fake ? qPrintable(s.fake->log()) : "no bus");
        QTRY_COMPARE(s.fake->events(QStringLiteral("call"), QStringLiteral("StartDiscovery")).size(), 1);
        // An address with an escape character and a line break in it. Printed raw, it could colour
        // a terminal or begin a line that looks like a message of its own.
        const QString forged = QStringLiteral("AA:BB:CC:DD:EE:0F\x1b[31m\nX");
        s.fake->control(QStringLiteral("AddDevice"),
                        {forged, QStringLiteral("Zenta\x1b[2J\nforged: line"), QString()});
        advertise(s, forged, 1);
        // The central's identifier is the address in upper case, so the "m" of the colour sequence
        // becomes "M" and the expected log lines below hold "[31M".
        const QString identifier = forged.toUpper();
        QTRY_VERIFY(s.recorder->peripheral(identifier));
        const BlePeripheralPtr p = s.recorder->peripheral(identifier);
        onCentral(s, [&] { s.central->connectPeripheral(p); });
        QTRY_COMPARE(s.recorder->count(QStringLiteral("connected ") + identifier), 1);
        onCentral(s, [&] { s.central->cancelPeripheralConnection(p); });
        QTRY_VERIFY(logged(QStringLiteral("BlueZ: AA:BB:CC:DD:EE:0F\\u001b[31M\\nX disconnected")));
        QVERIFY(logged(QStringLiteral("BlueZ: connecting AA:BB:CC:DD:EE:0F\\u001b[31M\\nX")));
        QMutexLocker lock(&g_messagesMutex);
        // Goes through the test's whole log, not just the two lines above, so the forged name is
        // covered wherever it was written. A failing message is shown percent-encoded, so the
        // report does not itself print the control characters.
        for (const QString& message : std::as_const(g_messages))
            QVERIFY2(!message.contains(u'\x1b') && !message.contains(u'\n'),
                     qPrintable(message.toUtf8().toPercentEncoding(" :\"()")));
    }

    // A device BlueZ knew before the central started counts from its next
    // advertisement, not from the list of known objects.
    void knownDeviceCountsFromNextAdvertisement()
    {
        const QString address = QString::fromLatin1(kSensor);
        // The double starts with the sensor already among its objects but not connected, so the
        // central meets it in the list it reads at start.
        Setup& s = start({QStringLiteral("--sensor"), address + QStringLiteral("=Zenta-K"),
                          QStringLiteral("--known"), address});
        QVERIFY2(s.fake && s.fake->isValid(), s.fake ? qPrintable(s.fake->log()) : "no bus");
        QTRY_VERIFY(s.recorder->has(QStringLiteral("state 5")));
        advertise(s, address, 1);
        // One advertisement, one line. If the list of known objects had been reported as well,
        // there would be two.
        QTRY_COMPARE(s.recorder->countPrefix(QStringLiteral("discovered ")), 1);
        QVERIFY(s.recorder->has(QStringLiteral("discovered AA:BB:CC:DD:EE:01 \"Zenta-K\"")));
        // The "already" report is for connected devices; this one is merely known.
        QVERIFY(!s.recorder->has(QStringLiteral("already ") + address));
    }

    // Connect, services in object-path order, characteristics with their bits.
    void connectServicesAndCharacteristics()
    {
        Setup& s = start();
        QVERIFY2(s.fake && s.fake->isValid(), s.fake ? qPrintable(s.fake->log()) : "no bus");
        QTRY_COMPARE(s.fake->events(QStringLiteral("call"), QStringLiteral("StartDiscovery")).size(), 1);
        s.fake->control(QStringLiteral("AddDevice"),
                        {QString::fromLatin1(kSensor), QStringLiteral("Zenta-G"), QString()});
        // The services are listed with handles 32, 1 and 16, so an answer in the order of this
        // list would differ from one in the order of the object paths. Paths carry the handle as
        // four hexadecimal digits, so sorting them puts 1 first, then 16, then 32.
        const char* layout = R"([
          {"handle": 32, "uuid": "0000ffe0-0000-1000-8000-00805f9b34fb", "chars": [
            {"handle": 33, "uuid": "0000aaaa-0000-1000-8000-00805f9b34fb", "flags": ["read"]},
            {"handle": 35, "uuid": "0000ffe1-0000-1000-8000-00805f9b34fb",
             "flags": ["read", "write-without-response", "notify"]},
            {"handle": 37, "uuid": "6e400003-b5a3-f393-e0a9-e50e24dcca9e",
             "flags": ["broadcast", "write", "indicate", "authenticated-signed-writes",
                       "extended-properties", "encrypt-read"]}]},
          {"handle": 1, "uuid": "00001801-0000-1000-8000-00805f9b34fb", "chars": []},
          {"handle": 16, "uuid": "6e400001-b5a3-f393-e0a9-e50e24dcca9e", "chars": []}])";
        s.fake->control(QStringLiteral("SetGatt"),
                        {QString::fromLatin1(kSensor), QString::fromLatin1(layout)});
        advertise(s, QString::fromLatin1(kSensor), 1);
        QTRY_VERIFY(s.recorder->peripheral(QString::fromLatin1(kSensor)));
        connectAndDiscover(s, QString::fromLatin1(kSensor));
        QVERIFY(s.recorder->has(QStringLiteral("services 1801,6E400001-B5A3-F393-E0A9-E50E24DCCA9E,FFE0")));
        // read alone is 0x02. read, write-without-response and notify are 0x02 + 0x04 + 0x10 =
        // 0x16. The last one has 0x01 + 0x08 + 0x20 + 0x40 + 0x80 = 0xE9, to which encrypt-read
        // adds nothing.
        QVERIFY(s.recorder->has(
            QStringLiteral("characteristics AAAA=0x02,FFE1=0x16,6E400003-B5A3-F393-E0A9-E50E24DCCA9E=0xe9")));
        // The order of events: connected before services before characteristics.
        const qsizetype connected =
            s.recorder->lines.indexOf(QStringLiteral("connected ") + QLatin1String(kSensor));
        // indexOf() gives -1 for a missing line, and any services line would then count as later
        // than it. This check keeps the comparison below meaningful.
        QVERIFY(connected >= 0);
        QVERIFY(s.recorder->lines.indexOf(
                    QStringLiteral("services 1801,6E400001-B5A3-F393-E0A9-E50E24DCCA9E,FFE0")) > connected);
    }

    // The simulated sensor's bytes arrive as notifications of at most 20
    // bytes; a write from another thread reaches it as one command.
    void notificationsAndWrites()
    {
        Setup& s = start();
        QVERIFY2(s.fake && s.fake->isValid(), s.fake ? qPrintable(s.fake->log()) : "no bus");
        QTRY_COMPARE(s.fake->events(QStringLiteral("call"), QStringLiteral("StartDiscovery")).size(), 1);
        s.fake->control(QStringLiteral("AddSensor"),
                        {QString::fromLatin1(kSensor), QStringLiteral("Zenta-S"), QStringList{}});
        advertise(s, QString::fromLatin1(kSensor), 1);
        QTRY_VERIFY(s.recorder->peripheral(QString::fromLatin1(kSensor)));
        connectAndDiscover(s, QString::fromLatin1(kSensor));
        const BlePeripheralPtr p = s.recorder->peripheral(QString::fromLatin1(kSensor));
        const BleCharacteristic ffe1 = s.recorder->characteristics_.first();
        QCOMPARE(ffe1.uuid, QStringLiteral("FFE1"));
        // 0x10 is the notify bit; without it the subscription below would make no sense.
        QVERIFY(ffe1.properties & 0x10);
        onCentral(s, [&] { s.central->setNotifyValue(p, ffe1, true); });
        QTRY_VERIFY(s.recorder->has(QStringLiteral("notifying FFE1 ")));

        const QByteArray request = deviceInfoRequestPacket();
        // Called straight from a plain thread that is neither the central's nor the test's, and
        // not through onCentral() like the other calls. join() follows at once, so the locals held
        // by reference outlive the thread.
        std::thread writer([&] { s.central->writeWithoutResponse(p, ffe1, request); });
        writer.join();
        QTRY_COMPARE(s.fake->events(QStringLiteral("write")).size(), 1);
        const QJsonObject write = s.fake->events(QStringLiteral("write")).first();
        // "command" is a write that the sensor does not acknowledge, the kind that
        // write-without-response stands for.
        QCOMPARE(write.value(QStringLiteral("type")).toString(), QStringLiteral("command"));
        // The whole packet, its leading 0x16 included, in a single write: the number of writes is
        // checked above and the bytes here.
        QCOMPARE(write.value(QStringLiteral("hex")).toString(), hexOf(request));
        // The simulator answers with its device information.
        QTRY_VERIFY(s.recorder->received.size() > 10);
        QCOMPARE(static_cast<unsigned char>(s.recorder->received.at(0)), 0x16u);
        const QByteArray report = s.recorder->received;
        // Two reports in one write leave the air in pieces of at most 20 bytes.
        s.fake->control(QStringLiteral("SimCommand"),
                        {QString::fromLatin1(kSensor), QStringLiteral("double")});
        s.fake->control(QStringLiteral("SimCommand"), {QString::fromLatin1(kSensor), QStringLiteral("info")});
        // The first report is still in received, and the two commands together bring two more,
        // which makes three times its size. Comparing the joined bytes next shows that cutting and
        // joining neither lost nor reordered any.
        QTRY_COMPARE(s.recorder->received.size(), 3 * report.size());
        QCOMPARE(s.recorder->received, report + report + report);
        // Equal to 20, not just at most: at least one piece was full, so the reports really were
        // cut.
        QCOMPARE(s.recorder->maxNotification, 20);
    }

    // Two connects at once: BlueZ refuses the second, the first connects.
    void connectFailureReported()
    {
        Setup& s = start();
        QVERIFY2(s.fake && s.fake->isValid(), s.fake ? qPrintable(s.fake->log()) : "no bus");
        QTRY_COMPARE(s.fake->events(QStringLiteral("call"), QStringLiteral("StartDiscovery")).size(), 1);
        s.fake->control(QStringLiteral("AddSensor"),
                        {QString::fromLatin1(kSensor), QStringLiteral("Zenta-F"), QStringList{}});
        s.fake->control(QStringLiteral("SetDelays"), {0.5, 0.05, 0.2});
        advertise(s, QString::fromLatin1(kSensor), 1);
        QTRY_VERIFY(s.recorder->peripheral(QString::fromLatin1(kSensor)));
        const BlePeripheralPtr p = s.recorder->peripheral(QString::fromLatin1(kSensor));
        onCentral(s, [&] { s.central->connectPeripheral(p); });
        // onCentral() returns when connectPeripheral() does, not when the link is up, so this
        // second call reaches BlueZ while the first is still being worked on.
        onCentral(s, [&] { s.central->connectPeripheral(p); });
        // The error text is the D-Bus error name, a colon and BlueZ's message. The first attempt
        // is not harmed by the refusal, as the next wait shows.
        QTRY_VERIFY(s.recorder->has(QStringLiteral(
            "failed AA:BB:CC:DD:EE:01 org.bluez.Error.Failed: Operation already in progress")));
        QTRY_VERIFY(s.recorder->has(QStringLiteral("connected AA:BB:CC:DD:EE:01")));

        // A refused connect of another kind, then a new attempt that works.
        onCentral(s, [&] { s.central->cancelPeripheralConnection(p); });
        QTRY_VERIFY(s.recorder->has(QStringLiteral("disconnected AA:BB:CC:DD:EE:01")));
        // Makes the next Connect fail with the given error name and message; the one after it
        // works again, which the last lines of this test depend on.
        s.fake->control(QStringLiteral("FailNext"), {QStringLiteral("Connect"), QStringLiteral("Failed"),
                                                     QStringLiteral("le-connection-abort-by-local")});
        onCentral(s, [&] { s.central->connectPeripheral(p); });
        QTRY_VERIFY(s.recorder->has(
            QStringLiteral("failed AA:BB:CC:DD:EE:01 org.bluez.Error.Failed: le-connection-abort-by-local")));
        onCentral(s, [&] { s.central->connectPeripheral(p); });
        // Two in all: the connection made before the cancel and the one after the refused attempt.
        QTRY_COMPARE(s.recorder->count(QStringLiteral("connected AA:BB:CC:DD:EE:01")), 2);
    }

    // The link dropped by the peripheral and cancelled by Orvane, with the
    // GATT objects kept (BlueZ's default) and removed (Cache = no); after each
    // the sensor connects again and its notifications flow.
    void disconnectAndReconnect_data()
    {
        QTest::addColumn<bool>("cache");
        QTest::newRow("GATT objects kept") << true;
        QTest::newRow("Cache = no") << false;
    }
    void disconnectAndReconnect()
    {
        QFETCH(bool, cache);
        Setup& s = start({QStringLiteral("--cache"), cache ? QStringLiteral("yes") : QStringLiteral("no")});
        QVERIFY2(s.fake && s.fake->isValid(), s.fake ? qPrintable(s.fake->log()) : "no bus");
        QTRY_COMPARE(s.fake->events(QStringLiteral("call"), QStringLiteral("StartDiscovery")).size(), 1);
        const QString address = QString::fromLatin1(kSensor);
        s.fake->control(QStringLiteral("AddSensor"), {address, QStringLiteral("Zenta-D"), QStringList{}});
        // Rounds 0 and 2 end with the sensor dropping the link and round 1 with Orvane cancelling,
        // so a reconnect follows each kind of end.
        for (int round = 0; round < 3; ++round) {
            // Counted anew each round, since the lines of earlier rounds stay: in round 2 there
            // are already two and the third is awaited.
            const int drops = s.recorder->count(QStringLiteral("disconnected ") + address);
            advertise(s, address, 1);
            QTRY_VERIFY(s.recorder->peripheral(address));
            connectAndDiscover(s, address);
            const BlePeripheralPtr p = s.recorder->peripheral(address);
            // Read again in each round and not kept from the first. Where the GATT objects are
            // removed at a disconnect, the characteristic to use is the one found after the new
            // connection.
            const BleCharacteristic ffe1 = s.recorder->characteristics_.first();
            QCOMPARE(ffe1.uuid, QStringLiteral("FFE1"));
            onCentral(s, [&] { s.central->setNotifyValue(p, ffe1, true); });
            // received keeps the bytes of earlier rounds, so growth beyond this size is what shows
            // that notifications flow on the new link.
            const qsizetype before = s.recorder->received.size();
            s.fake->control(QStringLiteral("SimCommand"), {address, QStringLiteral("orient 1")});
            QTRY_VERIFY(s.recorder->received.size() > before);
            if (round == 1)
                onCentral(s, [&] { s.central->cancelPeripheralConnection(p); });
            else
                s.fake->control(QStringLiteral("DropLink"), {address});
            QTRY_COMPARE(s.recorder->count(QStringLiteral("disconnected ") + address), drops + 1);
        }
        QCOMPARE(s.recorder->count(QStringLiteral("connected ") + address), 3);
    }

    // BlueZ holds the sensor connected before the central starts.
    // BlueZ holds the sensor connected before the central starts: the owner
    // reads its services at once, or connects it first; either way its
    // disconnect is reported.
    void alreadyConnectedAtStart_data()
    {
        QTest::addColumn<bool>("connectFirst");
        QTest::newRow("services at once") << false;
        QTest::newRow("connected first") << true;
    }
    void alreadyConnectedAtStart()
    {
        QFETCH(bool, connectFirst);
        const QString address = QString::fromLatin1(kSensor);
        // The double starts with the link to the sensor already up, without any Connect call from
        // the central.
        Setup& s = start({QStringLiteral("--sensor"), address + QStringLiteral("=Zenta-A"),
                          QStringLiteral("--connected"), address});
        QVERIFY2(s.fake && s.fake->isValid(), s.fake ? qPrintable(s.fake->log()) : "no bus");
        QTRY_VERIFY(s.recorder->has(QStringLiteral("already ") + address));
        // No advertisement was sent, so the device must have come through the "already" report
        // alone.
        QCOMPARE(s.recorder->countPrefix(QStringLiteral("discovered ")), 0);
        const BlePeripheralPtr p = s.recorder->peripheral(address);
        QCOMPARE(p->name(), QStringLiteral("Zenta-A"));
        if (connectFirst) {
            // connectPeripheral() must still be answered with a "connected" line although the link
            // is already up, because the helper waits for one.
            connectAndDiscover(s, address);
        } else {
            onCentral(s, [&] { s.central->discoverServices(p); });
            QTRY_VERIFY(s.recorder->has(QStringLiteral("services 1801,FFE0")));
            // The services came as 1801 and FFE0, so the last is FFE0. The recorder's list is read
            // on the central's thread, which is sound because this thread is blocked in
            // onCentral() and cannot change it.
            onCentral(s, [&] { s.central->discoverCharacteristics(p, s.recorder->services_.last()); });
            QTRY_VERIFY(!s.recorder->characteristics_.isEmpty());
        }
        QCOMPARE(s.recorder->characteristics_.first().uuid, QStringLiteral("FFE1"));
        s.fake->control(QStringLiteral("DropLink"), {address});
        QTRY_VERIFY(s.recorder->has(QStringLiteral("disconnected ") + address));
    }

    // Devices BlueZ removes are forgotten (phones with random addresses come
    // and go all day); one that a link needs is kept, and is the same
    // peripheral when it comes back.
    void removedDevicesForgottenUnlessLinked()
    {
        Setup& s = start();
        QVERIFY2(s.fake && s.fake->isValid(), s.fake ? qPrintable(s.fake->log()) : "no bus");
        const QString address = QString::fromLatin1(kSensor);
        QTRY_COMPARE(s.fake->events(QStringLiteral("call"), QStringLiteral("StartDiscovery")).size(), 1);
        s.fake->control(QStringLiteral("AddSensor"), {address, QStringLiteral("Zenta-R"), QStringList{}});
        advertise(s, address, 1);
        QTRY_VERIFY(s.recorder->peripheral(address));
        connectAndDiscover(s, address);
        const BlePeripheralPtr sensor = s.recorder->peripheral(address);

        // The double makes a thousand devices come and go, with addresses that start with C2: and
        // so cannot be mistaken for the sensor's.
        QCOMPARE(s.fake->control(QStringLiteral("Churn"), {1000}).arguments().value(0).toInt(), 1000);
        // Each of them must be reported once before it is forgotten. The wait is up to 30 seconds,
        // as a thousand devices take longer than a single event.
        QTRY_COMPARE_WITH_TIMEOUT(s.recorder->countPrefix(QStringLiteral("discovered C2:")), 1000, 30000);
        // Only the linked sensor is left. Retried, because the last removals may still be on their
        // way when the last discovery is recorded.
        QTRY_COMPARE(knownDevices(s), 1);

        // BlueZ's object path for a device: the adapter's path, then the address with underscores
        // in place of colons.
        const QString device = QStringLiteral("/org/bluez/hci0/dev_AA_BB_CC_DD_EE_01");
        const QDBusMessage removed =
            callBluez(s, QStringLiteral("/org/bluez/hci0"), QStringLiteral("org.bluez.Adapter1"),
                      QStringLiteral("RemoveDevice"), {QVariant::fromValue(QDBusObjectPath(device))});
        QCOMPARE(removed.type(), QDBusMessage::ReplyMessage);
        QTRY_VERIFY(s.recorder->has(QStringLiteral("disconnected ") + address));
        // BlueZ has removed the object, yet the central still knows the sensor because it had a
        // link. Forgetting it would make the comparison of pointers below fail.
        QCOMPARE(knownDevices(s), 1);
        const int seen = s.recorder->countPrefix(QStringLiteral("discovered ") + address);
        advertise(s, address, 1);
        QTRY_COMPARE(s.recorder->countPrefix(QStringLiteral("discovered ") + address), seen + 1);
        // The recorder stored whatever pointer came with the new advertisement, so equality means
        // the central gave out the very object it had before and an owner's old pointer stays
        // good.
        QCOMPARE(s.recorder->peripheral(address).get(), sensor.get());
        connectAndDiscover(s, address);
    }

    // Only the characteristic Orvane switched notifications on for reaches
    // it: not its value before that or after it is switched off, not another
    // characteristic of the sensor, not another device's (BlueZ broadcasts
    // every client's reads to all).
    void valuesOnlyFromTheSubscribedCharacteristic()
    {
        Setup& s = start();
        QVERIFY2(s.fake && s.fake->isValid(), s.fake ? qPrintable(s.fake->log()) : "no bus");
        QTRY_COMPARE(s.fake->events(QStringLiteral("call"), QStringLiteral("StartDiscovery")).size(), 1);
        const QString address = QString::fromLatin1(kSensor);
        const QString other = QStringLiteral("AA:BB:CC:DD:EE:02");
        for (const QString& a : {other, address}) {
            s.fake->control(QStringLiteral("AddSensor"), {a, QStringLiteral("Zenta-V"), QStringList{}});
            advertise(s, a, 1);
            QTRY_VERIFY(s.recorder->peripheral(a));
        }
        connectAndDiscover(s, other);
        // Copied now, since the next connectAndDiscover() replaces the recorder's list.
        const BleCharacteristic otherFfe1 = s.recorder->characteristics_.first();
        connectAndDiscover(s, address);
        const BleCharacteristic ffe1 = s.recorder->characteristics_.first();
        QCOMPARE(ffe1.uuid, QStringLiteral("FFE1"));
        const BlePeripheralPtr p = s.recorder->peripheral(address);
        const QString sensorGatt = QStringLiteral("/org/bluez/hci0/dev_AA_BB_CC_DD_EE_01");
        // The double's layout puts FFE1 at handle 0x000d in the service at 0x000c. The path is
        // spelled out because a1 is sent to it as BlueZ's object, independent of what the central
        // reports.
        const QString data = sensorGatt + QStringLiteral("/service000c/char000d");
        const QString serviceChanged = sensorGatt + QStringLiteral("/service0001/char0002");
        // Changes a characteristic's Value as BlueZ would announce it to its clients. Each call
        // below uses a different byte, so a value that gets through by mistake can be told by its
        // line.
        const auto setValue = [&](const QString& path, const char* hex) {
            const QDBusMessage reply =
                s.fake->control(QStringLiteral("SetValue"), {path, QString::fromLatin1(hex)});
            QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        };

        setValue(data, "a1");
        // Signals of one sender arrive in order: once this odd one is logged,
        // the value before it has been seen.
        s.fake->control(QStringLiteral("EmitOdd"), {QStringLiteral("signature"), data});
        QTRY_VERIFY(logged(QStringLiteral("PropertiesChanged on ") + data +
                           QStringLiteral(" with signature \"si\" ignored")));
        onCentral(s, [&] { s.central->setNotifyValue(p, ffe1, true); });
        QTRY_VERIFY(s.recorder->has(QStringLiteral("notifying FFE1 ")));
        // a2 belongs to another characteristic of the same sensor and a3 to the other device; both
        // come before a4, the one that is wanted.
        setValue(serviceChanged, "a2");
        setValue(otherFfe1.handle, "a3");
        setValue(data, "a4");
        QTRY_VERIFY(s.recorder->has(QStringLiteral("value FFE1 a4")));
        // Once a4 has arrived, the earlier signals have been dealt with, as one sender's signals
        // keep their order. A single value line therefore proves that a1, a2 and a3 were held
        // back.
        QCOMPARE(s.recorder->countPrefix(QStringLiteral("value ")), 1);

        onCentral(s, [&] { s.central->setNotifyValue(p, ffe1, false); });
        // Waits for the second "notifying" line, the answer to switching off. Without the wait, a5
        // could be sent while the subscription still stood.
        QTRY_COMPARE(s.recorder->countPrefix(QStringLiteral("notifying FFE1")), 2);
        setValue(data, "a5");
        const BlePeripheralPtr o = s.recorder->peripheral(other);
        onCentral(s, [&] { s.central->setNotifyValue(o, otherFfe1, true); });
        QTRY_COMPARE(s.recorder->countPrefix(QStringLiteral("notifying FFE1")), 3);
        // a6 has a second use as a marker: it is sent after a5, so when it has arrived a5 would
        // have been seen as well.
        setValue(otherFfe1.handle, "a6");
        QTRY_VERIFY(s.recorder->has(QStringLiteral("value FFE1 a6")));
        // a4 and a6. A third line would mean that a5 came through after notifications had been
        // switched off.
        QCOMPARE(s.recorder->countPrefix(QStringLiteral("value ")), 2);
    }

    // A flood of notifications while Orvane falls behind: what waits stays
    // bounded, the oldest are dropped and counted in the log, nothing else is
    // lost, the newest arrive in order, and Orvane is told where values are
    // missing.
    void notificationFloodBounded()
    {
        Setup& s = start();
        QVERIFY2(s.fake && s.fake->isValid(), s.fake ? qPrintable(s.fake->log()) : "no bus");
        QTRY_COMPARE(s.fake->events(QStringLiteral("call"), QStringLiteral("StartDiscovery")).size(), 1);
        const QString address = QString::fromLatin1(kSensor);
        s.fake->control(QStringLiteral("AddSensor"), {address, QStringLiteral("Zenta-N"), QStringList{}});
        advertise(s, address, 1);
        QTRY_VERIFY(s.recorder->peripheral(address));
        connectAndDiscover(s, address);
        const BlePeripheralPtr p = s.recorder->peripheral(address);
        const BleCharacteristic ffe1 = s.recorder->characteristics_.first();
        onCentral(s, [&] { s.central->setNotifyValue(p, ffe1, true); });
        QTRY_VERIFY(s.recorder->has(QStringLiteral("notifying FFE1 ")));

        // Orvane's side of the central, taking each value where it is
        // emitted: 2 ms a notification. Values are read on the thread that
        // made the central (Orvane's main thread, where the display is turned),
        // not on the central's own.
        struct Consumer : QObject {
            QMutex mutex;
            QList<quint32> numbers;
            QList<qsizetype> lostBefore; // the place in numbers of each gap Orvane is told of
            QList<QThread*> threads;
        };
        // Owned by s.taker as a plain QObject, with a typed pointer beside it for the lambdas.
        // QObject's destructor is virtual, so the consumer and its lists are destroyed properly
        // through the base pointer.
        s.taker = std::make_unique<Consumer>();
        auto* consumer = static_cast<Consumer*>(s.taker.get());
        connect(
            s.central.get(), &BleCentral::valueUpdated, consumer,
            [consumer](const BlePeripheralPtr&, const BleCharacteristic&, const QByteArray& value,
                       const QString&) {
                // The connection is direct, so this sleep holds up the thread that emits the
                // values and makes them pile up. Taking all 5000 would last at least 10 seconds,
                // which the flood does not wait for.
                QThread::msleep(2);
                QMutexLocker lock(&consumer->mutex);
                // The double puts a running number into the first four bytes of each value, high
                // byte first, which lets the test see exactly which ones are missing.
                consumer->numbers << qFromBigEndian<quint32>(value.constData());
                if (!consumer->threads.contains(QThread::currentThread()))
                    consumer->threads << QThread::currentThread();
            },
            Qt::DirectConnection);
        connect(
            s.central.get(), &BleCentral::valuesLost, consumer,
            [consumer](const BlePeripheralPtr&, const BleCharacteristic& c) {
                QCOMPARE(c.uuid, QStringLiteral("FFE1"));
                QMutexLocker lock(&consumer->mutex);
                // The size at this moment is the index that the next value will get. A loss
                // reported after values 0 and 1 is stored as 2, whichever number comes next.
                consumer->lostBefore << consumer->numbers.size();
            },
            Qt::DirectConnection);
        const auto numbers = [consumer] {
            // Copied under the lock, so the checks below work on a list that a value arriving
            // meanwhile cannot change.
            QMutexLocker lock(&consumer->mutex);
            return consumer->numbers;
        };

        constexpr int kSent = 5000;
        QCOMPARE(s.fake->control(QStringLiteral("Flood"), {address, kSent}).arguments().value(0).toInt(),
                 kSent);
        // Since the oldest are dropped and not the newest, the last number, 4999, must arrive, and
        // its arrival means the flood is over. QTRY also keeps this thread's event loop going,
        // through which the values are delivered.
        QTRY_VERIFY_WITH_TIMEOUT(!numbers().isEmpty() && numbers().last() == kSent - 1, 60000);
        // What arrived and what the log says was dropped must make 5000 together, so no value is
        // missing without being counted. Retried in case the last log line is written after the
        // last value.
        QTRY_COMPARE(numbers().size() + droppedInLog(), kSent);
        // Without any drop the checks on gaps below would have nothing to check.
        QVERIFY(droppedInLog() > 0);
        const QList<quint32> got = numbers();
        QVERIFY(std::is_sorted(got.cbegin(), got.cend()));
        // Sorted and without equal neighbours means strictly rising: nothing out of order and
        // nothing twice.
        QCOMPARE(std::adjacent_find(got.cbegin(), got.cend()), got.cend());
        QMutexLocker lock(&consumer->mutex);
        // Told of every gap, right before the value after it, and of no other.
        QList<qsizetype> gaps;
        // A gap is where a number is not the one before it plus 1, or where the first is not 0.
        // Numbers 0, 1, 5, 6 give one gap at index 2, the place of the 5; a list that starts with
        // 3 has one at index 0.
        for (qsizetype i = 0; i < got.size(); ++i)
            if (got[i] != (i == 0 ? 0 : got[i - 1] + 1))
                gaps << i;
        QVERIFY(!gaps.isEmpty());
        QCOMPARE(consumer->lostBefore, gaps);
        // The list holds each thread once, so this says that the values were all delivered on the
        // test's thread, where the central was made.
        QCOMPARE(consumer->threads, QList<QThread*>{QThread::currentThread()});
    }

    // The sensor's link drops while Orvane is behind with its values: every
    // value BlueZ sent before the disconnect reaches Orvane, and before the
    // disconnect does, whether BlueZ keeps the GATT objects or removes them.
    void valuesSentBeforeADisconnectComeFirst_data()
    {
        QTest::addColumn<bool>("cache");
        QTest::newRow("GATT objects kept") << true;
        QTest::newRow("GATT objects removed") << false;
    }
    void valuesSentBeforeADisconnectComeFirst()
    {
        QFETCH(bool, cache);
        // The double starts with its default setting and is switched by SetCache below, before the
        // sensor is first connected.
        Setup& s = start();
        QVERIFY2(s.fake && s.fake->isValid(), s.fake ? qPrintable(s.fake->log()) : "no bus");
        QTRY_COMPARE(s.fake->events(QStringLiteral("call"), QStringLiteral("StartDiscovery")).size(), 1);
        const QString address = QString::fromLatin1(kSensor);
        s.fake->control(QStringLiteral("AddSensor"), {address, QStringLiteral("Zenta-D"), QStringList{}});
        s.fake->control(QStringLiteral("SetCache"), {cache});
        advertise(s, address, 1);
        QTRY_VERIFY(s.recorder->peripheral(address));
        connectAndDiscover(s, address);
        const BlePeripheralPtr p = s.recorder->peripheral(address);
        const BleCharacteristic ffe1 = s.recorder->characteristics_.first();
        onCentral(s, [&] { s.central->setNotifyValue(p, ffe1, true); });
        QTRY_VERIFY(s.recorder->has(QStringLiteral("notifying FFE1 ")));

        // Orvane's side, 2 ms a value, and what it had when the disconnect came.
        s.taker = std::make_unique<QObject>();
        QList<quint32> numbers;
        // -1 means that no disconnect has come yet; 0 would be a disconnect that overtook all the
        // values.
        qsizetype atDisconnect = -1;
        connect(
            s.central.get(), &BleCentral::valueUpdated, s.taker.get(),
            [&numbers](const BlePeripheralPtr&, const BleCharacteristic&, const QByteArray& value,
                       const QString&) {
                // Runs on the test's thread, where the values are emitted, so numbers needs no
                // lock. A hundred values take about 200 ms, long enough for the disconnect to be
                // reported by BlueZ while many still wait.
                QThread::msleep(2);
                numbers << qFromBigEndian<quint32>(value.constData());
            },
            Qt::DirectConnection);
        // Connected without Qt::DirectConnection, so this runs on the thread of the taker, the
        // test's, as the value handler does. The size it stores is the number of values delivered
        // before the disconnect.
        connect(s.central.get(), &BleCentral::peripheralDisconnected, s.taker.get(),
                [&] { atDisconnect = numbers.size(); });

        constexpr int kSent = 100; // fewer than may wait: none is dropped
        QCOMPARE(s.fake->control(QStringLiteral("Flood"), {address, kSent}).arguments().value(0).toInt(),
                 kSent);
        s.fake->control(QStringLiteral("DropLink"), {address});
        QTRY_VERIFY(atDisconnect >= 0);
        // All 100 before the disconnect. A smaller number would mean that it overtook values still
        // waiting.
        QCOMPARE(atDisconnect, kSent);
        QList<quint32> expected;
        for (quint32 n = 0; n < kSent; ++n)
            expected << n;
        // Each number from 0 to 99, once and in order; the size alone would not show a swap or a
        // repeat.
        QCOMPARE(numbers, expected);
        QCOMPARE(droppedInLog(), 0);
    }

    // Failed methods and signals BlueZ would never send are logged and change
    // nothing else.
    void oddRepliesSurvived()
    {
        Setup& s = start({QStringLiteral("--unpowered")});
        QVERIFY2(s.fake && s.fake->isValid(), s.fake ? qPrintable(s.fake->log()) : "no bus");
        QTRY_VERIFY(s.recorder->has(QStringLiteral("state 4")));
        // Ordered while the adapter is still off, because the central sets the filter as soon as
        // power comes on and the failure has to be in place by then.
        s.fake->control(QStringLiteral("FailNext"),
                        {QStringLiteral("SetDiscoveryFilter"), QStringLiteral("NotReady"),
                         QStringLiteral("Resource Not Ready")});
        s.fake->control(QStringLiteral("SetPowered"), {true});
        QTRY_VERIFY(logged(QStringLiteral("SetDiscoveryFilter on /org/bluez/hci0 failed: "
                                          "org.bluez.Error.NotReady: Resource Not Ready")));
        // Discovery starts although the filter was refused: that failure is logged but does not
        // stop the scan.
        QTRY_COMPARE(s.fake->events(QStringLiteral("call"), QStringLiteral("StartDiscovery")).size(), 1);

        const QString address = QString::fromLatin1(kSensor);
        s.fake->control(QStringLiteral("AddSensor"), {address, QStringLiteral("Zenta-O"), QStringList{}});
        advertise(s, address, 1);
        QTRY_VERIFY(s.recorder->peripheral(address));
        connectAndDiscover(s, address);
        const QString device = QStringLiteral("/org/bluez/hci0/dev_AA_BB_CC_DD_EE_01");
        // A copy of the recorded events before the odd signals. Comparing it with the list
        // afterwards shows that none of them led to an event.
        const QStringList lines = s.recorder->lines;
        // The part before the # is the object path and the part after it the interface and
        // property whose value is sent with a wrong type.
        s.fake->control(QStringLiteral("EmitOdd"),
                        {QStringLiteral("property-type"), QStringLiteral("/org/bluez/hci0#adapter.Powered")});
        s.fake->control(QStringLiteral("EmitOdd"),
                        {QStringLiteral("property-type"), device + QStringLiteral("#device.Connected")});
        s.fake->control(
            QStringLiteral("EmitOdd"),
            {QStringLiteral("property-type"), device + QStringLiteral("/service000c/char000d#char.Value")});
        s.fake->control(QStringLiteral("EmitOdd"), {QStringLiteral("signature"), device});
        s.fake->control(QStringLiteral("EmitOdd"), {QStringLiteral("interfaces-added"), device});
        // This signal was sent last, and one sender's signals arrive in order, so once it is
        // logged the central has been through the earlier ones and their lines can be checked
        // without waiting.
        QTRY_VERIFY(logged(QStringLiteral("InterfacesAdded with signature \"os\" ignored")));
        QVERIFY(logged(QStringLiteral("org.bluez.Adapter1.Powered of /org/bluez/hci0 is a QString")));
        QVERIFY(logged(QStringLiteral("org.bluez.Device1.Connected of ") + device));
        // Read on this thread, where values are, not the central's: waited for.
        QTRY_VERIFY(logged(QStringLiteral("org.bluez.GattCharacteristic1.Value of ")));
        QVERIFY(logged(QStringLiteral("PropertiesChanged on ") + device +
                       QStringLiteral(" with signature \"si\" ignored")));
        QCOMPARE(s.recorder->lines, lines);
        // The wrongly typed Powered value was ignored and not read as "off".
        QCOMPARE(s.central->state(), 5);

        // A failing StartNotify is reported, and the sensor still works.
        s.fake->control(QStringLiteral("FailNext"),
                        {QStringLiteral("StartNotify"), QStringLiteral("Failed"), QStringLiteral("odd")});
        const BlePeripheralPtr p = s.recorder->peripheral(address);
        const BleCharacteristic ffe1 = s.recorder->characteristics_.first();
        onCentral(s, [&] { s.central->setNotifyValue(p, ffe1, true); });
        QTRY_VERIFY(s.recorder->has(QStringLiteral("notifying FFE1 org.bluez.Error.Failed: odd")));
        onCentral(s, [&] { s.central->setNotifyValue(p, ffe1, true); });
        // The second attempt gives a line with nothing after the space, so the failure before it
        // left nothing behind that blocks a new subscription.
        QTRY_VERIFY(s.recorder->has(QStringLiteral("notifying FFE1 ")));
        s.fake->control(QStringLiteral("SimCommand"), {address, QStringLiteral("orient 3")});
        // Nothing was subscribed in this test until now and the odd Value was dropped, so received
        // was empty and its first bytes are the sensor's answer to the command.
        QTRY_VERIFY(!s.recorder->received.isEmpty());
    }
};

// Runs the tests under a QCoreApplication, which gives the event loop that queued signals and
// QtDBus need, without needing a display.
QTEST_GUILESS_MAIN(BluezCentralTest)
#include "bluez_central_test.moc"
