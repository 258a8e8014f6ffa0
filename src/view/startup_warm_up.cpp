#include "view/startup_warm_up.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImageReader>
#include <pthread.h>

#include "view/item_painter.h"

namespace {
StartupWarmUp* g_instance = nullptr;

// Named, so that a profiler or top -H tells them apart from the main thread.
void nameThisThread(const char* name) { pthread_setname_np(pthread_self(), name); }
} // namespace

StartupWarmUp::StartupWarmUp(const QFont& applicationFont)
    : m_names(item_painter::firstFrameImageNames()), m_decoded(m_names.size())
{
    QGuiApplication::setFont(applicationFont);
    // Qt's table of substitutes is not guarded: filled here, before any other thread reads it.
    item_painter::installFontFallbacks();
    // The font database is shared by all threads; with it read, the main thread
    // only opens the files of the fonts it names.
    m_fonts = std::thread([] {
        nameThisThread("fontWarmUp");
        QFontDatabase::families();
        item_painter::numberFont();
    });
    m_images = std::thread([this] {
        nameThisThread("imageWarmUp");
        for (qsizetype i = 0; i < m_names.size(); ++i)
            m_decoded[i] = QImageReader(QStringLiteral(":/") + m_names[i]).read();
    });
    g_instance = this;
}

StartupWarmUp::~StartupWarmUp()
{
    g_instance = nullptr;
    m_fonts.join();
    if (m_images.joinable())
        m_images.join();
}

StartupWarmUp* StartupWarmUp::instance() { return g_instance; }

QImage StartupWarmUp::takeImage(const QString& resourceName)
{
    const qsizetype index = m_names.indexOf(resourceName);
    if (index < 0)
        return {};
    if (m_images.joinable())
        m_images.join();
    m_names[index].clear();
    return std::exchange(m_decoded[index], QImage());
}
