// The sort results file: written once at the end of every sort, read back by the reprints.
#include "presort/sortresults.h"

#include "jobdata/jobtables.h"
#include "jobdata/mailcategory.h"
#include "jobdata/piecetable.h"
#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "presort/jobfiles.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "platform/wholefile.h"

#include <QFile>
#include <charconv>
#include <limits>

namespace presort {

namespace {

qint64 serialValue(const QString& text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw platform::ConversionError(
            QStringLiteral("'%1' is not a valid integer value.").arg(text));
    return v;
}

// The largest container serial: 5 digits with a 9-character Mailer ID, else 8.
qint64 containerSerialLimit(const jobdata::Settings& settings)
{
    return jobdata::mailer::mailerId.text(settings).size() == 9 ? 99999 : 99999999;
}

// Reads the file's lines one after another; every read of a line past the end, or of a number
// that is not one, marks the file unusable instead of failing.
class LineReader {
public:
    explicit LineReader(const QStringList& lines) : m_lines(lines) {}
    bool atEnd() const { return m_next >= m_lines.size(); }
    bool ok() const { return m_ok; }
    QString text()
    {
        if (atEnd()) {
            m_ok = false;
            return {};
        }
        return m_lines.at(m_next++);
    }
    int number(int lowest, int highest)
    {
        int v = 0;
        if (!platform::tryInteger(text(), &v) || v < lowest || v > highest)
            m_ok = false;
        return v;
    }
    qint64 longNumber()
    {
        bool good = false;
        const qint64 v = text().trimmed().toLongLong(&good);
        if (!good)
            m_ok = false;
        return v;
    }
    // A postal code read through its type's conversion; a text that is no such code marks the
    // file unusable, as a number that is not one does.
    template <typename Code>
    Code code(Code (*fromText)(const QString&))
    {
        const QString line = text();
        try {
            return fromText(line);
        } catch (const platform::ConversionError&) {
            m_ok = false;
            return Code{};
        }
    }
    // Whether n more lines are there (so that a count cannot ask for more rows than exist).
    bool has(qint64 n) const { return n >= 0 && m_lines.size() - m_next >= n; }

private:
    const QStringList& m_lines;
    qsizetype m_next = 0;
    bool m_ok = true;
};

constexpr int anyInt = std::numeric_limits<int>::max();
// More records than any mailing list the program reads can hold: a piece count above it comes
// from a damaged file, and would only make the restore allocate without end.
constexpr int mostPieces = 10'000'000;

} // namespace

QString sortResultsPath(const jobdata::Mailing& mailing)
{
    return workingFilePath(mailing, sortResultsName);
}

QString createSSFTransactionNumber(jobdata::Mailing& mailing)
{
    mailing.ssfTransactionNumber = platform::now().toString(QStringLiteral("yyyyMMddHHmm"));
    return mailing.ssfTransactionNumber;
}

QString noSortResultsMessage()
{
    return QStringLiteral("You must sort a file before you print sack tags or a report.");
}

QString unusableSortResultsMessage()
{
    return QStringLiteral("After installing this update, you must first prepare a mailing "
                          "before you print sack tags or a report.")
           + QStringLiteral("\r\r")
           + QStringLiteral("If you have prepared a mailing and are still receiving this "
                            "message, please contact us for assistance.");
}

namespace {

// The file's lines as they are made, each ended by a line feed: text as UTF-8, numbers in decimal.
// A large sort has hundreds of thousands of them; none is held as text of its own.
class ResultLines {
public:
    explicit ResultLines(qsizetype lines) { m_bytes.reserve(lines * 8); }
    ResultLines& operator<<(QStringView text)
    {
        platform::appendUtf8(m_bytes, text);
        m_bytes += '\n';
        return *this;
    }
    ResultLines& operator<<(qint64 number)
    {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        m_bytes.append(digits, end - digits);
        m_bytes += '\n';
        return *this;
    }
    ResultLines& operator<<(int number) { return *this << qint64(number); }
    QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

} // namespace

QByteArray sortResultsFile(const jobdata::Mailing& mailing, const jobdata::Settings& settings,
                           const QString& transactionNumber, const QString& firstPiece,
                           const QString& firstBag)
{
    const jobdata::PieceTable& pieces = mailing.pieces;
    const jobdata::JobTables& tables = mailing.tables;
    // The rejected pieces: those whose value carries a reject code; their count comes first.
    const int rows = std::min<int>(pieces.pieceCount, int(pieces.pieceZip.size()) - 1);
    const auto rejectedAt = [&](int i) {
        const int v = pieces.pieceZip[std::size_t(i)];
        return v > 99999 || v < -99999;
    };
    int rejected = 0;
    for (int i = 1; i <= rows; ++i)
        rejected += rejectedAt(i);

    ResultLines lines(12 + 6 * tables.bagCounter() + 7 * tables.pkgCounter() + 3 * tables.zipGroupTotal()
                      + 3 * rejected + pieces.rejectList.size() + 2);
    lines << mailing.listFileName << jobdata::mailer::jobId.text(settings) << transactionNumber << firstPiece
          << firstBag << pieces.pieceCount << pieces.rejectCount << pieces.reservedCount << jobdata::categoryText(mailing.category.mailCategory)
          << tables.zipGroupTotal() << tables.pkgCounter() << tables.bagCounter();
    for (int b = 1; b < tables.bagCounter(); ++b) {
        const jobdata::Bag& c = tables.bags[std::size_t(b)];
        lines << jobdata::levelText(c.bagLevel) << c.bagDest << c.bagLabel << jobdata::containerKindText(c.bagType)
              << c.bagCount << jobdata::destinationEntryText(c.bagEntry);
    }
    for (int p = 1; p < tables.pkgCounter(); ++p) {
        const jobdata::Package& k = tables.packages[std::size_t(p)];
        lines << jobdata::levelText(k.pkgLevel) << k.pkgDest << k.pkgCount << k.pkgBag << k.pkgLabel
              << jobdata::priceLevelText(k.pkgPrice) << u"0";
    }
    for (int g = 1; g <= tables.zipGroupTotal(); ++g) {
        const jobdata::ZipGroup& z = tables.zipGroups[std::size_t(g)];
        lines << z.zipGroupZip << z.zipGroupCount << z.zipGroupPkg;
    }
    lines << rejected;
    for (int i = 1; i <= rows; ++i) {
        if (rejectedAt(i))
            lines << i << pieces.pieceZip[std::size_t(i)] << pieces.pieceCity.value(i);
    }
    lines << pieces.rejectList.size();
    for (qsizetype r = 1; r < pieces.rejectList.size(); ++r)
        lines << pieces.rejectList.at(r);
    return lines.bytes();
}

void saveTables(jobdata::Mailing& mailing, jobdata::Settings& settings)
{
    // Every value is checked before anything is written or changed.
    QString pieceSerial = jobdata::mailtype::nextSerial.text(settings);
    if (pieceSerial.isEmpty())
        pieceSerial = QStringLiteral("1");
    const qint64 firstPiece = serialValue(pieceSerial);

    QString bagSerial = jobdata::prefs::nextContainerSerial.text(settings);
    if (bagSerial.isEmpty())
        bagSerial = QStringLiteral("1");
    qint64 first = 1;
    try {
        first = serialValue(bagSerial);
    } catch (const platform::ConversionError&) {
        // A damaged preferences file: its garbage as the message would mean nothing to the user.
        throw platform::ConversionError(QStringLiteral(
            "Sorry, the starting sack serial number in Zelmoro's preferences is not a whole number, so Zelmoro"
            " cannot number the sacks. Please enter the starting sack serial number in the preferences and try"
            " again."));
    }
    const qint64 limit = containerSerialLimit(settings);
    const qint64 containers = mailing.tables.bagCounter() - 1;
    // Serials start again at 1 when this sort's last container would pass the limit; a serial
    // below 1 names no container and starts again the same way.
    if (first + containers - 1 > limit || first < 1) {
        bagSerial = QStringLiteral("1");
        first = 1;
    }

    const QString transaction = createSSFTransactionNumber(mailing);
    platform::writeWholeFile(sortResultsPath(mailing),
                             sortResultsFile(mailing, settings, transaction, pieceSerial, bagSerial),
                             platform::AtLink::replace);

    jobdata::mailtype::nextSerial.set(settings, pieceSerial);
    mailing.firstPieceSerial = firstPiece;
    mailing.tables.firstBagSerial = int(first);
    const qint64 next = first + containers;
    jobdata::prefs::nextContainerSerial.set(settings, next > limit ? QStringLiteral("1") : QString::number(next));
    settings.prefsList.save();
}

namespace {

// The first twelve lines of the sort results file: the job and its counts.
struct ResultsHead {
    QString fileName;
    QString job;
    QString transaction;
    qint64 pieceSerial = 0;
    int bagSerial = 0;
    int pieces = 0;
    int rejects = 0;
    int reserved = 0;
    jobdata::Category category = jobdata::Category::NotSet;
    int groupTotal = 0;
    int pkgNext = 1;
    int bagNext = 1;
};

ResultsHead readHead(LineReader& in)
{
    ResultsHead head;
    head.fileName = in.text();
    head.job = in.text();
    head.transaction = in.text();
    head.pieceSerial = in.longNumber();
    head.bagSerial = in.number(std::numeric_limits<int>::min(), anyInt);
    head.pieces = in.number(0, mostPieces);
    head.rejects = in.number(0, anyInt);
    head.reserved = in.number(std::numeric_limits<int>::min(), anyInt);
    head.category = in.code(jobdata::categoryFromText);
    head.groupTotal = in.number(0, anyInt);
    head.pkgNext = in.number(1, anyInt);
    head.bagNext = in.number(1, anyInt);
    return head;
}

// The containers, six lines each; with the pieces they hold, which the caller checks against the
// head's counts.
std::vector<jobdata::Bag> readContainers(LineReader& in, int bagNext, long long& bagPieces)
{
    std::vector<jobdata::Bag> newBags(1);
    newBags.reserve(std::size_t(bagNext));
    bagPieces = 0;
    for (int b = 1; b < bagNext; ++b) {
        jobdata::Bag c;
        c.bagLevel = in.code(jobdata::levelFromText);
        c.bagDest = in.text();
        c.bagLabel = in.text();
        c.bagType = in.code(jobdata::containerKindFromText);
        c.bagCount = in.number(0, anyInt);
        c.bagEntry = in.code(jobdata::destinationEntryFromText);
        bagPieces += c.bagCount;
        newBags.push_back(std::move(c));
    }
    return newBags;
}

// What only a complete reading restores: the packages, the ZIP groups, the rejected pieces with
// their values and cities, and the rows of the reject list.
struct ResultsDetail {
    std::vector<jobdata::Package> packages{jobdata::Package{}};
    std::vector<jobdata::ZipGroup> groups{jobdata::ZipGroup{}};
    std::vector<std::pair<int, int>> rejectedValues;
    QStringList rejectedCities;
    QStringList rejectRows{QString()};
};

// The packages, seven lines each; false when a package's mark is none the file writes.
bool readPackages(LineReader& in, int pkgNext, int bagNext, std::vector<jobdata::Package>& packages)
{
    packages.reserve(std::size_t(pkgNext));
    for (int p = 1; p < pkgNext; ++p) {
        jobdata::Package k;
        k.pkgLevel = in.code(jobdata::levelFromText);
        k.pkgDest = in.text();
        k.pkgCount = in.number(0, anyInt);
        k.pkgBag = in.number(0, bagNext - 1);
        k.pkgLabel = in.text();
        k.pkgPrice = in.code(jobdata::priceLevelFromText);
        const QString mark = in.text();
        if (mark != u"0" && mark != u"1" && !mark.isEmpty())
            return false;
        k.pkgNeg = jobdata::pkgNegFromText(mark);
        packages.push_back(std::move(k));
    }
    return true;
}

// The ZIP groups, three lines each.
void readZipGroups(LineReader& in, int groupTotal, int pkgNext, std::vector<jobdata::ZipGroup>& groups)
{
    groups.reserve(std::size_t(groupTotal) + 1);
    for (int g = 1; g <= groupTotal; ++g) {
        jobdata::ZipGroup z;
        z.zipGroupZip = in.number(-99999, 99999);
        z.zipGroupCount = in.number(0, anyInt);
        z.zipGroupPkg = in.number(-1, pkgNext - 1);
        groups.push_back(z);
    }
}

// The rejected pieces: their count, then three lines each (piece, value, city).
bool readRejectedPieces(LineReader& in, int pieces, ResultsDetail& detail)
{
    const int rejectedCount = in.number(0, pieces);
    if (!in.ok() || !in.has(3LL * rejectedCount))
        return false;
    for (int r = 0; r < rejectedCount; ++r) {
        const int piece = in.number(1, pieces);
        const int value = in.number(std::numeric_limits<int>::min(), anyInt);
        detail.rejectedValues.emplace_back(piece, value);
        detail.rejectedCities << in.text();
    }
    return in.ok();
}

// The reject list: its row count (the empty row 0 included), then the rows. A file written before
// the reject list was saved ends before the count.
bool readRejectRows(LineReader& in, QStringList& rejectRows)
{
    if (in.atEnd())
        return false;
    const QString countLine = in.text();
    if (countLine.isEmpty())
        return false;
    int rows = 0;
    if (!platform::tryInteger(countLine, &rows) || rows < 0 || !in.has(rows > 1 ? rows - 1 : 0))
        return false;
    for (int r = 1; r < rows; ++r)
        rejectRows << in.text();
    return true;
}

// Everything after the containers, each part checked before the next is read.
bool readDetail(LineReader& in, const ResultsHead& head, ResultsDetail& detail)
{
    if (!in.has(7LL * (head.pkgNext - 1)))
        return false;
    if (!readPackages(in, head.pkgNext, head.bagNext, detail.packages))
        return false;
    if (!in.ok() || !in.has(3LL * head.groupTotal))
        return false;
    readZipGroups(in, head.groupTotal, head.pkgNext, detail.groups);
    return readRejectedPieces(in, head.pieces, detail) && readRejectRows(in, detail.rejectRows);
}

// The file is whole: the job's tables become those of the file.
void restoreTables(jobdata::Mailing& mailing, const ResultsHead& head, std::vector<jobdata::Bag> newBags,
                   ResultsDetail* detail)
{
    jobdata::PieceTable& pieces = mailing.pieces;
    jobdata::JobTables& tables = mailing.tables;
    mailing.listFileName = head.fileName;
    mailing.jobId = head.job;
    mailing.ssfTransactionNumber = head.transaction;
    mailing.firstPieceSerial = head.pieceSerial;
    tables.firstBagSerial = head.bagSerial;
    pieces.pieceCount = head.pieces;
    pieces.rejectCount = head.rejects;
    pieces.reservedCount = head.reserved;
    mailing.category.mailCategory = head.category;
    jobdata::setMailtypeCategories(mailing.category);
    pieces.pieceZip.assign(std::size_t(head.pieces) + 1, 0);
    pieces.pieceCity = QStringList(head.pieces + 1, QStringLiteral("0"));
    tables.emptyJobTables();
    tables.bags = std::move(newBags);
    if (detail) {
        tables.packages = std::move(detail->packages);
        tables.zipGroups = std::move(detail->groups);
        for (std::size_t r = 0; r < detail->rejectedValues.size(); ++r) {
            const auto [piece, value] = detail->rejectedValues[r];
            pieces.pieceZip[std::size_t(piece)] = value;
            pieces.pieceCity[piece] = detail->rejectedCities.at(qsizetype(r));
        }
        pieces.rejectList = detail->rejectRows;
    }
}

} // namespace

bool readTables(jobdata::Mailing& mailing, const QString& mode)
{
    const QString path = sortResultsPath(mailing);
    if (!QFile::exists(path)) {
        platform::warning(noSortResultsMessage());
        return false;
    }
    const QStringList lines = platform::readTextLines(path);
    LineReader in(lines);
    const auto unusable = [] {
        platform::warning(unusableSortResultsMessage());
        return false;
    };

    const ResultsHead head = readHead(in);
    if (!in.ok() || head.rejects > head.pieces || !in.has(6LL * (head.bagNext - 1)))
        return unusable();

    long long bagPieces = 0;
    std::vector<jobdata::Bag> newBags = readContainers(in, head.bagNext, bagPieces);
    // Every valid piece of a sort is in a container: counts that disagree mark a damaged file.
    if (!in.ok() || bagPieces != (long long)head.pieces - head.rejects)
        return unusable();

    // The other readings (the reprints of tags) need the containers only.
    const bool complete = mode == u"complete";
    ResultsDetail detail;
    if (complete && !readDetail(in, head, detail))
        return unusable();

    restoreTables(mailing, head, std::move(newBags), complete ? &detail : nullptr);
    return true;
}

} // namespace presort
