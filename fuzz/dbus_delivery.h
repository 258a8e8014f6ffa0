// D-Bus values as a reader gets them: a message built here is delivered on
// the session bus to this process's own connection, which hands it over as
// Qt demarshals a received one (its complex arguments readable as
// QDBusArgument). Needs a session bus: the fuzzers that use it run under
// tests/harness/session-bus.sh.
#pragma once

#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariantMap>

#include "fuzz_input.h"

namespace fuzz {

// A method call to this process, with the arguments appended to it.
QDBusMessage callToSelf(const QString& interface, const QString& member);
struct Delivery {
    QDBusMessage call; // as received; invalid when it could not be delivered
    QDBusMessage reply; // an answer that carries the call's arguments, as received
};
Delivery delivered(const QDBusMessage& call);

// A D-Bus variant of a type the input picks: the basic types, byte and text
// arrays, object paths and (to depth) nested a{sv} maps.
QDBusVariant variantOf(Input& in, int depth = 2);
// An a{sv} map with keys among `known` (or the input's own) and values of
// any type variantOf makes.
template <std::size_t N> QVariantMap propertiesOf(Input& in, const char* const (&known)[N], int depth = 2)
{
    QVariantMap map;
    const unsigned count = in.pick(8);
    for (unsigned i = 0; i < count; ++i)
        map.insert(in.text(known), QVariant::fromValue(variantOf(in, depth)));
    return map;
}

} // namespace fuzz
