// The status line, the disable-sensor notice and the help link.
#include <QFileInfo>
#include <QLoggingCategory>
#include <QThread>
#include <QUrl>

#include "core/process_values.h"
#include "core/controller/view_controller.h"
#include "platform/queued_call.h"
#include "platform/user_guide.h"
#include "settings/global_params.h"
#include "settings/settings_store.h"
#include "status/error_msg_maner.h"
#include "core/controller/page_opener.h"
#include "status/service_links.h"
#include "status/status_text.h"

Q_LOGGING_CATEGORY(lcStatusLine, "orvane.status")

namespace {

// Registration and removal run on other threads; a short hold of the table
// lock keeps the count consistent. Callers never hold it (the refreshes run
// after registration and removal release it).
bool hasSensors(std::mutex& tableLock, const QList<std::shared_ptr<MySensorItem>>& sensors)
{
    const std::lock_guard lock(tableLock);
    return !sensors.isEmpty();
}

QMap<QString, QString> activeErrors()
{
    const ErrorMsgManer* table = process::errorMsgManer();
    return table ? table->errorMsgMapTable() : QMap<QString, QString>();
}

} // namespace

void ViewController::myRefreshErrorMsgLabel()
{
    if (QThread::currentThread() != thread()) {
        refreshErrorMsgLabel();
        return;
    }
    const bool sensors = hasSensors(pAccCriticical, pSensorArray);
    const QMap<QString, QString> errors = activeErrors();
    StatusLabels labels;
    {
        const std::lock_guard lock(m_labelsLock);
        m_labels.errorText = status_text::errorLineText(sensors, errors);
        m_labels.errorVisible = status_text::errorLineVisible(sensors, errors);
        labels = m_labels;
    }
    qCDebug(lcStatusLine, "Status line %s: \"%s\"", labels.errorVisible ? "shown" : "hidden",
            qUtf8Printable(QString(labels.errorText).replace(QStringLiteral("\r\n"), QStringLiteral(" | "))));
    emit statusLabelsChanged(labels);
}

void ViewController::refreshErrorMsgLabel()
{
    QMetaObject::invokeMethod(this, &ViewController::myRefreshErrorMsgLabel, Qt::QueuedConnection);
}

void ViewController::MyRefreshUILabels()
{
    if (QThread::currentThread() != thread()) {
        RefreshUILabels();
        return;
    }
    myRefreshErrorMsgLabel();
    const GlobalParams* params = process::globalParams();
    const bool disabled = params && params->disableSensor();
    StatusLabels labels;
    {
        const std::lock_guard lock(m_labelsLock);
        m_labels.disableSensorVisible = disabled;
        labels = m_labels;
    }
    emit statusLabelsChanged(labels);
    RefreshDeviceName();
}

void ViewController::RefreshUILabels()
{
    QMetaObject::invokeMethod(this, queued_call::ordered(this, [this] { MyRefreshUILabels(); }),
                              Qt::QueuedConnection);
}

void ViewController::howToFixButtonClick()
{
    const QMap<QString, QString> errors = activeErrors();
    if (const int code = status_text::firstUserGuideCode(errors)) {
        const QString page = statusMessagesPagePath();
        if (QFileInfo::exists(page)) {
            // At the row of the message, in the language of Orvane's texts.
            QUrl url = QUrl::fromLocalFile(page);
            url.setFragment(QStringLiteral("code-%1").arg(code));
            openPage(*this, url.toString(QUrl::FullyEncoded), "status messages");
            return;
        }
        qCWarning(lcStatusLine,
                  "The user guide's status messages (%s) are not installed; opening the maker's help page",
                  qUtf8Printable(page));
    }
    const QString query = status_text::errorCodeQuery(hasSensors(pAccCriticical, pSensorArray), errors);
    openPage(*this, service_links::helpUrl(settings::readString(settings::ServiceHost), query), "help");
}
