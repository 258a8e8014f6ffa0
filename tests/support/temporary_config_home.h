// A fresh settings directory for a test binary. QSettings keeps the first
// configuration path it sees, so use() must run before the first QSettings use.
#pragma once

#include <QTemporaryDir>
#include <QtGlobal>

class TemporaryConfigHome {
public:
    // Makes the directory XDG_CONFIG_HOME; false when it could not be made.
    bool use()
    {
        if (!m_dir.isValid())
            return false;
        qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
        return true;
    }

private:
    QTemporaryDir m_dir;
};
