// Listing and hotplug of serial ports over a small sysfs-like tree whose
// device nodes are pseudo-terminals.
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "fake_sysfs.h"
#include "platform/serial/sysfs_serial_port_manager.h"
#include "pty_pair.h"

class SysfsSerialPortManagerTest : public QObject {
    Q_OBJECT
private slots:
    void listsAndNamesPorts_data();
    void listsAndNamesPorts();
    void seesPortsComeAndGo();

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

    QTest::newRow("USB-serial adapter") << "ttyUSB0" << "usb-serial" << true << "usbserial-ttyUSB0";
    QTest::newRow("CDC-ACM device") << "ttyACM0" << "usb" << true << "ttyACM0";
    QTest::newRow("upper-case name kept") << "USBSERIAL0" << "usb" << true << "USBSERIAL0";
    QTest::newRow("PC serial port") << "ttyS0" << "pnp" << true << "ttyS0";
    QTest::newRow("8250 placeholder") << "ttyS5" << "platform" << true << "";
    QTest::newRow("virtual console") << "tty1" << "" << true << "";
    QTest::newRow("node not there yet") << "ttyUSB1" << "usb-serial" << false << "";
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
    QTRY_COMPARE(events, QStringList({"removed", "closed", "disconnected"}));
    QVERIFY(manager->availablePorts().isEmpty());
    QCOMPARE(connected.count(), 0);

    // Plugged in again: a new port object.
    QVERIFY(tree.plug(QStringLiteral("ttyUSB3"), QStringLiteral("usb-serial"), pty.slavePath()));
    QTRY_COMPARE(connected.count(), 1);
    QVERIFY(connected.takeFirst().at(0).value<QList<SerialPortPtr>>().front() != port);
}

QTEST_GUILESS_MAIN(SysfsSerialPortManagerTest)
#include "sysfs_serial_port_manager_test.moc"
