/*
 * Converts between QString and Windows-1250 bytes through a table of the code page's upper half.
 * table() builds that table on first use from iconv, and both directions share it. Bytes below
 * 0x80 map to themselves. DecodeLocalText drops a UTF-8 BOM, tries strict UTF-8, and decodes the
 * same bytes with FromWin1250 when that fails.
 */
#include "settings/Win1250.h"
#include <QHash>
#include <QStringDecoder>
#include <array>
#include <iconv.h>

namespace {

// Upper half of the code page, built once from the system's converter. Bytes the
// code page leaves undefined keep their own value (as Windows does).
struct Win1250Table {
    // upper[b - 0x80] is the UTF-16 unit for byte b, and reverse maps each of those units back to
    // its byte.
    std::array<char16_t, 128> upper{};
    QHash<char16_t, char> reverse;

    Win1250Table()
    {
        // When iconv cannot open this conversion, every upper byte keeps its own value; for
        // example, byte 0x8A becomes U+008A.
        iconv_t cd = iconv_open("UTF-16LE", "WINDOWS-1250");
        for (int i = 0; i < 128; ++i) {
            char in = char(0x80 + i);
            char16_t out = char16_t(0x80 + i);
            if (cd != iconv_t(-1)) {
                char buf[8];
                char *inp = &in;
                size_t inLeft = 1;
                char *outp = buf;
                size_t outLeft = sizeof buf;
                // Only a result of exactly one UTF-16LE unit (two bytes, low byte first) replaces
                // the default. A failed conversion or a surrogate pair keeps the byte's own value.
                if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != size_t(-1) && outp - buf == 2)
                    out = char16_t(uchar(buf[0]) | (uchar(buf[1]) << 8));
                // Resets the converter's state, so a failure on one byte cannot carry into the
                // next.
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
            }
            upper[i] = out;
            // QHash::insert replaces, so if two bytes ever gave the same unit, the later byte
            // would win in reverse.
            reverse.insert(out, char(0x80 + i));
        }
        if (cd != iconv_t(-1))
            iconv_close(cd);
    }
};

const Win1250Table &table()
{
    // A function-local static is built once, on the first call, and its initialisation is
    // thread-safe by the language.
    static const Win1250Table t;
    return t;
}

} // namespace

QByteArray ToWin1250(const QString &text)
{
    const Win1250Table &t = table();
    QByteArray out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80) {
            out.append(char(c));
        } else if (auto it = t.reverse.constFind(c); it != t.reverse.constEnd()) {
            out.append(it.value());
        } else {
            out.append('?');
            // A character outside the BMP comes as a surrogate pair and still yields a single '?'.
            if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                ++i;
        }
    }
    return out;
}

QString FromWin1250(const QByteArray &bytes)
{
    const Win1250Table &t = table();
    QString out;
    out.reserve(bytes.size());
    for (char b : bytes) {
        const uchar u = uchar(b);
        out.append(u < 0x80 ? QChar(u) : QChar(t.upper[u - 0x80]));
    }
    return out;
}

QString DecodeLocalText(const QByteArray &bytes, bool *wasUtf8)
{
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(data);
    // hasError is set by any invalid sequence. The whole input is then decoded again as
    // Windows-1250, so the two encodings are never mixed.
    const bool ok = !utf8.hasError();
    if (wasUtf8)
        *wasUtf8 = ok;
    return ok ? text : FromWin1250(data);
}
