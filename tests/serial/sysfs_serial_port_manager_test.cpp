// Listing and hotplug of serial ports over a small sysfs-like tree whose
// device nodes are pseudo-terminals.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <fcntl.h>
#include <memory>
#include <sys/ioctl.h>
#include <unistd.h>

#include "fake_sysfs.h"
#include "platform/serial/sysfs_serial_port_manager.h"
#include "pty_pair.h"

class SysfsSerialPortManagerTest : public QObject {
    Q_OBJECT
private slots:
    void listsAndNamesPorts_data();
    void listsAndNamesPorts();
    void seesPortsComeAndGo();
    void relativeRootsGiveAbsoluteNodes();
    void replugUnderTheSameNameIsARemovalAndAnArrival_data();
    void replugUnderTheSameNameIsARemovalAndAnArrival();
    void burstsDoNotHoldReportsBack();
    void hangUpWithTheNodeLeftAttachesThePortAgain();

private:
    static std::unique_ptr<SysfsSerialPortManager> managerOver(const FakeSysfs& tree)
    {
        qputenv("ORVANE_SYSFS_ROOT", tree.root().toLocal8Bit());
        qputenv("ORVANE_DEV_ROOT", tree.root().toLocal8Bit());
        return std::make_unique<SysfsSerialPortManager>();
    }
};

void SysfsSerialPortManagerTest::listsAndNamesPorts_data()
{
    QTest::addColumn<QString>("kernelName");
    QTest::addColumn<QString>("subsystem");
    QTest::addColumn<bool>("hasNode");
    QTest::addColumn<QString>("listedAs"); // empty: not listed

    QTest::newRow("USB-serial adapter") << "ttyUSB0"
                                        << "usb-serial" << true << "usbserial-ttyUSB0";
    QTest::newRow("CDC-ACM device") << "ttyACM0"
                                    << "usb" << true << "ttyACM0";
    QTest::newRow("upper-case name kept") << "USBSERIAL0"
                                          << "usb" << true << "USBSERIAL0";
    QTest::newRow("PC serial port") << "ttyS0"
                                    << "pnp" << true << "ttyS0";
    QTest::newRow("8250 placeholder") << "ttyS5"
                                      << "platform" << true << "";
    QTest::newRow("virtual console") << "tty1"
                                     << "" << true << "";
    QTest::newRow("node not there yet") << "ttyUSB1"
                                        << "usb-serial" << false << "";
}

void SysfsSerialPortManagerTest::listsAndNamesPorts()
{
    QFETCH(QString, kernelName);
    QFETCH(QString, subsystem);
    QFETCH(bool, hasNode);
    QFETCH(QString, listedAs);

    FakeSysfs tree;
    PtyPair pty;
    QVERIFY(tree.addSysfsEntry(kernelName, subsystem));
    if (hasNode)
        QVERIFY(tree.addDeviceNode(kernelName, pty.slavePath()));
    const auto manager = managerOver(tree);

    const QList<SerialPortPtr> ports = manager->availablePorts();
    if (listedAs.isEmpty()) {
        QVERIFY(ports.isEmpty());
        return;
    }
    QCOMPARE(ports.size(), 1);
    QCOMPARE(ports.front()->name(), listedAs);
    QCOMPARE(ports.front()->devicePath(), tree.deviceDirectory() + "/" + kernelName);
    QVERIFY(!ports.front()->isOpen()); // listing opens nothing
}

void SysfsSerialPortManagerTest::seesPortsComeAndGo()
{
    FakeSysfs tree;
    PtyPair pty;
    const auto manager = managerOver(tree);
    QVERIFY(manager->availablePorts().isEmpty());
    QSignalSpy connected(manager.get(), &SerialPortManager::portsConnected);

    QVERIFY(tree.plug(QStringLiteral("ttyUSB3"), QStringLiteral("usb-serial"), pty.slavePath()));
    QTRY_COMPARE(connected.count(), 1);
    const auto arrived = connected.takeFirst().at(0).value<QList<SerialPortPtr>>();
    QCOMPARE(arrived.size(), 1);
    const SerialPortPtr port = arrived.front();
    QCOMPARE(port->name(), QStringLiteral("usbserial-ttyUSB3"));
    QCOMPARE(manager->availablePorts(), arrived);
    QVERIFY(port->open());

    QStringList events;
    connect(port.get(), &SerialPort::removedFromSystem, this, [&] { events << "removed"; });
    connect(port.get(), &SerialPort::closed, this, [&] { events << "closed"; });
    connect(manager.get(), &SerialPortManager::portsDisconnected, this,
            [&](const QList<SerialPortPtr>& gone) {
                events << "disconnected";
                QCOMPARE(gone, arrived); // the same port object that arrived
            });
    QVERIFY(tree.unplug(QStringLiteral("ttyUSB3")));
    // The notice first; the closure that ends the port's link follows.
    QTRY_COMPARE(events, QStringList({"disconnected", "removed", "closed"}));
    QVERIFY(manager->availablePorts().isEmpty());
    QCOMPARE(connected.count(), 0);

    // Plugged in again: a new port object.
    QVERIFY(tree.plug(QStringLiteral("ttyUSB3"), QStringLiteral("usb-serial"), pty.slavePath()));
    QTRY_COMPARE(connected.count(), 1);
    QVERIFY(connected.takeFirst().at(0).value<QList<SerialPortPtr>>().front() != port);
}

