// Renders one SVG source to the image the program loads: a PNG, or for a
// .bmp name a 32-bit BMP that keeps the alpha channel (Qt's own BMP writer
// drops it). Usage: render_artwork SOURCE.svg OUTPUT SCALE
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>
#include <cstdio>

namespace {

void put16(QByteArray& out, quint16 v)
{
    v = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&v), 2);
}
void put32(QByteArray& out, quint32 v)
{
    v = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&v), 4);
}

// BITMAPV5HEADER, BI_BITFIELDS, bottom-up rows of BGRA (not premultiplied).
QByteArray bmpWithAlpha(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const quint32 headerSize = 124;
    const quint32 pixelBytes = quint32(image.width() * image.height() * 4);
    const quint32 offset = 14 + headerSize;
    QByteArray out;
    out.append("BM");
    put32(out, offset + pixelBytes);
    put32(out, 0);
    put32(out, offset);
    put32(out, headerSize);
    put32(out, quint32(image.width()));
    put32(out, quint32(image.height()));
    put16(out, 1);
    put16(out, 32);
    put32(out, 3); // BI_BITFIELDS
    put32(out, pixelBytes);
    put32(out, 2835);
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0x00ff0000u); // red
    put32(out, 0x0000ff00u); // green
    put32(out, 0x000000ffu); // blue
    put32(out, 0xff000000u); // alpha
    put32(out, 0x73524742u); // 'sRGB'
    out.append(QByteArray(36 + 12, '\0')); // endpoints, gamma
    put32(out, 4); // intent: LCS_GM_IMAGES
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    for (int y = image.height() - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            put32(out, row[x]);
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: render_artwork SOURCE.svg OUTPUT SCALE\n");
        return 2;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "render_artwork: %s is no valid SVG\n", argv[1]);
        return 1;
    }
    const double scale = QByteArray(argv[3]).toDouble();
    const QSize size = (QSizeF(svg.defaultSize()) * scale).toSize();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter);
    }
    const QString output = QString::fromLocal8Bit(argv[2]);
    if (output.endsWith(QLatin1String(".bmp"))) {
        QFile file(output);
        if (!file.open(QIODevice::WriteOnly) || file.write(bmpWithAlpha(image)) < 0) {
            std::fprintf(stderr, "render_artwork: cannot write %s\n", argv[2]);
            return 1;
        }
        file.close();
        // The program must read the alpha back.
        const QImage back(output);
        if (back.isNull() || !back.hasAlphaChannel() ||
            qAlpha(back.pixel(0, 0)) != qAlpha(image.pixel(0, 0))) {
            std::fprintf(stderr, "render_artwork: %s does not read back with its alpha\n", argv[2]);
            return 1;
        }
    } else if (!image.save(output)) {
        std::fprintf(stderr, "render_artwork: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
