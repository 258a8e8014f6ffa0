// The two ID strings that key sensors and displays in the registry and in the
// stored links.
#pragma once

#include <QString>
#include <cstdint>

// The UID's eight bytes, least significant first, each as "%x" (so a zero
// byte is "0"), concatenated: 0xA01 -> "1a000000".
QString sensorIdString(std::int64_t uid);

// Whether text can be a sensor ID string: 8 to 16 hexadecimal digits (each of
// the eight bytes takes one or two), in either case.
bool isSensorIdString(const QString& text);

// A display number as "%d": numbers of 2^31 and above come out negative.
QString displayIdString(std::uint32_t number);

// The leading decimal integer of text (after white space and an optional
// sign) as a signed 32-bit value, clamped at the ends of the range; 0 when
// the text starts with no number.
std::int32_t leadingInt32(const QString& text);

// A sensor ID as a person types it (in the settings file, on the command
// line, over D-Bus): blanks around it dropped, letters in lower case, as
// sensorIdString writes them.
QString sensorIdFromTyped(const QString& typed);

// Whether text can be a sensor ID string at all: 1 to 16 lower-case
// hexadecimal digits.
bool isSensorIdText(const QString& text);
