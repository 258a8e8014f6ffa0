// What the first frame needs that other threads can make while the main thread
// sets the window up: the font database read and the first frame's pictures
// decoded. With the thousands of fonts a desktop installs, reading the font
// database alone takes longer than setting the window up.
#pragma once

#include <QFont>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <thread>

class StartupWarmUp {
public:
    // Sets the application's font, then starts both threads; needs the
    // application object, whose platform integration holds the fonts. The font
    // is chosen before the threads start (fontconfig's answers, see
    // installed_font): Qt orders its own questions to fontconfig by a lock
    // that Orvane's never take.
    explicit StartupWarmUp(const QFont& applicationFont);
    // Waits for both threads: nothing of theirs outlives the application.
    ~StartupWarmUp();
    StartupWarmUp(const StartupWarmUp&) = delete;
    StartupWarmUp& operator=(const StartupWarmUp&) = delete;

    // The warm-up under way, if any (main thread only).
    static StartupWarmUp* instance();
    // A decoded picture, waiting for the decoder if need be; a null image for a
    // name that is not among the warm-up's. Each picture is handed out once.
    QImage takeImage(const QString& resourceName);

private:
    QStringList m_names;
    QList<QImage> m_decoded;
    std::thread m_fonts;
    std::thread m_images;
};
