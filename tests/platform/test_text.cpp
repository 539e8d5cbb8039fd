#include "platform/filestream.h"
#include "platform/text.h"
#include "testsupport.h"

#include <QDir>
#include <QLocale>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

using namespace platform;

TEST(Text, CharsFromToCountsFromOneAndClamps)
{
    struct Case { const char* s; int a; int b; const char* expected; };
    const Case cases[] = {
        {"77001-1234", 1, 5, "77001"},
        {"77001-1234", 7, 10, "1234"},
        {"77001", 4, 9, "01"},       // past the end: clamped
        {"77001", 0, 2, "77"},       // before the start: clamped
        {"77001", 6, 9, ""},         // wholly past the end
        {"77001", 3, 2, ""},         // b before a
        {"", 1, 5, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(charsFromTo(QString::fromUtf8(c.s), c.a, c.b), QString::fromUtf8(c.expected))
            << c.s << " " << c.a << ".." << c.b;
    EXPECT_EQ(firstChars(QStringLiteral("abc"), 5), QStringLiteral("abc"));
    EXPECT_EQ(lastChars(QStringLiteral("abcdef"), 3), QStringLiteral("def"));
    EXPECT_EQ(lastChars(QStringLiteral("abc"), -1), QString());
}

TEST(Text, DecimalsUseTheCLocaleWhateverTheSystemLocale)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_DOUBLE_EQ(decimalValue(QStringLiteral("1.0000")), 1.0);
    EXPECT_DOUBLE_EQ(decimalValue(QStringLiteral(" .300 ")), 0.3);
    EXPECT_DOUBLE_EQ(decimalValue(QStringLiteral("-2.5")), -2.5);
    EXPECT_FALSE(isDecimal(QStringLiteral("1,5")));
    EXPECT_FALSE(isDecimal(QString()));
    EXPECT_FALSE(isDecimal(QStringLiteral("abc")));
    EXPECT_FALSE(isDecimal(QStringLiteral("inf")));
    EXPECT_EQ(decimalText(1.0, 4), QStringLiteral("1.0000"));
    QLocale::setDefault(QLocale::c());

    try {
        decimalValue(QStringLiteral("12 oz"));
        FAIL() << "no conversion error";
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "'12 oz' is not a valid number.");
    }
    EXPECT_EQ(integerValue(QStringLiteral("42")), 42);
    EXPECT_THROW(integerValue(QStringLiteral("4.2")), ConversionError);
    EXPECT_THROW(integerValue(QString()), ConversionError);
}

// Whole numbers read the way the C locale reads them, the everyday plain digits included.
TEST(Text, WholeNumbersAreReadAsTheCLocaleReadsThem)
{
    const char* const texts[] = {"42", " 7 ", "007", "-12", "-0", "+5", "", " ", "-", "4.2", "1e3", "12a",
                                 "999999999", "1000000000", "2147483647", "2147483648", "-2147483648",
                                 "1,000", "\u0661\u0662", "\t9\n"};
    for (const char* text : texts) {
        const QString t = QString::fromUtf8(text);
        bool expectedOk = false;
        const int expected = QLocale::c().toInt(t.trimmed(), &expectedOk);
        int v = -99;
        EXPECT_EQ(tryInteger(t, &v), expectedOk) << text;
        if (expectedOk)
            EXPECT_EQ(v, expected) << text;
        else
            EXPECT_EQ(v, -99) << text;
    }
}

