#include "pm/gbk.h"

#include <iconv.h>

#include <cerrno>

namespace pm {
namespace {

// An iconv descriptor for one direction, opened once per thread: opening
// one costs more than converting a short text, and scripts and lyric files
// convert many.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// Runs iconv over the whole input. Invalid or unconvertible input is replaced
// by `replacement` (already in the target encoding) and skipped by one byte of
// input (from GBK) or one UTF-8 character (to GBK).
QByteArray convert(const Converter& converter, const QByteArray& input, const QByteArray& replacement,
                   bool fromIsUtf8) {
    if (!converter.ok()) return {};
    iconv_t cd = converter.get();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state
    QByteArray out;
    out.reserve(input.size() * 2 + 16);
    char buffer[4096];
    char* in = const_cast<char*>(input.constData());
    size_t inLeft = static_cast<size_t>(input.size());
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - outLeft));
        if (rc != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL: replace one input character and go on.
        out.append(replacement);
        size_t skip = 1;
        if (fromIsUtf8) {
            unsigned char c = static_cast<unsigned char>(*in);
            skip = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            if (skip > inLeft) skip = inLeft;
        }
        in += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

// Plain ASCII reads the same in GBK as in Latin-1 and UTF-8; most texts are
// that, and they skip the converter.
bool isAscii(const char* data, qsizetype size) {
    for (qsizetype i = 0; i < size; ++i)
        if (static_cast<unsigned char>(data[i]) >= 0x80) return false;
    return true;
}

}  // namespace

QString fromGbk(const QByteArray& bytes) {
    if (isAscii(bytes.constData(), bytes.size())) return QString::fromLatin1(bytes);
    // GB18030 is a superset of GBK and decodes every GBK file the same way.
    thread_local const Converter fromGb18030("UTF-8", "GB18030");
    return QString::fromUtf8(convert(fromGb18030, bytes, "\xEF\xBF\xBD", false));
}

QByteArray toGbk(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    if (isAscii(utf8.constData(), utf8.size())) return utf8;
    thread_local const Converter toGbkConverter("GBK", "UTF-8");
    return convert(toGbkConverter, utf8, "?", true);
}

bool isValidUtf8(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        unsigned char c = p[i];
        int extra;
        if (c < 0x80) extra = 0;
        else if ((c & 0xE0) == 0xC0 && c >= 0xC2) extra = 1;
        else if ((c & 0xF0) == 0xE0) extra = 2;
        else if ((c & 0xF8) == 0xF0 && c <= 0xF4) extra = 3;
        else return false;
        if (i + extra >= n && extra > 0) return false;
        for (int k = 1; k <= extra; ++k)
            if ((p[i + k] & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

QString decodeUtf8OrGbk(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
    if (isValidUtf8(bytes)) return QString::fromUtf8(bytes);
    return fromGbk(bytes);
}

}  // namespace pm
