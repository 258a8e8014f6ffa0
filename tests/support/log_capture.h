// Keeps the program's log lines during a test, from every thread, one
// "category: message" each: for the test to look through and for a failed
// test to print. Call install() when the test starts listening: from
// initTestCase() in a QTest object (QTest installs its own handler when it
// starts), from SetUp() in a GoogleTest fixture.
#pragma once

#include <QString>
#include <QStringList>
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
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void install()
    {
        s_self = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }

    void clear() { m_lines.clear(); }
    // QTest's cleanup(): prints the lines of a failed test, then forgets them.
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
    QStringList lines() const { return m_lines.lines(); }
    // The messages of one category, in order.
    QStringList of(const char* category) const
    {
        QStringList found;
        const QString prefix = QLatin1String(category) + QStringLiteral(": ");
        for (const QString& line : m_lines.lines())
            if (line.startsWith(prefix))
                found.append(line.mid(prefix.size()));
        return found;
    }
    void print() const { m_lines.print(); }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        LogCapture* self = s_self;
        if (!self)
            return;
        self->m_lines.append(QLatin1String(context.category ? context.category : "default") +
                             QStringLiteral(": ") + message);
        // Let QTest see warnings as usual.
        if (type != QtDebugMsg && type != QtInfoMsg && self->m_previous)
            self->m_previous(type, context, message);
    }

    inline static LogCapture* s_self = nullptr;
    QtMessageHandler m_previous = nullptr;
    KeptLogLines m_lines;
};