TEST(Text, RoundingHalvesToEvenAndRoundingUp)
{
    struct Case { double v; long long even; long long up; };
    const Case cases[] = {
        {2.5, 2, 3}, {3.5, 4, 4}, {-2.5, -2, -1}, {2.4, 2, 3}, {2.6, 3, 3},
        {3.0, 3, 3}, {3.00005, 3, 3}, {3.0002, 3, 4}, {0.0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(roundHalfEven(c.v), c.even) << c.v;
        EXPECT_EQ(roundUp(c.v), c.up) << c.v;
    }
}

TEST(Text, Windows1252BothWays)
{
    const QByteArray bytes("JOS\xC9 \x93quoted\x94 \x80 \x99", 17);
    const QString text = fromWindows1252(bytes);
    EXPECT_EQ(text, QString::fromUtf8("JOSÉ “quoted” € ™"));
    EXPECT_EQ(toWindows1252(text), bytes);
    // Characters the code page lacks become '?'.
    EXPECT_EQ(toWindows1252(QString::fromUtf8("a\u4e2db")), QByteArray("a?b"));
}

TEST(Text, Windows1252LongLinesKeepEveryCharacterInPlace)
{
    // A label line of plain text with the one special character far along it, and the five bytes
    // the code page leaves undefined (read as C1 controls, written back as the bytes they were).
    const QByteArray plain = QByteArray("DUPONT\tRENEE\t12 RUE DE L\xC9GLISE\t").repeated(6);
    struct Case {
        QByteArray bytes;
        QString text;
        QByteArray back;
    };
    const Case cases[] = {
        {plain, QString::fromLatin1(plain), plain},
        {plain + "\x93" + plain, QString::fromLatin1(plain) + QChar(0x201C) + QString::fromLatin1(plain),
         plain + "\x93" + plain},
        {plain + QByteArray("\x81\x8D\x8F\x90\x9D", 5),
         QString::fromLatin1(plain) + QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D"),
         plain + QByteArray("\x81\x8D\x8F\x90\x9D", 5)},
    };
    for (const Case& c : cases) {
        const QString text = fromWindows1252(c.bytes);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(toWindows1252(text), c.back);
    }
    QByteArray appended("head:");
    appendWindows1252(appended, QString(QString::fromLatin1(plain) + QChar(0x20AC) + QChar(0x4E2D)));
    EXPECT_EQ(appended, "head:" + plain + "\x80?");
}

// A line handed over as bytes is taken as it is, never encoded again, and keeps its place among
// the lines handed over as text, whether it comes in its turn or early, empty or not at all.
TEST(Text, OrderedLineFileTakesLinesAsTextOrAsBytesInAnyOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines.txt"));
    OrderedLineFile file(path, AtLink::replace, 7, appendWindows1252);
    file.put(0, QStringLiteral("head"));
    file.put(3, QByteArrayView("JOS\xC9 \x93" "early\x94"));   // waits for lines 1 and 2
    file.put(6, QByteArrayView("end"));
    file.put(4, QByteArrayView());
    EXPECT_THROW(file.put(3, QByteArrayView("again")), std::out_of_range);
    file.put(2, QString::fromUtf8("caf\u00e9 \u4e2d"));         // waits for line 1
    file.put(1, QByteArrayView("\x81\x80"));                     // taken as they are, not as text
    EXPECT_THROW(file.put(2, QByteArrayView("again")), std::out_of_range);
    EXPECT_THROW(file.put(7, QByteArrayView("past the end")), std::out_of_range);
    file.commit();
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("head\n\x81\x80\ncaf\xE9 ?\nJOS\xC9 \x93" "early\x94\n\n\nend\n"));
}

TEST(Text, SplitLinesAcceptsEveryLineEnd)
{
    EXPECT_EQ(splitLines(QStringLiteral("\n1\n0\n")), (QStringList{"", "1", "0"}));
    EXPECT_EQ(splitLines(QStringLiteral("a\r\nb\rc\n\nd")), (QStringList{"a", "b", "c", "", "d"}));
    EXPECT_EQ(splitLines(QStringLiteral("a\n\n")), (QStringList{"a", ""}));
    EXPECT_TRUE(splitLines(QString()).isEmpty());
}

