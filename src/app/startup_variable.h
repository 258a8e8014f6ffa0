#pragma once

#include <QByteArray>

// An environment variable set just while QApplication connects to the display,
// for a choice Qt or a library reads only then; the programs Orvane starts later
// (the browser for the help pages) keep their own default. A value the user set
// in the environment is kept.
class StartupVariable {
public:
    StartupVariable(const char* name, QByteArray value) : m_name(name), m_value(std::move(value)) {}

    // Before QApplication.
    void set();
    // After QApplication: takes back what set() set.
    void takeBack();

private:
    const char* m_name;
    QByteArray m_value;
    bool m_setByUs = false;
};
