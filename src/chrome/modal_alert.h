// A modal alert with one button, and the seam through which tests answer it:
// with answering on, an alert is recorded and returns at once instead of
// waiting for a click that no test gives.
#pragma once

#include <QList>
#include <QString>

class QWidget;

class ModalAlert {
public:
    struct Shown {
        QString text;
        QString informativeText;
        QString button;
    };

    // A warning with a message, an explanation and one button; returns when
    // the user has closed it.
    static void warning(QWidget* parent, const QString& text, const QString& informativeText,
                        const QString& button);

    // Tests: answer every alert at once and record it (main thread only).
    static void setAnswerAtOnce(bool on);
    static QList<Shown> takeAnswered();
};