TEST(Text, TextFilesAreWrittenWholeAndReadBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.dat"));
    writeTextLines(path, {QString(), QStringLiteral("é"), QStringLiteral("x")});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("\n\xC3\xA9\nx\n"));
    EXPECT_EQ(readTextLines(path), (QStringList{"", QString::fromUtf8("é"), "x"}));
    EXPECT_THROW(readTextLines(dir.filePath(QStringLiteral("missing.dat"))), FileError);
    EXPECT_THROW(writeTextLines(dir.filePath(QStringLiteral("no/such/folder/x.dat")), {}), FileError);
}

// Reading up to a number of bytes keeps the lines that end within them; a first line longer than
// that is cut, not dropped.
TEST(Text, TextLinesAreReadNoFurtherThanAsked)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.dat"));
    testsupport::writeFile(path, "ab\ncd\r\nef\n");
    struct Case {
        qint64 maxBytes;
        QStringList lines;
    };
    for (const Case& c : {Case{-1, {"ab", "cd", "ef"}}, Case{10, {"ab", "cd", "ef"}}, Case{9, {"ab", "cd"}},
                          Case{6, {"ab", "cd"}}, Case{5, {"ab"}}, Case{3, {"ab"}}, Case{1, {"a"}}, Case{0, {}}})
        EXPECT_EQ(readTextLines(path, c.maxBytes), c.lines) << c.maxBytes;
}

// A settings file that already holds its lines is not written again: it keeps its inode (a save
// puts a new file in place), while any change of a line, or of the length, is saved.
TEST(Text, ChangedTextLinesAloneAreWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.dat"));
    const auto inode = [&path] {
        struct stat st{};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const auto bytes = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    };
    writeChangedTextLines(path, {QStringLiteral("0"), QString::fromUtf8("é")});
    EXPECT_EQ(bytes(), QByteArray("0\n\xC3\xA9\n"));
    const ino_t first = inode();
    ASSERT_NE(first, ino_t(0));

    writeChangedTextLines(path, {QStringLiteral("0"), QString::fromUtf8("é")});
    EXPECT_EQ(inode(), first);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("prefs.dat")});

    struct Case { QStringList lines; QByteArray expected; };
    const Case cases[] = {
        {{QStringLiteral("1"), QString::fromUtf8("é")}, QByteArray("1\n\xC3\xA9\n")},   // same length
        {{QStringLiteral("1"), QString::fromUtf8("é"), QString()}, QByteArray("1\n\xC3\xA9\n\n")},
        {{QStringLiteral("1")}, QByteArray("1\n")},
    };
    for (const Case& c : cases) {
        const ino_t before = inode();
        writeChangedTextLines(path, c.lines);
        EXPECT_EQ(bytes(), c.expected);
        EXPECT_NE(inode(), before) << c.expected.constData();
    }
    EXPECT_THROW(writeChangedTextLines(dir.filePath(QStringLiteral("no/such/folder/x.dat")), {}), FileError);
}

