// A tree of stand-in programs (<tree>/bin/orvane, <tree>/libexec/orvane/
// orvane-helper) in a folder whose path has a space, and a look at the
// autostart folder.
#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "settings/desktop_entry.h"
#include "settings/login_items_list.h"
#include "settings/login_programs.h"

class StandInTree {
public:
    StandInTree()
    {
        m_valid = m_dir.isValid() && makeProgram(QStringLiteral("my apps/bin/orvane")) &&
                  makeProgram(QStringLiteral("my apps/libexec/orvane/orvane-helper"));
    }
    bool isValid() const { return m_valid; }
    LoginPrograms programs() const
    {
        return LoginPrograms::forOrvaneAt(m_dir.filePath(QStringLiteral("my apps/bin/orvane")));
    }
    QString path(const QString& relative) const { return m_dir.filePath(relative); }

private:
    bool makeProgram(const QString& relative)
    {
        const QString path = m_dir.filePath(relative);
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return false;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("#!/bin/sh\nexit 0\n");
        return file.setPermissions(file.permissions() | QFile::ExeOwner);
    }

    QTemporaryDir m_dir;
    bool m_valid = false;
};

// The program an autostart entry runs (its first argument), or an empty text.
inline QString execProgramOf(const QString& entryFile)
{
    const std::optional<QString> exec = desktop_entry::readValue(entryFile, QStringLiteral("Exec"));
    const std::optional<QStringList> arguments = exec ? desktop_entry::execArguments(*exec) : std::nullopt;
    return arguments && !arguments->isEmpty() ? arguments->first() : QString();
}

inline QString autostartFile(const QString& name) { return QDir(autostartFolderPath()).filePath(name); }

inline const QString kHelperEntry = QStringLiteral("com.kelvora.Orvane.OrvaneHelper.desktop");
inline const QString kOrvaneEntry = QStringLiteral("com.kelvora.Orvane.desktop");