void SysfsSerialPortManagerTest::relativeRootsGiveAbsoluteNodes()
{
    FakeSysfs tree;
    PtyPair pty;
    QVERIFY(tree.plug(QStringLiteral("ttyUSB0"), QStringLiteral("usb-serial"), pty.slavePath()));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(tree.root() + QStringLiteral("/..")));
    const QString relative = QFileInfo(tree.root()).fileName();
    qputenv("ORVANE_SYSFS_ROOT", relative.toLocal8Bit());
    qputenv("ORVANE_DEV_ROOT", relative.toLocal8Bit());
    SysfsSerialPortManager manager;
    QVERIFY(QDir::setCurrent(before));

    const QList<SerialPortPtr> ports = manager.availablePorts();
    QCOMPARE(ports.size(), 1);
    QCOMPARE(ports.front()->devicePath(), tree.deviceDirectory() + QStringLiteral("/ttyUSB0"));
    QVERIFY2(ports.front()->open(), qPrintable(ports.front()->errorString()));
    ports.front()->close();
}

void SysfsSerialPortManagerTest::replugUnderTheSameNameIsARemovalAndAnArrival_data()
{
    QTest::addColumn<int>("gapMs");
    QTest::newRow("at once") << 0;
    QTest::newRow("after 50 ms") << 50;
}

// Another device under the same kernel name, however soon: the old port goes
// (with its closure) and a new one arrives.
void SysfsSerialPortManagerTest::replugUnderTheSameNameIsARemovalAndAnArrival()
{
    QFETCH(int, gapMs);
    FakeSysfs tree;
    PtyPair first;
    PtyPair second;
    QVERIFY(tree.plug(QStringLiteral("ttyUSB0"), QStringLiteral("usb-serial"), first.slavePath()));
    const auto manager = managerOver(tree);
    const SerialPortPtr old = manager->availablePorts().value(0);
    QVERIFY(old);
    QVERIFY(old->open());
    QSignalSpy closed(old.get(), &SerialPort::closed);
    QSignalSpy disconnected(manager.get(), &SerialPortManager::portsDisconnected);
    QSignalSpy connected(manager.get(), &SerialPortManager::portsConnected);

    QVERIFY(tree.unplug(QStringLiteral("ttyUSB0")));
    if (gapMs > 0)
        QTest::qWait(gapMs); // the unplug's events arrive, the settle time has not passed
    QVERIFY(tree.plug(QStringLiteral("ttyUSB0"), QStringLiteral("usb-serial"), second.slavePath()));

    QTRY_COMPARE(connected.count(), 1);
    QCOMPARE(disconnected.count(), 1);
    QCOMPARE(disconnected.front().at(0).value<QList<SerialPortPtr>>(), QList<SerialPortPtr>{old});
    QCOMPARE(closed.count(), 1);
    const SerialPortPtr arrived = connected.front().at(0).value<QList<SerialPortPtr>>().value(0);
    QVERIFY(arrived && arrived != old);
    QCOMPARE(manager->availablePorts(), QList<SerialPortPtr>{arrived});
}

// While the device directory keeps changing, a removal is still reported
// within the settle time of its first change, not after the burst.
void SysfsSerialPortManagerTest::burstsDoNotHoldReportsBack()
{
    FakeSysfs tree;
    PtyPair pty;
    QVERIFY(tree.plug(QStringLiteral("ttyUSB0"), QStringLiteral("usb-serial"), pty.slavePath()));
    const auto manager = managerOver(tree);
    QSignalSpy disconnected(manager.get(), &SerialPortManager::portsDisconnected);
    QVERIFY(tree.unplug(QStringLiteral("ttyUSB0")));

    // Other nodes come and go every 25 ms for up to 3 s.
    QElapsedTimer burst;
    burst.start();
    for (int i = 0; disconnected.isEmpty() && burst.elapsed() < 3000; ++i) {
        QFile churn(tree.deviceDirectory() + QStringLiteral("/churn%1").arg(i % 4));
        if (churn.exists())
            QVERIFY(churn.remove());
        else
            QVERIFY(churn.open(QIODevice::WriteOnly));
        QTest::qWait(25);
    }
    QVERIFY2(!disconnected.isEmpty(), "the removal waited for the burst to end");
}

// A terminal that hangs up while its node stays (no unplug): no removal notice,
// the port's closure, then the same node arrives again as a new port.
void SysfsSerialPortManagerTest::hangUpWithTheNodeLeftAttachesThePortAgain()
{
    FakeSysfs tree;
    PtyPair pty;
    QVERIFY(tree.plug(QStringLiteral("ttyUSB0"), QStringLiteral("usb-serial"), pty.slavePath()));
    const auto manager = managerOver(tree);
    const SerialPortPtr old = manager->availablePorts().value(0);
    QVERIFY(old->open());
    QStringList events;
    QStringList errors;
    connect(old.get(), &SerialPort::errorOccurred, this, [&](const QString& e) { errors << e; });
    connect(old.get(), &SerialPort::closed, this, [&] { events << "closed"; });
    connect(manager.get(), &SerialPortManager::portsDisconnected, this, [&] { events << "disconnected"; });
    connect(manager.get(), &SerialPortManager::portsConnected, this, [&] { events << "connected"; });

    // Hang the terminal up under the port, as the kernel does; the pty stays.
    const int fd = ::open(pty.slavePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY(fd >= 0);
    if (::ioctl(fd, TIOCVHANGUP) != 0) {
        ::close(fd);
        QSKIP("hanging up a terminal needs CAP_SYS_ADMIN");
    }
    ::close(fd);

    QTRY_COMPARE(events, QStringList({"closed", "connected"}));
    QCOMPARE(errors, QStringList{QStringLiteral("hang-up")});
    const SerialPortPtr again = manager->availablePorts().value(0);
    QVERIFY(again && again != old);
    QCOMPARE(again->devicePath(), old->devicePath());
    QVERIFY2(again->open(), qPrintable(again->errorString()));
    again->close();
}

QTEST_GUILESS_MAIN(SysfsSerialPortManagerTest)
#include "sysfs_serial_port_manager_test.moc"
