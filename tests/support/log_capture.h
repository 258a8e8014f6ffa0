// Keeps the program's log lines during a test, from every thread: for the
// test to look through and for a failed test to print. Call install() when
// the test starts listening: from initTestCase() in a QTest object (QTest
// installs its own handler when it starts), from SetUp() in a GoogleTest
// fixture. Warnings and worse still reach the handler that was there before.
#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QtGlobal>
#include <cstdio>
#include <vector>

class LogCapture {
public:
    // Lines below this level are left out of of().
    enum class Level { Debug, Info, Warning };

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

    void clear()
    {
        const QMutexLocker lock(&m_lock);
        m_entries.clear();
    }
    // QTest's cleanup(): prints the lines of a failed test, then forgets them.
    void endTest()
    {
        if (QTest::currentTestFailed())
            print();
        clear();
    }
    // Every line, "category: message".
    QStringList lines() const
    {
        const QMutexLocker lock(&m_lock);
        QStringList all;
        for (const Entry& entry : m_entries)
            all.append(entry.category + QStringLiteral(": ") + entry.message);
        return all;
    }
    bool contains(const QString& text) const
    {
        for (const QString& line : lines()) {
            if (line.contains(text))
                return true;
        }
        return false;
    }
    // The messages of one category at `least` or above, in order.
    QStringList of(const char* category, Level least = Level::Debug) const
    {
        const QMutexLocker lock(&m_lock);
        QStringList found;
        for (const Entry& entry : m_entries)
            if (entry.level >= least && entry.category == QLatin1String(category))
                found.append(entry.message);
        return found;
    }
    // Only the debug lines of one category: what --verbose adds.
    QStringList debugOf(const char* category) const
    {
        const QMutexLocker lock(&m_lock);
        QStringList found;
        for (const Entry& entry : m_entries)
            if (entry.level == Level::Debug && entry.category == QLatin1String(category))
                found.append(entry.message);
        return found;
    }
    void print() const
    {
        std::fprintf(stderr, "---- program log ----\n");
        for (const QString& line : lines())
            std::fprintf(stderr, "%s\n", qPrintable(line));
        std::fprintf(stderr, "---- end of program log ----\n");
    }

private:
    struct Entry {
        Level level;
        QString category;
        QString message;
    };

    static Level levelOf(QtMsgType type)
    {
        switch (type) {
        case QtDebugMsg: return Level::Debug;
        case QtInfoMsg: return Level::Info;
        default: return Level::Warning;
        }
    }

    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        LogCapture* self = s_self;
        if (!self)
            return;
        {
            const QMutexLocker lock(&self->m_lock);
            self->m_entries.push_back(
                {levelOf(type), QLatin1String(context.category ? context.category : "default"), message});
        }
        // Let QTest see warnings as usual.
        if (levelOf(type) == Level::Warning && self->m_previous)
            self->m_previous(type, context, message);
    }

    inline static LogCapture* s_self = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_lock;
    std::vector<Entry> m_entries;
};
