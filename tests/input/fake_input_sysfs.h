// A sys/class/input tree in a temporary directory, as the kernel writes it for
// each input device: name, id/vendor, id/product, properties and the abs and
// key capability bitmaps. Point ORVANE_SYSFS_ROOT at root().
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

class FakeInputSysfs {
public:
    struct Device {
        QString entry; // "input7"
        QString name;
        QString vendor; // as sysfs has it: "04f3"
        QString product;
        QString properties; // "2": INPUT_PROP_DIRECT
        QString abs; // "3": ABS_X and ABS_Y
        QString keys; // "" or a bitmap with BTN_TOOL_PEN
    };

    bool isValid() const { return m_dir.isValid(); }
    QString root() const { return m_dir.path(); }

    bool add(const Device& d)
    {
        const QString dir = m_dir.filePath(QStringLiteral("sys/class/input/") + d.entry);
        return QDir().mkpath(dir + QStringLiteral("/id")) &&
               QDir().mkpath(dir + QStringLiteral("/capabilities")) &&
               write(dir + QStringLiteral("/name"), d.name) &&
               write(dir + QStringLiteral("/id/vendor"), d.vendor) &&
               write(dir + QStringLiteral("/id/product"), d.product) &&
               write(dir + QStringLiteral("/properties"), d.properties) &&
               write(dir + QStringLiteral("/capabilities/abs"), d.abs) &&
               write(dir + QStringLiteral("/capabilities/key"),
                     d.keys.isEmpty() ? QStringLiteral("0") : d.keys);
    }

    // BTN_TOOL_PEN (0x140) and BTN_TOUCH (0x14a) in the kernel's words of 64 bits.
    static QString penKeys() { return QStringLiteral("401 0 0 0 0 0"); }

private:
    static bool write(const QString& path, const QString& text)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write((text + QLatin1Char('\n')).toUtf8()) > 0;
    }

    QTemporaryDir m_dir;
};
