#include "settings/settings_store.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSettings>
#include <QSet>
#include <memory>
#include <mutex>
#include <optional>

#include "status/error_msg_maner.h"

namespace settings {
namespace {

Q_LOGGING_CATEGORY(lcStore, "orvane.settings")

// What the store keeps while its file cannot take it, and what it has said.
struct Memory {
    std::mutex lock;
    QMap<QString, QVariant> unsaved; // values the file does not hold yet
    QString accessMessage; // set while the file cannot be used
    QString damageMessage; // set once a damaged file was found
};

Memory& memory()
{
    static Memory instance;
    return instance;
}

std::unique_ptr<QSettings> openFile()
{
    return std::make_unique<QSettings>(QStringLiteral("Kelvora"), QStringLiteral("Orvane"));
}

// Larger files are no settings file of ours; their lines are not looked at.
constexpr qint64 kMaxFileSize = 1 << 20;

// The lines of the file, or none when it cannot be read.
std::optional<QStringList> linesOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize)
        return std::nullopt;
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

// A text value edited by hand and left unquoted: QSettings takes a ";" in it
// for the start of a comment and a "," for a list separator (dropping the
// blanks after it). Such a value is read as the text it was: what follows the
// "=" of its last line in [General], blanks around it dropped. A value with
// quotes or backslashes is left to QSettings, which reads their escapes.
std::optional<QString> handEditedText(const QString& path, const QString& name)
{
    const std::optional<QStringList> lines = linesOf(path);
    if (!lines)
        return std::nullopt;
    std::optional<QString> text;
    bool inGeneral = true; // keys before any section header are [General]'s
    for (const QString& line : *lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('['))) {
            inGeneral = trimmed == QLatin1String("[General]");
            continue;
        }
        const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
        if (inGeneral && equals > 0 && trimmed.left(equals).trimmed() == name)
            text = trimmed.mid(equals + 1).trimmed();
    }
    if (!text || text->startsWith(QLatin1Char('"')) || text->contains(QLatin1Char('\\')) ||
        text->contains(QLatin1Char('"')) ||
        (!text->contains(QLatin1Char(';')) && !text->contains(QLatin1Char(','))))
        return std::nullopt;
    return text;
}

// QSettings reads an unquoted comma as a list separator; a text setting is
// one text, so the parts are joined again.
QVariant asStored(const Key& key, QVariant value)
{
    if (key.defaultValue.typeId() == QMetaType::QString && value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value;
}

// The sections of the file with a well-formed header other than [General]:
// another program's, whose keys are none of Orvane's even when named alike.
QSet<QString> foreignSections(const QString& path)
{
    QSet<QString> sections;
    for (const QString& line : linesOf(path).value_or(QStringList())) {
        const QString trimmed = line.trimmed();
        if (trimmed.size() > 2 && trimmed.startsWith(QLatin1Char('[')) &&
            trimmed.endsWith(QLatin1Char(']')) && trimmed != QLatin1String("[General]"))
            sections.insert(trimmed.mid(1, trimmed.size() - 2));
    }
    return sections;
}

// Why the file cannot be used: in English for the log, in the user's
// language for the status line, in the system's words where it has some.
struct Reason {
    QString logged;
    QString shown;
};

Reason whyUnusable(const QString& path)
{
    const QFileInfo file(path);
    if (file.isDir())
        return {QStringLiteral("it is a folder"),
                QCoreApplication::translate("SettingsStore", "它是一个文件夹")};
    for (QFileInfo up(file.absolutePath());; up = QFileInfo(up.absolutePath())) {
        if (up.exists()) {
            if (!up.isDir())
                return {QStringLiteral("%1 is a file, not a folder").arg(up.filePath()),
                        QCoreApplication::translate("SettingsStore", "%1 是一个文件，而不是文件夹")
                            .arg(up.filePath())};
            break;
        }
        if (up.isRoot())
            break;
    }
    QFile probe(file.absolutePath() + QStringLiteral("/.Orvane.conf.probe"));
    if (!probe.open(QIODevice::WriteOnly))
        return {probe.errorString(), probe.errorString()};
    const QByteArray block(4096, '\n');
    const bool written = probe.write(block) == block.size() && probe.flush();
    const QString reason = probe.errorString();
    probe.close();
    probe.remove();
    if (!written)
        return {reason, reason};
    return {QStringLiteral("it cannot be written"),
            QCoreApplication::translate("SettingsStore", "无法写入该文件")};
}

void publish(int code, const QString& message)
{
    if (message.isEmpty())
        ErrorMsgManer::RemoveErrorMsg(code);
    else
        ErrorMsgManer::AddErrorMsg(code, message);
}

// Under the lock. Says once that the file cannot be used.
void reportUnusable(Memory& m, const QString& path)
{
    if (!m.accessMessage.isEmpty())
        return;
    const Reason reason = whyUnusable(path);
    qCWarning(lcStore).nospace().noquote()
        << "Settings file " << path << " cannot be used (" << reason.logged
        << "); settings are kept in memory and written again once it can be";
    m.accessMessage =
        QCoreApplication::translate("SettingsStore",
                                    "无法保存设置文件 %1（%2）。设置暂存于内存中，可以写入后会重新保存。")
            .arg(path, reason.shown);
    publish(error_code::SettingsUnavailable, m.accessMessage);
}

// Under the lock. The file holds everything again.
void reportUsable(Memory& m, const QString& path)
{
    if (m.accessMessage.isEmpty())
        return;
    qCInfo(lcStore).nospace().noquote()
        << "Settings file " << path << " can be written again; every setting kept in memory was written";
    m.accessMessage.clear();
    publish(error_code::SettingsUnavailable, QString());
}

// A key name as the program writes them; anything else in a damaged file is junk.
bool isPlainName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

// Under the lock. Keeps every key of a damaged file that can be read (also one
// that a broken section header put in a section of its own, but none of
// another program's section), sets the damaged file aside and starts a clean
// one, which the next flush fills.
std::unique_ptr<QSettings> replaceDamaged(Memory& m, std::unique_ptr<QSettings> damaged)
{
    const QString path = damaged->fileName();
    const QSet<QString> foreign = foreignSections(path);
    QMap<QString, QVariant> kept;
    const QStringList keys = damaged->allKeys();
    for (const QString& key : keys) {
        if (!key.contains(QLatin1Char('/')))
            kept.insert(key, damaged->value(key));
    }
    for (const QString& key : keys) {
        const QString name = key.section(QLatin1Char('/'), -1);
        if (key.contains(QLatin1Char('/')) && isPlainName(name) && !kept.contains(name) &&
            !foreign.contains(key.section(QLatin1Char('/'), 0, -2)))
            kept.insert(name, damaged->value(key));
    }
    damaged.reset();

    const QString aside = path + QStringLiteral(".damaged");
    QFile::remove(aside);
    const bool setAside = QFile::rename(path, aside) || QFile::remove(path);
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
        if (!m.unsaved.contains(it.key())) {
            const QVariant value = it.value();
            m.unsaved.insert(it.key(), value.typeId() == QMetaType::QStringList
                                           ? QVariant(value.toStringList().join(QLatin1Char(',')))
                                           : value);
        }
    }
    qCWarning(lcStore).nospace().noquote()
        << "Settings file " << path << " is damaged; kept the " << kept.size()
        << " settings that could be read" << (setAside ? " and set the damaged file aside as " : "")
        << (setAside ? aside : QString()) << "; it is written anew";
    m.damageMessage = QCoreApplication::translate(
                          "SettingsStore", "设置文件 %1 已损坏。能读取的设置已保留，损坏的文件另存为 %2。")
                          .arg(path, aside);
    publish(error_code::SettingsDamaged, m.damageMessage);
    return openFile();
}

