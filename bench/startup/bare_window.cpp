// The floor for Orvane's start-up: a bare Qt window of the given size that
// prints the moment its first frame is handed to the display server, as Orvane
// does with QT_LOGGING_RULES="orvane.startup=true". With --label it also shows
// one line of text, which costs what any window with text pays first: the font
// database.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPaintEvent>
#include <QWidget>
#include <cstdio>
#include <ctime>

namespace {
long long monotonicMicroseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

class BareWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_painted)
            return;
        m_painted = true;
        // Timed once the frame has been handed to the display server, as Orvane does.
        QMetaObject::invokeMethod(
            this,
            [] {
                std::printf("first frame at %lld us\n", monotonicMicroseconds());
                std::fflush(stdout);
            },
            Qt::QueuedConnection);
    }

private:
    bool m_painted = false;
};
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    QSize size(600, 400);
    bool withLabel = false;
    for (const QString& arg : args.mid(1)) {
        const QStringList wh = arg.split(QLatin1Char('x'));
        if (arg == QLatin1String("--label"))
            withLabel = true;
        else if (wh.size() == 2)
            size = QSize(wh[0].toInt(), wh[1].toInt());
    }
    BareWindow window;
    window.setFixedSize(size);
    if (withLabel) {
        auto* label = new QLabel(QStringLiteral("No Zenta found yet"), &window);
        label->setGeometry(20, size.height() - 100, size.width() - 40, 60);
        // Laid out before the window shows, as any window does with its texts.
        label->resize(label->sizeHint().expandedTo(label->size()));
    }
    window.show();
    return QApplication::exec();
}
