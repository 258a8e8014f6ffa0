#include "status/error_msg_maner.h"

#include "core/process_values.h"
#include "core/controller/view_controller.h"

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
    if (ViewController* controller = process::currentController())
        controller->refreshErrorMsgLabel();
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
    if (ViewController* controller = process::currentController())
        controller->refreshErrorMsgLabel();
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
