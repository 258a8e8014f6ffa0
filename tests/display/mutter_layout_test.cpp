// Turns in a real headless GNOME compositor with three virtual monitors
// (1920x1080, 1280x1024, 1024x768) laid out as users lay them out: the others
// keep their places, and a turn back gives the first layout again. Run through
// tests/harness/gnome-session.sh with ORVANE_MUTTER_MONITORS set to those sizes.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QTest>

#include "platform/display/mutter_display_backend.h"
#include "platform/rotate_result.h"
#include "display_test_support.h"
#include "log_capture.h"

namespace {

const QString kService = QStringLiteral("org.gnome.Mutter.DisplayConfig");
const QString kPath = QStringLiteral("/org/gnome/Mutter/DisplayConfig");
// Index i means the same monitor here, in kModes and in a Layout, so all three must keep one
// order.
const QStringList kConnectors = {QStringLiteral("Meta-0"), QStringLiteral("Meta-1"),
                                 QStringLiteral("Meta-2")};
const QStringList kModes = {QStringLiteral("1920x1080@60.000"), QStringLiteral("1280x1024@60.000"),
                            QStringLiteral("1024x768@60.000")};

using Layout = QList<QPoint>; // top-left corners of Meta-0, Meta-1, Meta-2

struct State {
    std::uint32_t serial = 0;
    QMap<QString, QPoint> corner;
    QMap<QString, uint> transform;
};

// GetCurrentState's logical monitors, read here rather than through the backend.
State readState()
{
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("GetCurrentState")));
    State s;
    // An error reply does not carry these four arguments; it yields serial 0 and empty maps, which
    // the count in initTestCase() turns into a failure.
    if (reply.arguments().size() != 4)
        return s;
    s.serial = reply.arguments().at(0).toUInt();
    const QDBusArgument logical = reply.arguments().at(2).value<QDBusArgument>();
    logical.beginArray();
    while (!logical.atEnd()) {
        int x = 0, y = 0;
        double scale = 0;
        uint transform = 0;
        bool primary = false;
        QStringList connectors;
        QVariantMap props;
        logical.beginStructure();
        // D-Bus fields are positional, so the order and types of these variables must follow the
        // reply's signature.
        logical >> x >> y >> scale >> transform >> primary;
        logical.beginArray();
        while (!logical.atEnd()) {
            QString connector, vendor, product, serial;
            logical.beginStructure();
            logical >> connector >> vendor >> product >> serial;
            logical.endStructure();
            connectors.append(connector);
        }
        logical.endArray();
        // The value goes unused, but it has to be read to bring the cursor to the end of the
        // structure before endStructure().
        logical >> props;
        logical.endStructure();
        // Mirrored monitors share one logical monitor, so each of its connectors gets the same
        // corner and transform.
        for (const QString& c : connectors) {
            s.corner.insert(c, QPoint(x, y));
            s.transform.insert(c, transform);
        }
    }
    logical.endArray();
    return s;
}

Layout layoutOf(const State& s)
{
    Layout out;
    // A missing connector becomes (-1, -1), which no expected layout contains; a default QPoint
    // would be (0, 0) and pass for a real corner.
    for (const QString& c : kConnectors)
        out.append(s.corner.value(c, QPoint(-1, -1)));
    return out;
}

// Puts all three monitors at the given corners, unturned, at scale 1 and with the first as
// primary, which also undoes any turn left by an earlier row. Returns the error text, empty on
// success.
QString apply(const Layout& layout)
{
    mutter_state::registerTypes();
    QList<MutterLogicalMonitorConfig> monitors;
    for (int i = 0; i < kConnectors.size(); ++i)
        monitors.append(
            {layout.at(i).x(), layout.at(i).y(), 1.0, 0, i == 0, {{kConnectors.at(i), kModes.at(i), {}}}});
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("ApplyMonitorsConfig"));
    // The serial is read right before the call because Mutter refuses a configuration based on an
    // outdated one.
    call << QVariant::fromValue(uint(readState().serial)) << QVariant::fromValue(uint(1))
         << QVariant::fromValue(monitors) << QVariantMap();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
    return reply.type() == QDBusMessage::ErrorMessage ? reply.errorMessage() : QString();
}

} // namespace

class MutterLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_log.install();
        QCOMPARE(readState().corner.size(), 3);
    }

    void cleanup() { m_log.endTest(); }

    void turnKeepsTheLayout_data()
    {
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<int>("turned");
        QTest::addColumn<Layout>("expected");
        // The middle monitor becomes 1024x1280 and the tallest, so the tops are 1280-1080=200, 0
        // and 1280-768=512, and the third starts at 1920+1024=2944.
        QTest::newRow("row aligned at the bottom, the middle one turns")
            << Layout{{0, 0}, {1920, 56}, {3200, 312}} << 1 << Layout{{0, 200}, {1920, 0}, {2944, 512}};
        // Now 1080x1920, the first sets the bottom at 1920: the tops are 1920-1024=896 and
        // 1920-768=1152, the left edges 1080 and 1080+1280=2360.
        QTest::newRow("row aligned at the bottom, the first one turns")
            << Layout{{0, 0}, {1920, 56}, {3200, 312}} << 0 << Layout{{0, 0}, {1080, 896}, {2360, 1152}};
        // The right neighbour moves in to the new width, 1080, and the one below moves down to the
        // new height, 1920.
        QTest::newRow("L-shape, the one with a monitor below turns")
            << Layout{{0, 0}, {1920, 0}, {0, 1080}} << 0 << Layout{{0, 0}, {1080, 0}, {0, 1920}};
        // Nothing lies to the right of or below Meta-2, so no corner changes.
        QTest::newRow("L-shape, the one below turns")
            << Layout{{0, 0}, {1920, 0}, {0, 1080}} << 2 << Layout{{0, 0}, {1920, 0}, {0, 1080}};
    }

    void turnKeepsTheLayout()
    {
        QFETCH(Layout, layout);
        QFETCH(int, turned);
        QFETCH(Layout, expected);
        QVERIFY2(apply(layout).isEmpty(), "cannot set the starting layout");
        // The turn back is compared with this layout, so the compositor must have taken it
        // unaltered.
        QCOMPARE(layoutOf(readState()), layout);

        MutterDisplayBackend backend;
        QVERIFY(backend.waitUntilAnswering());

        const std::uint32_t number = byConnector(backend.screens(), kConnectors.at(turned)).number;
        QVERIFY(number != 0);

        QCOMPARE(backend.rotate(number, 90), rotate_result::Ok);
        // Transform 1 is a quarter turn. It is polled for, and the corners are compared only once
        // it shows.
        QTRY_COMPARE(readState().transform.value(kConnectors.at(turned)), 1u);
        QCOMPARE(layoutOf(readState()), expected);

        QCOMPARE(backend.rotate(number, 0), rotate_result::Ok);
        // A missing connector would also give 0 here, but the layout check after it would then see
        // (-1, -1) and fail.
        QTRY_COMPARE(readState().transform.value(kConnectors.at(turned)), 0u);
        QCOMPARE(layoutOf(readState()), layout);
    }

private:
    LogCapture m_log;
};

// Gives the test a QCoreApplication, enough for D-Bus and the QTRY macros, without a GUI platform
// connection.
QTEST_GUILESS_MAIN(MutterLayoutTest)
#include "mutter_layout_test.moc"
