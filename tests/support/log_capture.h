// Keeps the program's log lines during a test so a failing test can print them
// and a test can check that an event was logged.
#pragma once

#include <QString>
#include <QTest>
#include <QtGlobal>

#include "kept_log_lines.h"

class LogCapture {
public:
    LogCapture() = default;
    ~LogCapture()
    {
        if (s_self == this) {
            qInstallMessageHandler(m_previous);
            s_self = nullptr;
        }
    }
    // Call from initTestCase(): QTest installs its own handler when it starts.
    void install()
    {
        s_self = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void clear() { m_lines.clear(); }
    // Call from cleanup(): prints the lines of a failed test, then forgets them.
    void endTest()
    {
        if (QTest::currentTestFailed())
            print();
        clear();
    }
    bool contains(const QString& text) const
    {
        for (const QString& line : m_lines.lines()) {
            if (line.contains(text))
                return true;
        }
        return false;
    }
    void print() const { m_lines.print(); }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (LogCapture* self = s_self)
            self->m_lines.append(
                QStringLiteral("%1: %2").arg(QLatin1String(context.category ? context.category : ""), message));
        // Let QTest see warnings as usual.
        if (type != QtDebugMsg && type != QtInfoMsg && s_self && s_self->m_previous)
            s_self->m_previous(type, context, message);
    }

    inline static LogCapture* s_self = nullptr;
    QtMessageHandler m_previous = nullptr;
    KeptLogLines m_lines;
};
