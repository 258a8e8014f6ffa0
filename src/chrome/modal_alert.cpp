#include "chrome/modal_alert.h"

#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcChrome)

namespace {
bool answerAtOnce = false;
QList<ModalAlert::Shown> answered;
} // namespace

void ModalAlert::warning(QWidget* parent, const QString& text, const QString& informativeText,
                         const QString& button)
{
    qCInfo(lcChrome, "Alert: %s %s", qPrintable(text), qPrintable(informativeText));
    if (answerAtOnce) {
        answered.append({text, informativeText, button});
        return;
    }
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(text);
    box.setText(text);
    box.setInformativeText(informativeText);
    box.addButton(button, QMessageBox::AcceptRole);
    box.exec();
}

void ModalAlert::setAnswerAtOnce(bool on)
{
    answerAtOnce = on;
    answered.clear();
}

QList<ModalAlert::Shown> ModalAlert::takeAnswered() { return std::exchange(answered, {}); }
