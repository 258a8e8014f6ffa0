#include "core/settle_time.h"

#include <QLoggingCategory>
#include <atomic>

#include "settings/settings_store.h"

Q_LOGGING_CATEGORY(lcSettleTime, "orvane.settle")

namespace settle_time {

namespace {
constexpr int kNotRead = -1;
std::atomic<int> g_delayMs{kNotRead};
} // namespace

QList<int> choicesMs() { return {0, 500, 1000, 2000}; }

bool isValidMs(int ms) { return choicesMs().contains(ms); }

int delayMs()
{
    int ms = g_delayMs.load();
    if (ms != kNotRead)
        return ms;
    bool ok = false;
    ms = settings::read(settings::SettleTimeMs).toInt(&ok);
    if (!ok || !isValidMs(ms)) {
        qCWarning(lcSettleTime, "Stored settle time \"%s\" is not one of 0, 500, 1000, 2000 ms; 0 is used",
                  qPrintable(settings::read(settings::SettleTimeMs).toString().left(16)));
        ms = 0;
    }
    g_delayMs.store(ms);
    return ms;
}

bool setDelayMs(int ms)
{
    if (!isValidMs(ms))
        return false;
    g_delayMs.store(ms);
    settings::write(settings::SettleTimeMs, ms);
    qCInfo(lcSettleTime, "Displays turn once their sensor stays still for %d ms", ms);
    return true;
}

void forgetCached() { g_delayMs.store(kNotRead); }

} // namespace settle_time
