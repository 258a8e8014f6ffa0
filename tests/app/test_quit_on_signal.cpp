// SIGTERM and SIGINT end Orvane even while its window would refuse a close
// (it hides to the tray instead of closing).
#include <QApplication>
#include <QCloseEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <csignal>

#include "app/quit_on_signal.h"

namespace {

class RefusesClose : public QWidget {
protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

} // namespace

class QuitOnSignalTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { quitOnTerminationSignals(); }

    void signalEndsTheEventLoop_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }

    void signalEndsTheEventLoop()
    {
        QFETCH(int, signal);
        RefusesClose window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTimer::singleShot(0, [signal] { std::raise(signal); });
        // Still running after this long means the signal was not obeyed.
        QTimer giveUp;
        giveUp.setSingleShot(true);
        connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(3); });
        giveUp.start(10000);
        QCOMPARE(QCoreApplication::exec(), 0);
    }
};

QTEST_MAIN(QuitOnSignalTest)
#include "test_quit_on_signal.moc"
