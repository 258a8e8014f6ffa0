// Keeps the program's log lines of a GoogleTest binary, from every thread,
// so that a test can count them and a failed test can print them.
#pragma once

#include <QStringList>
#include <QtGlobal>

#include "kept_log_lines.h"

class LogLines {
public:
    LogLines() { s_self = this; m_previous = qInstallMessageHandler(&LogLines::handle); }
    ~LogLines()
    {
        qInstallMessageHandler(m_previous);
        s_self = nullptr;
    }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    // Lines of the category, messages only; debugOf() gives only its debug lines.
    QStringList of(const char* category) const { return linesOf(category, false); }
    QStringList debugOf(const char* category) const { return linesOf(category, true); }
    void print() const { m_lines.print(); }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (LogLines* self = s_self)
            self->m_lines.append((type == QtDebugMsg ? kDebug : QString()) +
                                 QLatin1String(context.category ? context.category : "default") +
                                 QStringLiteral(": ") + message);
    }

    QStringList linesOf(const char* category, bool debugOnly) const
    {
        QStringList found;
        const QString prefix = QLatin1String(category) + QStringLiteral(": ");
        for (QString line : m_lines.lines()) {
            const bool debug = line.startsWith(kDebug);
            if (debug)
                line.remove(0, kDebug.size());
            if ((debug || !debugOnly) && line.startsWith(prefix))
                found.append(line.mid(prefix.size()));
        }
        return found;
    }

    inline static const QString kDebug = QStringLiteral("[debug] ");

    inline static LogLines* s_self = nullptr;
    QtMessageHandler m_previous = nullptr;
    KeptLogLines m_lines;
};
