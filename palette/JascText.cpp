// SPDX-License-Identifier: GPL-3.0-or-later
#include "palette/JascText.h"

#include "platform/core/ReelkinError.h"

#include <charconv>
#include <cmath>

namespace gdi = platform::gdi;

namespace palettefile {

QByteArray JascText(std::span<const gdi::RGBQUAD> entries) {
    QByteArray text = "JASC\r\n0100\r\n" + QByteArray::number(qsizetype(entries.size()));
    text.reserve(text.size() + qsizetype(entries.size()) * 13);
    for (const gdi::RGBQUAD& q : entries) {
        text += "\r\n";
        text += QByteArray::number(q.rgbRed);
        text += ' ';
        text += QByteArray::number(q.rgbGreen);
        text += ' ';
        text += QByteArray::number(q.rgbBlue);
    }
    return text;
}

namespace {

// A field as a component: a decimal number (a sign, a fraction or an exponent allowed) rounded
// to the nearest integer, halves to even. 0 and the value, or the runtime's error number.
int32_t ReadComponent(QByteArrayView field, uint8_t* component) {
    double value = 0;
    const char* end = field.data() + field.size();
    const auto [stop, error] = std::from_chars(field.data(), end, value);
    if (field.isEmpty() || error != std::errc() || stop != end || !std::isfinite(value))
        return RuntimeError::TypeMismatch;
    value = std::nearbyint(value);
    if (value < 0 || value > 255) return RuntimeError::Overflow;
    *component = uint8_t(value);
    return 0;
}

// Reads one line; a line of three fields adds a colour.
int32_t ReadLine(QByteArrayView line, std::vector<gdi::RGBQUAD>& entries) {
    QByteArrayView fields[3];
    qsizetype count = 0;
    qsizetype from = 0;
    for (qsizetype at = 0; at <= line.size(); ++at) {
        if (at < line.size() && line[at] != ' ') continue;
        if (count == 3) return 0;  // a fourth field
        fields[count++] = line.sliced(from, at - from);
        from = at + 1;
    }
    if (count != 3) return 0;
    gdi::RGBQUAD& entry = entries.emplace_back(gdi::RGBQUAD{0, 0, 0, 0});
    uint8_t* const components[3] = {&entry.rgbRed, &entry.rgbGreen, &entry.rgbBlue};
    for (int i = 0; i < 3; ++i) {
        if (const int32_t error = ReadComponent(fields[i], components[i])) return error;
    }
    return 0;
}

}  // namespace

int32_t ReadJascColours(QByteArrayView text, std::vector<gdi::RGBQUAD>& entries) {
    qsizetype from = 0;
    while (from <= text.size()) {
        qsizetype end = text.indexOf('\n', from);
        const bool last = end < 0;
        if (last) end = text.size();
        qsizetype lineEnd = end;
        if (!last && lineEnd > from && text[lineEnd - 1] == '\r') --lineEnd;
        if (const int32_t error = ReadLine(text.sliced(from, lineEnd - from), entries))
            return error;
        from = end + 1;
    }
    return 0;
}

}  // namespace palettefile
