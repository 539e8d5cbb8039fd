#pragma once
// Small text and number helpers that every subsystem relies on.
#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <system_error>


namespace platform {

// A value that should be a number and is not. It ends the running command with its message.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const QString& message);
};

// A file that cannot be read or written. It ends the running command with its message.
class FileError : public std::runtime_error {
public:
    explicit FileError(const QString& message);
};

// Characters a to b of s, counting from 1, both ends included. Out-of-range ends are clamped,
// so the result is empty rather than a crash when the text is shorter than expected.
QString charsFromTo(const QString& s, int a, int b);
// The first n characters (all of s when shorter; empty for n <= 0).
QString firstChars(const QString& s, int n);
// The last n characters (all of s when shorter; empty for n <= 0).
QString lastChars(const QString& s, int n);

// Decimal text read with the C locale ("." as the point), surrounding blanks ignored.
bool isDecimal(const QString& text);
double decimalValue(const QString& text);           // throws ConversionError
bool tryDecimal(const QString& text, double* value);
int integerValue(const QString& text);              // whole numbers only; throws ConversionError
bool tryInteger(const QString& text, int* value);
// A decimal number as C-locale text with the given number of decimals ("1.0000").
QString decimalText(double value, int decimals);
// A number as a message shows it: at most 15 significant digits, and very large or very small
// values in exponent form ("8", "0.25", "6.25e+306"), so a wild value never floods a message.
QString messageNumber(double value);

// Nearest integer with exact halves going to the even neighbour (2.5 -> 2, 3.5 -> 4).
long long roundHalfEven(double value);
// Rounding up as the mailing rules do it: add 0.9999, then drop the fraction.
long long roundUp(double value);

// The single-byte "ANSI" code page of the lists and label files (Windows-1252).
QString fromWindows1252(const QByteArray& bytes);
QString fromWindows1252(QByteArrayView bytes);
// Characters outside the code page become '?'.
QByteArray toWindows1252(const QString& text);
// The same, appended to out without a copy of its own.
void appendWindows1252(QByteArray& out, QStringView text);
// The same written at `to`, which has room for one byte a character (text.size() bytes).
void writeWindows1252(char* to, QStringView text);
// Appends text as UTF-8, as QString::toUtf8 gives it.
void appendUtf8(QByteArray& out, QStringView text);

// Splits file text into lines at CR LF, LF or CR; a final line break does not add an empty line.
QStringList splitLines(const QString& text);
// The same for text still in bytes, each line decoded on its own by `decode` (fromUtf8 or
// fromWindows1252), so that the whole text is never held decoded beside its lines. Line breaks are
// found in the bytes, which is sound for UTF-8 and single-byte code pages alike.
QStringList splitLines(QByteArrayView bytes, QString (*decode)(QByteArrayView));
// UTF-8 bytes as text, as QString::fromUtf8 gives it.
QString fromUtf8(QByteArrayView bytes);

// Reads a whole text file as UTF-8 lines, or as Windows-1252 lines when the file is not valid
// UTF-8; throws FileError when it cannot be opened.
QStringList readTextLines(const QString& path);
// The same, reading no more than maxBytes of the file: a longer file gives the lines that end
// within them (a file of one line longer than that gives that line's first maxBytes).
QStringList readTextLines(const QString& path, qint64 maxBytes);
// Writes the lines, each followed by a line feed, as UTF-8, whole and atomically (a crash never
// leaves a half-written file); throws FileError on failure.
void writeTextLines(const QString& path, const QStringList& lines);
// The same for a file only its owner may read (it can hold a password): the file is private from
// its first byte, also when it replaces one that others could read.
void writePrivateTextLines(const QString& path, const QStringList& lines);
// The same, but a file that holds these lines already is left as it is: it is neither rewritten nor
// flushed to the disk again. Throws FileError when the file must be written and cannot be.
// permissions, when given, are those the file has (a file that holds a password: its owner's
// alone); a file that holds the lines with other permissions is written again.
void writeChangedTextLines(const QString& path, const QStringList& lines,
                           QFileDevice::Permissions permissions = {});
// Why a file being written at path could not be written, called at once after the call that
// failed: diskFullReason() when the system said so (no space, or the user's disk quota used up:
// errno as the failed call left it, or the device's error) or when the disk has no room left (a
// write the disk cuts short sets no error of its own), else the device's error.
QString writeFailureReason(const QFileDevice& file, const QString& path);
// The same for a copy made through std::filesystem to path that failed with error (a copy the
// disk cut short fails as an input/output error).
QString writeFailureReason(const std::error_code& error, const QString& path);
// "The disk is full. Please make room on it and try again."
QString diskFullReason();
// "Cannot write file "<path>". <reason>": the message of a FileError for such a write.
QString cannotWriteMessage(const QString& path, const QString& reason);
// Writes bytes whole and atomically to one of the user's files (a list, an answer file beside
// it): a link at path is followed, the file it leads to replaced (see WholeFile). Throws FileError
// on failure.
void writeFileAtomically(const QString& path, const QByteArray& bytes);

// True when every byte is below 0x80: such bytes read as the same text in UTF-8, Windows-1252 and
// Latin-1. Nearly every field and most whole lists are so; the test goes eight bytes at a time and
// is inline, since it runs for every field of a job.
inline bool isAscii(QByteArrayView bytes)
{
    const char* p = bytes.data();
    qsizetype left = bytes.size();
    std::uint64_t any = 0;
    for (; left >= 8; p += 8, left -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        any |= word;
    }
    for (; left > 0; ++p, --left)
        any |= static_cast<unsigned char>(*p);
    return (any & 0x8080808080808080ULL) == 0;
}

} // namespace platform
