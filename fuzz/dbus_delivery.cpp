#include "dbus_delivery.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QStringList>

#include "fuzz_support.h"

namespace {

const QString kPath = QStringLiteral("/com/kelvora/Orvane/Fuzz");

// Keeps each call it receives and answers it with the call's own arguments.
class Receiver : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        received = message;
        connection.send(message.createReply(message.arguments()));
        return true;
    }
    QDBusMessage received;
};

Receiver& receiver()
{
    static int argc = 1;
    static char name[] = "orvane-fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static Receiver made;
    static const bool ready = [] {
        QDBusConnection connection = QDBusConnection::sessionBus();
        return connection.isConnected() &&
               connection.registerVirtualObject(kPath, &made, QDBusConnection::SubPath);
    }();
    fuzz::check(ready); // no session bus: run under tests/harness/session-bus.sh
    return made;
}

} // namespace

namespace fuzz {

QDBusMessage callToSelf(const QString& interface, const QString& member)
{
    receiver();
    return QDBusMessage::createMethodCall(QDBusConnection::sessionBus().baseService(), kPath, interface,
                                          member);
}

Delivery delivered(const QDBusMessage& call)
{
    Receiver& r = receiver();
    r.received = QDBusMessage();
    // A call to this process's own name is handed over at once, through the marshaller.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
    return Delivery{r.received, reply};
}

QDBusVariant variantOf(Input& in, int depth)
{
    static const char* const keys[] = {"Value", "Name", "UUID", "Flags", "is-current"};
    switch (in.pick(depth > 0 ? 12 : 11)) {
    case 0: return QDBusVariant(in.take<bool>());
    case 1: return QDBusVariant(in.take<std::uint8_t>());
    case 2: return QDBusVariant(in.take<qint16>());
    case 3: return QDBusVariant(in.take<quint16>());
    case 4: return QDBusVariant(in.take<qint32>());
    case 5: return QDBusVariant(in.take<quint32>());
    case 6: return QDBusVariant(in.take<qint64>());
    case 7: return QDBusVariant(in.take<double>());
    case 8: return QDBusVariant(QString::fromUtf8(in.bytes(32)));
    case 9: return QDBusVariant(in.bytes(64));
    case 10: {
        QStringList list;
        for (unsigned i = in.pick(4); i > 0; --i)
            list.append(QString::fromUtf8(in.bytes(12)));
        if (in.pick(2) == 0)
            return QDBusVariant(list);
        // An object path: only a well-formed one can be sent at all.
        return QDBusVariant(QVariant::fromValue(
            QDBusObjectPath(QStringLiteral("/org/bluez/hci0/dev_") + QString::number(in.take<quint16>()))));
    }
    default: return QDBusVariant(propertiesOf(in, keys, depth - 1));
    }
}

} // namespace fuzz
