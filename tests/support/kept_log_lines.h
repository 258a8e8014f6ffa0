// The program's log lines as a test's message handler keeps them, from every
// thread, one "category: message" each: for the test to look through and for a
// failed test to print.
#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <utility>

class KeptLogLines {
public:
    void append(QString line)
    {
        const QMutexLocker lock(&m_lock);
        m_lines.append(std::move(line));
    }
    QStringList lines() const
    {
        const QMutexLocker lock(&m_lock);
        return m_lines;
    }
    void clear()
    {
        const QMutexLocker lock(&m_lock);
        m_lines.clear();
    }
    void print() const
    {
        const QMutexLocker lock(&m_lock);
        std::fprintf(stderr, "---- program log ----\n");
        for (const QString& line : m_lines)
            std::fprintf(stderr, "%s\n", qPrintable(line));
        std::fprintf(stderr, "---- end of program log ----\n");
    }

private:
    mutable QMutex m_lock;
    QStringList m_lines;
};
