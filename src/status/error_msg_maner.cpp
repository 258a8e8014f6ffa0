#include "status/error_msg_maner.h"

#include <atomic>

#include "platform/guarded_target.h"

namespace {
std::atomic<ErrorMsgManer*> g_errors{nullptr};

// Never destroyed: another thread may still change the table while the process exits.
GuardedTarget<std::function<void()>>& changedCallback()
{
    static auto* callback = new GuardedTarget<std::function<void()>>;
    return *callback;
}

void tellChanged()
{
    changedCallback().call([](const std::function<void()>& changed) { changed(); });
}
} // namespace

namespace process {
ErrorMsgManer* errorMsgManer() { return g_errors.load(std::memory_order_acquire); }
void setErrorMsgManer(ErrorMsgManer* t) { g_errors.store(t, std::memory_order_release); }
} // namespace process

void ErrorMsgManer::setChangedCallback(std::function<void()> callback)
{
    changedCallback().set(std::move(callback));
}

void ErrorMsgManer::MyIni()
{
    const QMutexLocker lock(&m_lock);
    m_table.clear();
}

void ErrorMsgManer::AddErrorMsg(int code, const QString& message)
{
    ErrorMsgManer* self = process::errorMsgManer();
    if (!self)
        return;
    {
        const QMutexLocker lock(&self->m_lock);
        self->m_table.insert(QString::number(code), message);
    }
    tellChanged();
}

void ErrorMsgManer::RemoveErrorMsg(int code)
{
    ErrorMsgManer* self = process::errorMsgManer();
    if (!self)
        return;
    {
        const QMutexLocker lock(&self->m_lock);
        self->m_table.remove(QString::number(code));
    }
    tellChanged();
}

QMap<QString, QString> ErrorMsgManer::errorMsgMapTable() const
{
    const QMutexLocker lock(&m_lock);
    return m_table;
}

void ErrorMsgManer::setErrorMsgMapTable(const QMap<QString, QString>& table)
{
    const QMutexLocker lock(&m_lock);
    m_table = table;
}
