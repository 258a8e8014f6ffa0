#include "app/startup_variable.h"

#include <QtGlobal>

void StartupVariable::set()
{
    if (qEnvironmentVariableIsSet(m_name))
        return;
    m_setByUs = qputenv(m_name, m_value);
}

void StartupVariable::takeBack()
{
    if (!m_setByUs)
        return;
    qunsetenv(m_name);
    m_setByUs = false;
}
