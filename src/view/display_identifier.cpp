#include "view/display_identifier.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "chrome/top_level_frame.h"
#include "core/controller/view_controller.h"
#include "platform/display_backend.h"
#include "platform/log_safe.h"

Q_LOGGING_CATEGORY(lcIdentify, "orvane.identify")

namespace {

// The number in the middle of its monitor, on a dark rounded plate.
class IdentifyWindow : public QWidget {
public:
    explicit IdentifyWindow(int shownNumber)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput),
          m_text(QString::number(shownNumber))
    {
        setObjectName(QStringLiteral("IdentifyWindow"));
        setWindowTitle(QStringLiteral("Orvane: display %1").arg(shownNumber));
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_DeleteOnClose);
        exposeAsFrame(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_painted) {
            // The size the display server gave the window tells which monitor it is on.
            m_painted = true;
            const QScreen* on = windowHandle() ? windowHandle()->screen() : nullptr;
            qCInfo(lcIdentify, "Number %s shown on monitor %s in a %dx%d window", qPrintable(m_text),
                   on ? qPrintable(logSafe(on->name())) : "?", width(), height());
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const int side = std::min(width(), height()) / 3;
        const QRect plate(width() / 2 - side / 2, height() / 2 - side / 2, side, side);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(20, 24, 30, 220));
        painter.drawRoundedRect(plate, side / 8.0, side / 8.0);
        QFont font = painter.font();
        font.setPixelSize(side * 2 / 3);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(plate, Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
    bool m_painted = false;
};

} // namespace

DisplayIdentifier::DisplayIdentifier(ViewController* controller, QObject* parent)
    : QObject(parent), m_controller(controller)
{}

DisplayIdentifier::~DisplayIdentifier()
{
    for (auto& [number, window] : m_shown)
        delete window.data();
}

QScreen* DisplayIdentifier::screenOf(std::uint32_t displayNumber) const
{
    DisplayBackend* backend = m_controller->platform().display;
    if (backend == nullptr)
        return nullptr;
    for (const DisplayInfo& info : backend->screens()) {
        if (info.number != displayNumber)
            continue;
        const QList<QScreen*> screens = QGuiApplication::screens();
        // Qt names its screens after the outputs' connectors; where it does not, the place tells.
        for (QScreen* screen : screens)
            if (!info.connector.isEmpty() && screen->name() == info.connector)
                return screen;
        for (QScreen* screen : screens)
            if (screen->geometry() == info.geometry)
                return screen;
        return nullptr;
    }
    return nullptr;
}

// Said when a compositor focuses the number window all the same: mutter focuses
// every new toplevel of a Wayland client, whatever the window asks for.
void DisplayIdentifier::reportFocusTaken(QWidget* numberWindow)
{
    QPointer<QWidget> shown(numberWindow);
    auto* watch = new QObject(numberWindow);
    connect(qApp, &QGuiApplication::focusWindowChanged, watch, [shown, watch](QWindow* now) {
        if (!shown || now == nullptr || now != shown->windowHandle())
            return;
        qCInfo(lcIdentify, "The desktop gave the keyboard focus to the number window \"%s\" all the same",
               qPrintable(now->title()));
        watch->deleteLater();
    });
}

bool DisplayIdentifier::identify(std::uint32_t displayNumber)
{
    int shownNumber = 0;
    const ItemSnapshot items = m_controller->itemSnapshot();
    if (const DisplayItemState* display = items.display(displayNumber))
        shownNumber = display->showIndex + 1;
    if (shownNumber == 0) {
        qCInfo(lcIdentify, "Display %u is not attached; nothing to identify", displayNumber);
        return false;
    }
    QScreen* screen = screenOf(displayNumber);
    if (screen == nullptr) {
        qCInfo(lcIdentify, "Display %d (ID %u) has no screen this session shows windows on", shownNumber,
               displayNumber);
        return false;
    }
    if (QWidget* showing = m_shown[displayNumber])
        showing->close();
    auto* window = new IdentifyWindow(shownNumber);
    m_shown[displayNumber] = window;
    window->setScreen(screen);
    window->setGeometry(screen->geometry());
    // Full screen is how a Wayland client asks for one output; X11 takes the geometry too.
    // Not showFullScreen(): that also asks for the keyboard focus.
    window->setWindowState(Qt::WindowFullScreen);
    window->show();
    const QRect at = screen->geometry();
    qCInfo(lcIdentify, "Display %d (ID %u) identified on monitor %s at %d,%d %dx%d", shownNumber,
           displayNumber, qPrintable(logSafe(screen->name())), at.x(), at.y(), at.width(), at.height());
    QTimer::singleShot(shownMs, window, &QWidget::close);
    reportFocusTaken(window);
    return true;
}
