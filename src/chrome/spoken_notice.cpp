#include "chrome/spoken_notice.h"

#include <QAccessibleWidget>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcChrome)

namespace {

class SpokenNoticeAccessible : public QAccessibleWidget {
public:
    explicit SpokenNoticeAccessible(SpokenNotice* notice)
        : QAccessibleWidget(notice, QAccessible::Notification)
    {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<SpokenNotice*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* spokenNoticeFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("SpokenNotice") && object && object->isWidgetType())
        return new SpokenNoticeAccessible(static_cast<SpokenNotice*>(object));
    return nullptr;
}

} // namespace

SpokenNotice::SpokenNotice(QWidget* parent) : QWidget(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(spokenNoticeFactory);
        return true;
    }();
    (void)installed;
    setObjectName(QStringLiteral("spokenNotice"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 1, 1);
    hide();
}

void SpokenNotice::say(const QString& text)
{
    if (text.isEmpty())
        return;
    qCDebug(lcChrome, "Screen reader notice: \"%s\"",
            qUtf8Printable(QString(text).replace(QLatin1Char('\n'), QStringLiteral(" | "))));
    // Hidden first, so that showing it again tells the screen reader.
    hide();
    m_text = text;
    if (!QAccessible::isActive())
        return;
    show();
}
