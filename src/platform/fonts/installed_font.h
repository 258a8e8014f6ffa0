// Fonts named by the installed family fontconfig picks for them. Given a family
// it does not have, or a text its font lacks glyphs for, Qt searches every
// installed font for a fallback: with the thousands of fonts a desktop installs,
// tens of milliseconds at the first text of each font. A family that is
// installed and covers the text needs no search.
#pragma once

#include <QFont>
#include <QString>
#include <thread>

namespace installed_font {

// Reads fontconfig's configuration and font caches on a thread of its own, so
// that whoever needs fonts first finds them read. Waits for it at the end.
class Preparation {
public:
    Preparation();
    ~Preparation();
    // Waits for the thread now, for a caller about to change the environment it reads.
    void finish();
    Preparation(const Preparation&) = delete;
    Preparation& operator=(const Preparation&) = delete;

private:
    std::thread m_thread;
};

// The installed family fontconfig picks for family and text in language (a tag
// such as "en" or "zh-cn"), if that family covers the language; empty if not,
// or if fontconfig cannot answer.
QString familyFor(const QString& family, const QString& language);

// font, its family replaced by the installed one that shows text in language:
// the one picked for its own family, else the one picked for sans-serif text
// in that language. Unchanged if fontconfig finds neither.
QFont forLanguage(QFont font, const QString& language);

} // namespace installed_font