TEST(Text, AWriteTheFileSystemCutsShortLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.csv"));
    platform::writeFileAtomically(path, QByteArray("old\n"));

    // A file size limit stands for a full disk: the new content does not fit.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small{3000, old.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    bool thrown = false;
    try {
        platform::writeFileAtomically(path, QByteArray(9000, 'x'));
    } catch (const platform::FileError& e) {
        thrown = QString::fromUtf8(e.what()).startsWith(QStringLiteral("Cannot write file \"") + path + u'"');
    }
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(thrown);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("old\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("list.csv")});
}

// Why a write failed, as the user reads it: no room on the disk, or in the user's share of it, is
// said plainly, whether the system's error code tells it or the device's error; other failures keep
// the system's words. (The test's own folder has room, so a write cut short there is not blamed on
// the disk.)
TEST(Text, AWriteOrCopyThatFindsNoRoomSaysTheDiskIsFull)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.csv"));
    const QString full = QStringLiteral("The disk is full. Please make room on it and try again.");

    struct WriteCase {
        const char* name;
        int errorCode;       // errno as the failed call left it
        bool openFails;      // the device failed (opening a file in a folder that is not there)
        const char* reason;  // nullptr: the disk is full
    };
    const WriteCase writes[] = {
        {"no space", ENOSPC, false, nullptr},
        {"quota used up", EDQUOT, false, nullptr},
        {"cut short, no error", 0, false, "Only part of it could be written."},
        {"another error", EIO, false, "Only part of it could be written."},
        {"the device's own error", 0, true, "No such file or directory"},
    };
    for (const WriteCase& c : writes) {
        SCOPED_TRACE(c.name);
        QFile file(c.openFails ? dir.filePath(QStringLiteral("gone/list.csv")) : path);
        if (c.openFails) {
            ASSERT_FALSE(file.open(QIODevice::WriteOnly));
        }
        errno = c.errorCode;
        EXPECT_EQ(platform::writeFailureReason(file, path), c.reason ? QString::fromLatin1(c.reason) : full);
    }

    struct CopyCase {
        const char* name;
        std::error_code error;
        const char* reason;  // nullptr: the disk is full
    };
    const CopyCase copies[] = {
        {"no space", std::make_error_code(std::errc::no_space_on_device), nullptr},
        {"quota used up", std::error_code(EDQUOT, std::generic_category()), nullptr},
        {"quota used up, system's words", std::error_code(EDQUOT, std::system_category()), nullptr},
        {"cut short on a disk with room", std::make_error_code(std::errc::io_error), "Input/output error"},
        {"no permission", std::make_error_code(std::errc::permission_denied), "Permission denied"},
    };
    for (const CopyCase& c : copies) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::writeFailureReason(c.error, path), c.reason ? QString::fromLatin1(c.reason) : full);
    }
}

// A file read a block at a time is cut into the same lines as the whole text, also where a line or
// a CR LF pair stands across the end of a block (blocks are 256 KiB).
TEST(Text, FileLinesReadInBlocksAreTheLinesOfTheWholeText)
{
    constexpr qsizetype block = 256 * 1024;
    const QByteArray longLine(block + 10, 'x');
    const struct {
        const char* what;
        QByteArray text;
    } cases[] = {
        {"every line end", QByteArray("\n1\r\n2\r3\n\n4")},
        {"a final line break", QByteArray("a\nb\n")},
        {"empty", QByteArray()},
        {"CR LF across a block end", QByteArray(block - 1, 'a') + "\r\nb\n"},
        {"CR at a block end, then a line", QByteArray(block - 1, 'a') + "\rb"},
        {"CR at a block end, then an empty line", QByteArray(block - 1, 'a') + "\r\r\nb"},
        {"a line longer than a block", "first\n" + longLine + "\nlast"},
        {"a line break last in a block", QByteArray(block - 1, 'a') + "\n" + QByteArray(3, 'b')},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines.txt"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFileAtomically(path, c.text);
        QStringList read;
        platform::forEachFileLine(path, [&read](QByteArrayView line) { read.append(fromUtf8(line)); });
        EXPECT_EQ(read, splitLines(QByteArrayView(c.text), fromUtf8));
    }
    EXPECT_THROW(platform::forEachFileLine(dir.filePath(QStringLiteral("missing.txt")), [](QByteArrayView) {}),
                 FileError);
}

TEST(Text, AByteBeyondAsciiIsSeenWhereverItStands)
{
    // The test looks at eight bytes at a time, then at the rest one by one: a high byte is put at
    // every place of texts that end inside and at the edge of such a step.
    for (const qsizetype size : {0, 1, 7, 8, 9, 16, 17}) {
        const QByteArray plain(size, 'A');
        EXPECT_TRUE(platform::isAscii(plain)) << size;
        for (qsizetype at = 0; at < size; ++at) {
            for (const char high : {'\x80', '\x9D', '\xFF'}) {
                QByteArray text = plain;
                text[at] = high;
                EXPECT_FALSE(platform::isAscii(text)) << size << " " << at;
            }
        }
    }
    EXPECT_TRUE(platform::isAscii(QByteArrayView("\x7F\x01 ~")));
}
