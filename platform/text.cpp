#include "platform/text.h"

#include "platform/wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>
#include <QStringEncoder>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>

namespace platform {

ConversionError::ConversionError(const QString& message)
    : std::runtime_error(message.toStdString()) {}

FileError::FileError(const QString& message) : std::runtime_error(message.toStdString()) {}

QString charsFromTo(const QString& s, int a, int b)
{
    const int first = std::max(a, 1);
    const int last = std::min<qsizetype>(b, s.size());
    if (last < first)
        return {};
    return s.mid(first - 1, last - first + 1);
}

QString firstChars(const QString& s, int n)
{
    return n <= 0 ? QString() : s.left(n);
}

QString lastChars(const QString& s, int n)
{
    return n <= 0 ? QString() : s.right(n);
}

bool tryDecimal(const QString& text, double* value)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (ok && std::isfinite(v)) {
        if (value)
            *value = v;
        return true;
    }
    return false;
}

bool isDecimal(const QString& text)
{
    return tryDecimal(text, nullptr);
}

double decimalValue(const QString& text)
{
    double v = 0;
    if (!tryDecimal(text, &v))
        throw ConversionError(QStringLiteral("'%1' is not a valid number.").arg(text));
    return v;
}

bool tryInteger(const QString& text, int* value)
{
    // Most numbers read are a few plain digits (a container, a package, a count), read here for
    // every piece; anything else is left to the C locale.
    const QStringView t = QStringView(text).trimmed();
    const qsizetype sign = !t.isEmpty() && t.front() == u'-' ? 1 : 0;
    if (t.size() > sign && t.size() - sign <= 9) {
        int v = 0;
        bool digits = true;
        for (qsizetype i = sign; i < t.size() && digits; ++i) {
            const char16_t u = t[i].unicode();
            digits = u >= u'0' && u <= u'9';
            v = v * 10 + (u - u'0');
        }
        if (digits) {
            if (value)
                *value = sign ? -v : v;
            return true;
        }
    }
    bool ok = false;
    const int v = QLocale::c().toInt(text.trimmed(), &ok);
    if (ok && value)
        *value = v;
    return ok;
}

int integerValue(const QString& text)
{
    int v = 0;
    if (!tryInteger(text, &v))
        throw ConversionError(QStringLiteral("'%1' is not a valid whole number.").arg(text));
    return v;
}

