// The programs the desktop starts at login, read from the user's XDG
// autostart folder: one desktop entry per item.
#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "settings/desktop_entry.h"

// $XDG_CONFIG_HOME/autostart, or ~/.config/autostart.
QString autostartFolderPath();

class LoginItemsList {
public:
    struct Item {
        QString filePath; // the desktop entry
        QString programPath; // the absolute path of the program its Exec runs
    };

    // The list, or none when something other than a folder stands where the
    // folder belongs (a missing folder is an empty list).
    static std::optional<LoginItemsList> create();

    QString folderPath() const { return m_folder; }

    // The entries whose program could be found, ordered by file name; entries
    // that cannot be read, or whose program cannot be found, are skipped.
    QList<Item> snapshot() const;
    // Writes the entry under that file name, making the folder if needed.
    bool insertItem(const QString& fileName, const desktop_entry::Entry& entry);
    bool removeItem(const Item& item);

    // The item runs that program: the same file (links resolved), not merely
    // a path that begins like it (a sibling such as orvane-sim-sensor).
    static bool runs(const Item& item, const QString& program);

    // The absolute path a program argument names: a bare name is looked up in
    // PATH; an existing file is given with its links resolved.
    static std::optional<QString> resolveProgram(const QString& program);

private:
    explicit LoginItemsList(QString folder) : m_folder(std::move(folder)) {}

    QString m_folder;
};