// Under the lock: the store over its file, a damaged one replaced, and every
// value the file did not take written again. Says once when the file cannot
// be used, and when it can again.
std::unique_ptr<QSettings> openStore(Memory& m)
{
    std::unique_ptr<QSettings> store = openFile();
    if (store->status() == QSettings::FormatError)
        store = replaceDamaged(m, std::move(store));
    if (store->status() == QSettings::AccessError) {
        reportUnusable(m, store->fileName());
        return store;
    }
    if (m.unsaved.isEmpty())
        return store;
    for (auto it = m.unsaved.cbegin(); it != m.unsaved.cend(); ++it)
        store->setValue(it.key(), it.value());
    store->sync();
    if (store->status() == QSettings::NoError) {
        m.unsaved.clear();
        reportUsable(m, store->fileName());
    } else {
        reportUnusable(m, store->fileName());
    }
    return store;
}

} // namespace

QString filePath() { return openFile()->fileName(); }

QVariant read(const Key& key)
{
    Memory& m = memory();
    const std::lock_guard lock(m.lock);
    const std::unique_ptr<QSettings> store = openStore(m);
    const QString name = QLatin1String(key.name);
    if (const auto kept = m.unsaved.constFind(name); kept != m.unsaved.cend())
        return asStored(key, *kept);
    if (key.defaultValue.typeId() == QMetaType::QString && store->contains(name)) {
        if (const std::optional<QString> text = handEditedText(store->fileName(), name))
            return *text;
    }
    return asStored(key, store->value(name, key.defaultValue));
}

QString readString(const Key& key) { return read(key).toString(); }

bool readBool(const Key& key) { return read(key).toBool(); }

void write(const Key& key, const QVariant& value)
{
    Memory& m = memory();
    const std::lock_guard lock(m.lock);
    m.unsaved.insert(QLatin1String(key.name), value);
    openStore(m);
}

void sync()
{
    Memory& m = memory();
    const std::lock_guard lock(m.lock);
    openStore(m)->sync();
}

void showStoreProblems()
{
    Memory& m = memory();
    const std::lock_guard lock(m.lock);
    if (!m.accessMessage.isEmpty())
        publish(error_code::SettingsUnavailable, m.accessMessage);
    if (!m.damageMessage.isEmpty())
        publish(error_code::SettingsDamaged, m.damageMessage);
}

} // namespace settings
