// Helpers shared by the display backend tests.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <thread>

#include "platform/display_backend.h"

// The backend once its first connection is made (open() returns at once), or
// nothing when it does not answer within timeoutMs.
template <class Backend>
std::unique_ptr<Backend> answered(std::unique_ptr<Backend> backend, int timeoutMs = 10000)
{
    if (!backend || !backend->waitUntilAnswering(timeoutMs))
        return nullptr;
    return backend;
}

// The listed display on the given connector, or an empty one.
inline DisplayInfo byConnector(const QList<DisplayInfo>& list, const QString& connector)
{
    for (const DisplayInfo& d : list) {
        if (d.connector == connector)
            return d;
    }
    return {};
}

// Asks for one turn on each of two threads at once, as two sensors' links do;
// every finished turn's result is appended to results (on receiver's thread).
inline void requestFromTwoThreads(DisplayBackend& backend, QObject* receiver, QList<int>& results,
                                  std::uint32_t first, int firstAngle, std::uint32_t second, int secondAngle)
{
    QObject::connect(&backend, &DisplayBackend::rotationFinished, receiver,
                     [&results](std::uint32_t, int, int result) { results.append(result); });
    std::thread a([&] { backend.requestRotation(first, firstAngle); });
    std::thread b([&] { backend.requestRotation(second, secondAngle); });
    a.join();
    b.join();
}
