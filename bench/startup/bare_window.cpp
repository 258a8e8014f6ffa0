// The floor for Orvane's start-up: a bare Qt window of the given size that
// prints the moment of its first painted frame, as Orvane does with
// QT_LOGGING_RULES="orvane.startup=true".
#include <QApplication>
#include <QElapsedTimer>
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
        std::printf("first frame at %lld us\n", monotonicMicroseconds());
        std::fflush(stdout);
    }

private:
    bool m_painted = false;
};
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    QSize size(600, 477);
    if (args.size() > 1) {
        const QStringList wh = args.at(1).split(QLatin1Char('x'));
        if (wh.size() == 2)
            size = QSize(wh[0].toInt(), wh[1].toInt());
    }
    BareWindow window;
    window.setFixedSize(size);
    window.show();
    return QApplication::exec();
}