QString decimalText(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

QString messageNumber(double value)
{
    return QLocale::c().toString(value, 'g', 15);
}

long long roundHalfEven(double value)
{
    return static_cast<long long>(std::nearbyint(value)); // default FE_TONEAREST: halves to even
}

long long roundUp(double value)
{
    return static_cast<long long>(std::trunc(value + 0.9999));
}

namespace {
// Windows-1252 bytes 0x80 to 0x9F; 0 marks the five bytes the code page leaves undefined.
constexpr std::array<char16_t, 32> cp1252High = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039,
    0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
// Widens bytes to the same code points; true when one of them lies in 0x80 to 0x9F. Written so
// that the compiler widens many at a time.
bool widenLatin1(char16_t* __restrict to, const unsigned char* __restrict from, qsizetype n)
{
    unsigned high = 0;
    for (qsizetype i = 0; i < n; ++i) {
        to[i] = from[i];
        high |= unsigned((from[i] & 0xE0) == 0x80);
    }
    return high != 0;
}

// Narrows text to bytes at `to` (room for n) and says whether that was right: false when a
// character is one that `other` picks out, `to` then holding bytes the caller writes over. One pass
// with no early way out, which the compiler takes many characters at a time.
template <class Other>
bool narrowUnless(char* __restrict to, const char16_t* __restrict from, qsizetype n, Other other)
{
    unsigned found = 0;
    for (qsizetype i = 0; i < n; ++i) {
        found |= unsigned(other(unsigned(from[i])));
        to[i] = char(from[i]);
    }
    return found == 0;
}

// ASCII and Latin-1 above 0x9F stand for themselves in the code page.
bool notLatin1(unsigned u)
{
    // Masks and equality rather than ranges: the compiler tests them on many characters at a time.
    return bool(unsigned((u & 0xFF00u) != 0) | unsigned((u & 0xFFE0u) == 0x80u));
}

bool notAscii(unsigned u)
{
    return u > 0x7F;
}
} // namespace

QString fromWindows1252(const QByteArray& bytes)
{
    return fromWindows1252(QByteArrayView(bytes));
}

QString fromWindows1252(QByteArrayView bytes)
{
    // Most bytes stand for the same code point (Latin-1); only 0x80 to 0x9F need the table, and
    // label and list files run to millions of bytes.
    const qsizetype n = bytes.size();
    const auto* from = reinterpret_cast<const unsigned char*>(bytes.data());
    QString out(n, Qt::Uninitialized);
    char16_t* to = reinterpret_cast<char16_t*>(out.data());
    if (widenLatin1(to, from, n)) {
        for (qsizetype i = 0; i < n; ++i) {
            if ((from[i] & 0xE0) == 0x80) {
                const char16_t u = cp1252High[from[i] - 0x80];
                to[i] = u ? u : char16_t(from[i]); // undefined bytes pass through as C1 controls
            }
        }
    }
    return out;
}

QByteArray toWindows1252(const QString& text)
{
    QByteArray out;
    appendWindows1252(out, text);
    return out;
}

void appendWindows1252(QByteArray& out, QStringView text)
{
    const qsizetype start = out.size();
    out.resize(start + text.size());
    writeWindows1252(out.data() + start, text);
}

void writeWindows1252(char* to, QStringView text)
{
    const qsizetype n = text.size();
    const char16_t* from = text.utf16();
    // Text of ASCII and Latin-1 letters, as good as every line, is narrowed at once; anything else
    // character by character.
    if (narrowUnless(to, from, n, notLatin1))
        return;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = from[i];
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            to[i] = char(u);
            continue;
        }
        // The five bytes the code page leaves undefined were read as the C1 controls of the same
        // number; they go back as those bytes, so that rewriting a list changes none of its own.
        if (u >= 0x80 && u <= 0x9F && cp1252High[u - 0x80] == 0) {
            to[i] = char(u);
            continue;
        }
        char mapped = '?';
        for (int k = 0; k < 32; ++k) {
            if (cp1252High[k] == u && u != 0) {
                mapped = char(0x80 + k);
                break;
            }
        }
        to[i] = mapped;
    }
}

void appendUtf8(QByteArray& out, QStringView text)
{
    // Plain ASCII, which most list lines are, is copied byte by byte.
    const qsizetype start = out.size();
    out.resize(start + text.size());
    if (narrowUnless(out.data() + start, text.utf16(), text.size(), notAscii))
        return;
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    out.resize(start + encoder.requiredSpace(text.size()));
    const char* end = encoder.appendToBuffer(out.data() + start, text);
    out.resize(end - out.constData());
}

QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'\n' || c == u'\r') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QStringList splitLines(QByteArrayView bytes, QString (*decode)(QByteArrayView))
{
    QStringList lines;
    // About one line in forty bytes, so that the list seldom grows while it is filled.
    lines.reserve(bytes.size() / 40 + 1);
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    const char* data = bytes.data();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = data[i];
        if (c == '\n' || c == '\r') {
            lines.append(decode(bytes.sliced(start, i - start)));
            if (c == '\r' && i + 1 < n && data[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(decode(bytes.sliced(start)));
    return lines;
}

QString fromUtf8(QByteArrayView bytes)
{
    return QString::fromUtf8(bytes);
}

QStringList readTextLines(const QString& path)
{
    return readTextLines(path, -1);
}

QStringList readTextLines(const QString& path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    QByteArray bytes;
    if (maxBytes < 0) {
        bytes = file.readAll();
    } else {
        // One byte more than allowed tells whether the file goes on; the line it is cut in is
        // left out, unless it is the only one.
        bytes = file.read(maxBytes + 1);
        if (bytes.size() > maxBytes) {
            bytes.truncate(maxBytes);
            const qsizetype lastBreak = std::max(bytes.lastIndexOf('\n'), bytes.lastIndexOf('\r'));
            if (lastBreak >= 0)
                bytes.truncate(lastBreak + 1);
        }
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // A file saved by another editor in the single-byte code page (an accented name typed into a
    // settings file) is not UTF-8: read as UTF-8 its letters would become replacement characters
    // and be lost at the next save.
    if (!QByteArrayView(bytes).isValidUtf8())
        return splitLines(bytes, &fromWindows1252);
    // Each line decoded on its own: the reference tables read at every start are megabytes, and
    // the whole text decoded first would be made only to be copied into its lines.
    return splitLines(bytes, &fromUtf8);
}

namespace {

// True when the system's error code, or the error text the device keeps of it, says that the disk
// (or the user's share of it) has no room left.
bool noRoomLeft(const QFileDevice& file, int errorCode)
{
    for (const int full : {ENOSPC, EDQUOT}) {
        if (errorCode == full || (file.error() != QFileDevice::NoError && file.errorString() == qt_error_string(full)))
            return true;
    }
    return false;
}

// True when the disk that holds path has no room left for the rest of a file a write was cut
// short of (such a write sets no error of its own).
bool diskOfPathFull(const QString& path)
{
    constexpr qint64 fullDiskBytes = 1024 * 1024;
    const QStorageInfo storage(QFileInfo(path).absolutePath());
    return storage.isValid() && storage.isReady() && storage.bytesAvailable() < fullDiskBytes;
}

} // namespace

QString writeFailureReason(const QFileDevice& file, const QString& path)
{
    // First, before anything here makes a call of its own: the error of the write that failed.
    const int errorCode = errno;
    if (noRoomLeft(file, errorCode) || diskOfPathFull(path))
        return diskFullReason();
    if (file.error() == QFileDevice::NoError)
        return QStringLiteral("Only part of it could be written.");
    return file.errorString();
}

QString writeFailureReason(const std::error_code& error, const QString& path)
{
    const bool noSpace = error == std::errc::no_space_on_device || error.value() == EDQUOT;
    if (noSpace || (error == std::errc::io_error && diskOfPathFull(path)))
        return diskFullReason();
    return QString::fromStdString(error.message());
}

QString diskFullReason()
{
    return QStringLiteral("The disk is full. Please make room on it and try again.");
}

QString cannotWriteMessage(const QString& path, const QString& reason)
{
    return QStringLiteral("Cannot write file \"%1\". %2").arg(path, reason);
}

void writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    writeWholeFile(path, bytes, AtLink::follow);
}

static QByteArray textLinesBytes(const QStringList& lines)
{
    qsizetype size = 0;
    for (const QString& line : lines)
        size += line.size() + 1;
    QByteArray bytes;
    bytes.reserve(size + size / 8);   // room for a few characters of more than one byte
    for (const QString& line : lines) {
        appendUtf8(bytes, line);
        bytes.append('\n');
    }
    return bytes;
}

void writeTextLines(const QString& path, const QStringList& lines)
{
    writeWholeFile(path, textLinesBytes(lines), AtLink::replace);
}

void writePrivateTextLines(const QString& path, const QStringList& lines)
{
    writeWholeFile(path, textLinesBytes(lines), AtLink::replace, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void writeChangedTextLines(const QString& path, const QStringList& lines, QFileDevice::Permissions permissions)
{
    const QByteArray bytes = textLinesBytes(lines);
    QFile file(path);
    // Only a file of the same size is read to compare; a link is replaced whatever it leads to, and
    // a file others may read that should be private is written again, private.
    const QFileInfo info(path);
    // The bits of the file's owner, group and others (the "user" bits say what this program may do).
    const auto mode = [](QFileDevice::Permissions p) {
        return p & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    };
    if (!info.isSymLink() && (permissions == QFileDevice::Permissions() || mode(info.permissions()) == mode(permissions))
        && file.open(QIODevice::ReadOnly) && file.size() == bytes.size() && file.readAll() == bytes)
        return;
    file.close();
    writeWholeFile(path, bytes, AtLink::replace, permissions);
}

} // namespace platform
