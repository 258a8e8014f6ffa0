// Says a sentence through the screen reader without moving the keyboard focus.
//
// Orca speaks an object with the notification role when it shows; a name change
// of anything but the focused object it passes over. So the notice is a small
// widget with that role that shows again, named by the sentence, for each one.
// It paints nothing and takes neither focus nor pointer.
#pragma once

#include <QWidget>

class SpokenNotice : public QWidget {
    Q_OBJECT
public:
    explicit SpokenNotice(QWidget* parent);

    // Speaks text now, even if it is the same as the last one.
    void say(const QString& text);
    QString text() const { return m_text; }

private:
    QString m_text;
};
