#include "core/state_snapshot_text.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include "core/state_snapshot_maps.h"
#include "platform/log_safe.h"

namespace {

// How many terminal columns a text takes: Chinese, Japanese and Korean
// characters and the full-width forms take two.
qsizetype terminalColumns(const QString& text)
{
    qsizetype columns = 0;
    for (const char32_t c : text.toUcs4()) {
        const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                          (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                          (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                          (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
        columns += wide ? 2 : 1;
    }
    return columns;
}

// Columns padded to their widest cell, as a terminal shows them; the last column is not padded.
QString table(const QStringList& header, const QList<QStringList>& rows)
{
    QList<qsizetype> widths;
    for (const QString& cell : header)
        widths << terminalColumns(cell);
    for (const QStringList& row : rows) {
        for (qsizetype i = 0; i < row.size() && i < widths.size(); ++i)
            widths[i] = std::max(widths[i], terminalColumns(row[i]));
    }
    QString out;
    const auto line = [&](const QStringList& cells) {
        QString text;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            text += cells[i];
            if (i + 1 < cells.size())
                text += QString(widths[i] - terminalColumns(cells[i]) + 2, QLatin1Char(' '));
        }
        out += text.trimmed() + QLatin1Char('\n');
    };
    line(header);
    for (const QStringList& row : rows)
        line(row);
    return out;
}

QString angleText(int angle) { return QString::number(angle) + QChar(0x00B0); }

QString tableText(const char* text) { return QCoreApplication::translate("StateTable", text); }

} // namespace

// Every text in the table came over the bus: each shows as one cell of one line.
QString formatStateTable(const StateSnapshot& state)
{
    QList<QStringList> displayRows;
    for (const DisplayState& d : state.displays) {
        displayRows << QStringList{
            QString::number(d.index),
            QString::number(d.number),
            d.connector.isEmpty() ? QStringLiteral("-") : replySafe(d.connector),
            d.width > 0 ? QStringLiteral("%1x%2").arg(d.width).arg(d.height) : QStringLiteral("-"),
            d.locked ? angleText(d.angle) + QLatin1Char(' ') +
                           tableText(QT_TRANSLATE_NOOP("StateTable", "(locked)"))
                     : angleText(d.angle),
            d.sensor.isEmpty() ? QStringLiteral("-") : replySafe(d.sensor),
            d.inputs.isEmpty() ? QStringLiteral("-") : replySafe(d.inputs.join(QLatin1String(", ")))};
    }
    QList<QStringList> sensorRows;
    for (const SensorState& s : state.sensors) {
        sensorRows << QStringList{replySafe(s.id), replySafe(s.connection),
                                  s.orientation < 0 ? QStringLiteral("-") : angleText(s.orientation),
                                  s.display > 0 ? QString::number(s.display) : QStringLiteral("-"),
                                  angleText(s.mounting)};
    }
    const QString none =
        QStringLiteral("  ") + tableText(QT_TRANSLATE_NOOP("StateTable", "(none)")) + QLatin1Char('\n');
    QString out;
    if (state.paused)
        out += tableText(QT_TRANSLATE_NOOP("StateTable", "Turning is paused: no display turns.")) +
               QStringLiteral("\n\n");
    out += tableText(QT_TRANSLATE_NOOP("StateTable", "Displays")) + QLatin1Char('\n');
    out += state.displays.isEmpty() ? none
                                    : table({tableText(QT_TRANSLATE_NOOP("StateTable", "Display")),
                                             tableText(QT_TRANSLATE_NOOP("StateTable", "Number")),
                                             tableText(QT_TRANSLATE_NOOP("StateTable", "Connector")),
                                             tableText(QT_TRANSLATE_NOOP("StateTable", "Size")),
                                             tableText(QT_TRANSLATE_NOOP("StateTable", "Angle")),
                                             tableText(QT_TRANSLATE_NOOP("StateTable", "Sensor")),
                                             tableText(QT_TRANSLATE_NOOP("StateTable", "Input"))},
                                            displayRows);
    out += QLatin1Char('\n') + tableText(QT_TRANSLATE_NOOP("StateTable", "Sensors")) + QLatin1Char('\n');
    out += state.sensors.isEmpty() ? none
                                   : table({tableText(QT_TRANSLATE_NOOP("StateTable", "Sensor")),
                                            tableText(QT_TRANSLATE_NOOP("StateTable", "Connection")),
                                            tableText(QT_TRANSLATE_NOOP("StateTable", "Orientation")),
                                            tableText(QT_TRANSLATE_NOOP("StateTable", "Display")),
                                            tableText(QT_TRANSLATE_NOOP("StateTable", "Mounted"))},
                                           sensorRows);
    return out;
}

QString formatStateJson(const StateSnapshot& state)
{
    QJsonArray sensors;
    for (const QVariantMap& m : toVariantMaps(state.sensors))
        sensors.append(QJsonObject::fromVariantMap(m));
    QJsonArray displays;
    for (const QVariantMap& m : toVariantMaps(state.displays))
        displays.append(QJsonObject::fromVariantMap(m));
    const QJsonObject root{{QStringLiteral("sensors"), sensors},
                           {QStringLiteral("displays"), displays},
                           {QStringLiteral("paused"), state.paused}};
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented));
}
