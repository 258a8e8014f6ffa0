// The QSerialPort-backed port on real pseudo-terminals.
#include <QFile>
#include <algorithm>
#include <memory>
#include <vector>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <fcntl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "platform/serial/tty_serial_port.h"
#include "pty_pair.h"
#include "read_thief.h"

class TtySerialPortTest : public QObject {
    Q_OBJECT
private slots:
    void opensAt9600EightNoneOneWithoutFlowControl();
    void carriesBytesBothWays();
    void blocksWrittenFromALinkThreadAreFreedThere();
    void closesOnceWhenTheOtherEndGoes();
    void keepsReadingAfterAReadThatFails();
    void removalIsReportedBeforeClosure();
    void readsEveryPortThatIsReady();
    void aPortThatHangsUpOrReopensLeavesTheOthersReading();
    void openFailureSaysWhy_data();
    void openFailureSaysWhy();
};

void TtySerialPortTest::opensAt9600EightNoneOneWithoutFlowControl()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    const SerialPortPtr port = TtySerialPort::makeShared(QStringLiteral("usbserial-a"), pty.slavePath());
    QSignalSpy opened(port.get(), &SerialPort::opened);
    QSignalSpy errors(port.get(), &SerialPort::errorOccurred);
    QVERIFY2(port->open(), qPrintable(port->errorString()));
    QCOMPARE(opened.count(), 1);
    QCOMPARE(errors.count(), 0); // a pty refusing the modem lines is no error to report

    // The line settings belong to the tty, so another descriptor sees them.
    const int fd = ::open(pty.slavePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY(fd >= 0);
    termios settings{};
    QCOMPARE(tcgetattr(fd, &settings), 0);
    ::close(fd);
    QCOMPARE(cfgetospeed(&settings), speed_t(B9600));
    QCOMPARE(cfgetispeed(&settings), speed_t(B9600));
    QCOMPARE(settings.c_cflag & CSIZE, tcflag_t(CS8));
    QCOMPARE(settings.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
    QCOMPARE(settings.c_iflag & (IXON | IXOFF | IXANY), tcflag_t(0));
    QCOMPARE(settings.c_lflag & (ECHO | ICANON), tcflag_t(0));
    port->close();
}

void TtySerialPortTest::carriesBytesBothWays()
{
    PtyPair pty;
    const SerialPortPtr port = TtySerialPort::makeShared(QStringLiteral("usbserial-b"), pty.slavePath());
    QVERIFY(port->open());

    // Written from a worker thread: carried out on the port's thread, in order.
    std::thread writer([&port] {
        port->write(QByteArray::fromHex("160101"));
        port->write(QByteArray::fromHex("0104"));
        port->write(QByteArray::fromHex("FAFD00000000"));
    });
    writer.join();
    QByteArray atSensor;
    QTRY_VERIFY((atSensor += pty.readMaster(10)).size() >= 11);
    QCOMPARE(atSensor, QByteArray::fromHex("1601010104FAFD00000000"));

    QByteArray received;
    QThread* receivedOn = nullptr;
    connect(port.get(), &SerialPort::dataReceived, this, [&](const QByteArray& bytes) {
        received += bytes;
        receivedOn = QThread::currentThread();
    });
    QVERIFY(pty.writeMaster(QByteArray::fromHex("1601000301000002")));
    QTRY_COMPARE(received, QByteArray::fromHex("1601000301000002"));
    QCOMPARE(receivedOn, thread());
    port->close();
}

// A link's send thread writes a block and drops it while the port's thread
// carries it out: the block is freed on the send thread after the port read it
// (ThreadSanitizer sees a free that races the port's read if the two are not ordered).
void TtySerialPortTest::blocksWrittenFromALinkThreadAreFreedThere()
{
    PtyPair pty;
    const SerialPortPtr port = TtySerialPort::makeShared(QStringLiteral("usbserial-c"), pty.slavePath());
    QVERIFY(port->open());
    constexpr int kBlocks = 300;
    std::thread writer([&port] {
        for (int i = 0; i < kBlocks; ++i) {
            const QByteArray block = QByteArray::number(i % 10); // a block of its own each time
            port->write(block);
            // Held a moment, so that the port at times writes it before it goes here.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    QByteArray atSensor;
    QTRY_VERIFY_WITH_TIMEOUT((atSensor += pty.readMaster(10)).size() >= kBlocks, 20000);
    writer.join();
    QCOMPARE(atSensor.size(), kBlocks);
    port->close();
}

void TtySerialPortTest::closesOnceWhenTheOtherEndGoes()
{
    PtyPair pty;
    const SerialPortPtr port = TtySerialPort::makeShared(QStringLiteral("usbserial-c"), pty.slavePath());
    auto* tty = static_cast<TtySerialPort*>(port.get());
    QVERIFY(port->open());
    QSignalSpy errors(port.get(), &SerialPort::errorOccurred);
    QSignalSpy hungUp(tty, &TtySerialPort::hungUp);
    QSignalSpy closed(port.get(), &SerialPort::closed);
    pty.closeMaster();
    QTRY_COMPARE(hungUp.count(), 1);
    // Stopped on the first error, so the error cannot repeat; it says what happened.
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.front().at(0).toString(), QStringLiteral("hang-up"));
    QVERIFY(!port->isOpen());
    QVERIFY(tty->hasHungUp());
    // The closure waits for the owner, who knows whether the node went too.
    QCOMPARE(closed.count(), 0);
    tty->reportClosure();
    QCOMPARE(closed.count(), 1);
    port->close(); // closing again reports nothing
    QCOMPARE(closed.count(), 1);
    QCOMPARE(hungUp.count(), 1);
}

// A read that finds nothing is no hang-up: the port stays open,
// says so once, and the bytes that follow are read. Made real by a second
// reader of the same terminal that takes a chunk first.
void TtySerialPortTest::keepsReadingAfterAReadThatFails()
{
    PtyPair pty;
    ReadThief thief(pty.slavePath());
    const SerialPortPtr port = TtySerialPort::makeShared(QStringLiteral("usbserial-f"), pty.slavePath());
    auto* tty = static_cast<TtySerialPort*>(port.get());
    QVERIFY(port->open());
    thief.surround();
    QVERIFY(thief.isValid());
    QSignalSpy errors(port.get(), &SerialPort::errorOccurred);
    QSignalSpy hungUp(tty, &TtySerialPort::hungUp);
    QSignalSpy closed(port.get(), &SerialPort::closed);
    QByteArray received;
    connect(port.get(), &SerialPort::dataReceived, this, [&](const QByteArray& bytes) { received += bytes; });

    // Raw mode makes one write one chunk; taken whole, the port finds nothing.
    for (int attempt = 0; attempt < 5 && errors.isEmpty(); ++attempt) {
        thief.arm();
        const int before = thief.stolen();
        QVERIFY(pty.writeMaster(QByteArray::fromHex("1601000301000001")));
        QTRY_VERIFY(thief.stolen() > before);
        QTest::qWait(50);
    }
    QVERIFY2(!errors.isEmpty(), "no read of the port failed");
    QCOMPARE(errors.count(), 1);
    const QString error = errors.front().at(0).toString();
    QVERIFY2(error.startsWith(QStringLiteral("a read failed")), qPrintable(error));

    QVERIFY(pty.writeMaster(QByteArray::fromHex("1601000301000002")));
    QTRY_COMPARE(received, QByteArray::fromHex("1601000301000002"));
    QVERIFY(port->isOpen());
    QCOMPARE(hungUp.count(), 0);
    QCOMPARE(closed.count(), 0);
    QCOMPARE(errors.count(), 1);
    port->close();
}

void TtySerialPortTest::removalIsReportedBeforeClosure()
{
    PtyPair pty;
    const SerialPortPtr port = TtySerialPort::makeShared(QStringLiteral("usbserial-d"), pty.slavePath());
    QVERIFY(port->open());
    QStringList events;
    connect(port.get(), &SerialPort::removedFromSystem, this, [&] { events << "removed"; });
    connect(port.get(), &SerialPort::closed, this, [&] { events << "closed"; });
    static_cast<TtySerialPort*>(port.get())->reportRemoval();
    QCOMPARE(events, QStringList({"removed", "closed"}));
}

namespace {
// Open ports on pseudo-terminals of their own, with what each has received.
struct PortRow {
    explicit PortRow(int count)
    {
        for (int i = 0; i < count; ++i) {
            ptys.push_back(std::make_unique<PtyPair>());
            ports.push_back(
                TtySerialPort::makeShared(QStringLiteral("usbserial-m%1").arg(i), ptys.back()->slavePath()));
            received.push_back({});
            QObject::connect(ports.back().get(), &SerialPort::dataReceived, ports.back().get(),
                             [this, i](const QByteArray& bytes) { received[size_t(i)] += bytes; });
        }
    }
    bool openAll()
    {
        return std::all_of(ports.begin(), ports.end(),
                           [](const SerialPortPtr& port) { return port->open(); });
    }
    std::vector<std::unique_ptr<PtyPair>> ptys;
    std::vector<SerialPortPtr> ports;
    std::vector<QByteArray> received;
};

QByteArray chunkFor(int port, int round)
{
    return QByteArray::fromHex("160100030100") + QByteArray(1, char(port)) + QByteArray(1, char(round));
}
} // namespace

// Bytes waiting on many ports at once are all read, each by its own port.
void TtySerialPortTest::readsEveryPortThatIsReady()
{
    PortRow row(80); // more than one wake takes
    QVERIFY(row.openAll());
    for (int i = 0; i < 80; ++i)
        QVERIFY(row.ptys[size_t(i)]->writeMaster(chunkFor(i, 1)));
    for (int i = 0; i < 80; ++i)
        QTRY_COMPARE(row.received[size_t(i)], chunkFor(i, 1));
    for (int i = 0; i < 80; ++i)
        QVERIFY(row.ptys[size_t(i)]->writeMaster(chunkFor(i, 2)));
    for (int i = 0; i < 80; ++i)
        QTRY_COMPARE(row.received[size_t(i)], chunkFor(i, 1) + chunkFor(i, 2));
}

// One port among many hangs up, another is closed and opened again: the
// others go on reading, the reopened one reads each chunk once, and a new
// port, which may get the descriptor number the hung-up one had, reads too.
void TtySerialPortTest::aPortThatHangsUpOrReopensLeavesTheOthersReading()
{
    PortRow row(6);
    QVERIFY(row.openAll());
    auto* hanging = static_cast<TtySerialPort*>(row.ports[2].get());
    QSignalSpy hungUp(hanging, &TtySerialPort::hungUp);
    row.ptys[2]->closeMaster();
    QTRY_COMPARE(hungUp.count(), 1);
    QVERIFY(!hanging->isOpen());

    row.ports[4]->close();
    QVERIFY(row.ports[4]->open());
    for (int i = 0; i < 6; ++i)
        if (i != 2)
            QVERIFY(row.ptys[size_t(i)]->writeMaster(chunkFor(i, 1)));
    for (int i = 0; i < 6; ++i)
        if (i != 2)
            QTRY_COMPARE(row.received[size_t(i)], chunkFor(i, 1));
    QTest::qWait(50);
    QCOMPARE(row.received[4], chunkFor(4, 1));
    QCOMPARE(hungUp.count(), 1);

    hanging->reportClosure();
    row.ptys[2] = std::make_unique<PtyPair>();
    auto* again = new TtySerialPort(QStringLiteral("usbserial-m2"), row.ptys[2]->slavePath(), this);
    QByteArray receivedAgain;
    connect(again, &SerialPort::dataReceived, this, [&](const QByteArray& bytes) { receivedAgain += bytes; });
    QVERIFY(again->open());
    QVERIFY(row.ptys[2]->writeMaster(chunkFor(2, 2)));
    QVERIFY(row.ptys[0]->writeMaster(chunkFor(0, 2)));
    QTRY_COMPARE(receivedAgain, chunkFor(2, 2));
    QTRY_COMPARE(row.received[0], chunkFor(0, 1) + chunkFor(0, 2));
    delete again;
}

void TtySerialPortTest::openFailureSaysWhy_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("failure");
    QTest::newRow("missing node") << "missing" << int(SerialPort::OpenFailure::NotFound);
    QTest::newRow("not a tty") << "file" << int(SerialPort::OpenFailure::Other);
    QTest::newRow("no permission") << "unreadable" << int(SerialPort::OpenFailure::PermissionDenied);
}

void TtySerialPortTest::openFailureSaysWhy()
{
    QFETCH(QString, kind);
    QFETCH(int, failure);
    if (kind == QLatin1String("unreadable") && ::geteuid() == 0)
        QSKIP("root opens any node; run as a user to see the permission case");
    QTemporaryDir dir;
    const QString node = dir.filePath(QStringLiteral("ttyUSB7"));
    if (kind != QLatin1String("missing")) {
        QFile file(node);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (kind == QLatin1String("unreadable"))
            QVERIFY(file.setPermissions({}));
    }
    const SerialPortPtr port = TtySerialPort::makeShared(QStringLiteral("usbserial-e"), node);
    QSignalSpy errors(port.get(), &SerialPort::errorOccurred);
    QVERIFY(!port->open());
    QCOMPARE(int(port->openFailure()), failure);
    QVERIFY(!port->errorString().isEmpty());
    QVERIFY(!port->isOpen());
    QCOMPARE(errors.count(), 0); // the result of open() says it; no second report
}

QTEST_GUILESS_MAIN(TtySerialPortTest)
#include "tty_serial_port_test.moc"
