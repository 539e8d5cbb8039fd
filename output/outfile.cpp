// The output driver: after the sort and the reports, the job's sort information, its label data
// file, the next tracking serial and the manifest.
#include "output/outfile.h"

#include "jobdata/context.h"
#include "jobdata/mailing.h"
#include "jobdata/piecetable.h"
#include "jobdata/progress.h"
#include "jobdata/runstate.h"
#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "labels/labels.h"
#include "listio/dbase.h"
#include "listio/excellist.h"
#include "listio/otherkinds.h"
#include "listio/textlist.h"
#include "output/dbasewriter.h"
#include "output/excelwriter.h"
#include "output/testdeckwriter.h"
#include "output/textwriter.h"
#include "platform/folders.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "presort/presort.h"

#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <unordered_map>

namespace output {

namespace {

const QString paragraph = QStringLiteral("\r\r");

bool isValidPiece(const jobdata::PieceTable& pieces, int i)
{
    return pieces.pieceZip.at(std::size_t(i)) > -100000;
}

// A piece's ZIP code without its reject code and sign.
int zipOfPieceValue(int value)
{
    return std::abs(value % 100000);
}

qint64 wholeSerial(const QString& text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw platform::ConversionError(QStringLiteral("'%1' is not a valid integer value.").arg(text));
    return v;
}

// Every ZIP group of the sorted job in container order: the containers by number, the packages
// of each and the ZIP groups of each package in ascending order.
template <typename Visit>
void inContainerOrder(const jobdata::JobTables& tables, Visit&& visit)
{
    const jobdata::TableMembers members = jobdata::tableMembers(tables);
    for (int c = 1; std::size_t(c) < members.packagesOfBag.size(); ++c)
        for (const int p : members.packagesOfBag[std::size_t(c)])
            for (const int g : members.groupsOfPackage[std::size_t(p)])
                visit(c, p, g);
}

// The refusal for the kinds of list whose writers are not part of this version.
QString notWritableYetMessage(const QString& kind)
{
    return QStringLiteral("Sorry, this version of Zelmoro cannot write sorting information into ")
           + listio::otherKindFilesName(kind) + QStringLiteral(" yet.") + paragraph
           + QStringLiteral("Please save your mailing list as a comma-separated or tab-separated text file"
                            " and prepare that file instead.");
}

// Fields of the record of piece i on the separate-output path, by the list's kind.
class RecordFields {
public:
    explicit RecordFields(const jobdata::Mailing& mailing)
        : m_list(mailing.list), m_pieces(mailing.pieces), m_text(listio::isTextKind(mailing.list.type)),
          m_excel(mailing.list.type == listio::kindExcel)
    {
        const jobdata::PieceTable& pieces = mailing.pieces;
        const QString& kind = mailing.list.type;
        if (m_text) {
            m_fieldCount = fieldCountOfReadList(mailing);
        } else if (kind == listio::kindDBase) {
            m_table = std::make_unique<listio::DBaseRecords>(pieces.listPath);
        } else if (m_excel) {
            m_fieldCount = listio::workbookFieldCount();
        } else if (kind != listio::kindPave) {
            throw std::runtime_error(notWritableYetMessage(kind).toStdString());
        }
    }
    // The pieces are asked for in list order.
    QStringList of(int piece)
    {
        if (m_table)
            return dBaseFieldsOf(piece);
        if (m_excel)
            return listio::workbookRow(piece, m_fieldCount);
        if (!m_text)
            return {};   // a test deck hands no fields to the label lines
        listio::parseAsciiRecord(m_list, m_fieldCount, m_pieces.pieceRecord.value(piece), m_fields);
        return m_fields;
    }

private:
    // Piece i is the i-th live record of the table.
    QStringList dBaseFieldsOf(int piece)
    {
        while (m_piece < piece) {
            if (!m_table->nextLive(m_record))
                throw listio::ListReadError(listio::couldNotReadMessage(m_pieces.listPath));
            ++m_piece;
        }
        return listio::dBaseTrimmedFields(m_record, m_table->header());
    }

    const jobdata::ListFile& m_list;
    const jobdata::PieceTable& m_pieces;
    bool m_text;
    bool m_excel;
    int m_fieldCount = 0;
    QStringList m_fields;
    std::unique_ptr<listio::DBaseRecords> m_table;
    int m_piece = 0;
    QByteArray m_record;
};

} // namespace

// ---- the two placements of pieces into ZIP groups ----
//
// Both give each ZIP group as many of the valid pieces of its ZIP code as it counts, but they meet
// the pieces in different orders, because what they write stands in different orders:
// - the writers rewrite the list itself in sort order, so they walk the groups in container
//   order and hand each the next pieces of its ZIP code in list order (placementPass);
// - the separate output file keeps one line for each record of the list, in list order, beside
//   the untouched list, so each piece in list order takes the first group of its ZIP code in row
//   order that has room left (groupOfEachPiece).
// Where a ZIP code has a single group in a container the two give it the same pieces; where a ZIP
// code is split over several groups a piece may land in another of them. Both rules stay as they
// are: changing either would change the group, package and sequence a piece is written with.

namespace {

// ZIP codes as the piece table holds them, without reject code and sign: below 100,000.
constexpr int zipCodeCount = 100000;

// The pieces that take part in the placement, by ZIP code and in list order within each: those of
// ZIP code z are pieces[start[z]] to pieces[start[z + 1] - 1]. Made by counting, since ZIP codes
// are few enough to index by.
struct PiecesByZip {
    std::vector<int> start;
    std::vector<int> pieces;

    PiecesByZip(const jobdata::PieceTable& table, const std::vector<bool>& eligible) : start(zipCodeCount + 1, 0)
    {
        const auto takesPart = [&table, &eligible](int i) {
            return isValidPiece(table, i)
                   && (eligible.empty() || (std::size_t(i) < eligible.size() && eligible[std::size_t(i)]));
        };
        const auto zipOf = [&table](int i) { return zipOfPieceValue(table.pieceZip[std::size_t(i)]); };
        for (int i = 1; i <= table.pieceCount; ++i) {
            if (takesPart(i))
                ++start[std::size_t(zipOf(i)) + 1];
        }
        for (std::size_t z = 1; z < start.size(); ++z)
            start[z] += start[z - 1];
        pieces.resize(std::size_t(start.back()));
        std::vector<int> next(start.begin(), start.end() - 1);
        for (int i = 1; i <= table.pieceCount; ++i) {
            if (takesPart(i))
                pieces[std::size_t(next[std::size_t(zipOf(i))]++)] = i;
        }
    }
};

} // namespace

Placement placementPass(const jobdata::Mailing& mailing, const std::vector<bool>& eligible)
{
    Placement out;
    const std::size_t rows = std::size_t(mailing.pieces.pieceCount + 1);
    out.container.assign(rows, 0);
    out.package.assign(rows, 0);
    out.sequence.assign(rows, 0);

    const PiecesByZip byZip(mailing.pieces, eligible);
    out.order.reserve(byZip.pieces.size());
    // The next piece of each ZIP code that no group has taken yet.
    std::vector<int> taken(byZip.start.begin(), byZip.start.end() - 1);
    inContainerOrder(mailing.tables, [&](int c, int p, int g) {
        const jobdata::ZipGroup& group = mailing.tables.zipGroups[std::size_t(g)];
        const int zip = std::abs(group.zipGroupZip);
        if (zip < 0 || zip >= zipCodeCount)
            return;   // no piece has such a ZIP code
        int& next = taken[std::size_t(zip)];
        const int end = byZip.start[std::size_t(zip) + 1];
        for (int n = 0; n < group.zipGroupCount && next < end; ++n) {
            const int i = byZip.pieces[std::size_t(next++)];
            out.container[std::size_t(i)] = c;
            out.package[std::size_t(i)] = p;
            out.order.push_back(i);
            out.sequence[std::size_t(i)] = int(out.order.size());
        }
    });
    return out;
}

namespace {

// Each valid piece takes the first ZIP group of its ZIP code, in row order, that has room left;
// 0 for a piece no group takes.
std::vector<int> groupOfEachPiece(const jobdata::Mailing& mailing)
{
    const jobdata::PieceTable& pieces = mailing.pieces;
    const jobdata::JobTables& tables = mailing.tables;
    std::unordered_map<int, std::vector<int>> groupsOfZip;
    std::vector<int> room(std::size_t(tables.zipGroupTotal() + 1), 0);
    for (int g = 1; g <= tables.zipGroupTotal(); ++g) {
        const jobdata::ZipGroup& row = tables.zipGroups[std::size_t(g)];
        const int p = row.zipGroupPkg;
        if (p < 1 || p >= tables.pkgCounter())
            continue;   // a group in no package holds no piece that could be labelled
        groupsOfZip[std::abs(row.zipGroupZip)].push_back(g);
        room[std::size_t(g)] = row.zipGroupCount;
    }
    std::unordered_map<int, std::size_t> nextGroup;
    std::vector<int> groupOf(std::size_t(pieces.pieceCount + 1), 0);
    for (int i = 1; i <= pieces.pieceCount; ++i) {
        if (!isValidPiece(pieces, i))
            continue;
        const int zip = zipOfPieceValue(pieces.pieceZip[std::size_t(i)]);
        const auto found = groupsOfZip.find(zip);
        if (found == groupsOfZip.end())
            continue;
        std::size_t& k = nextGroup[zip];
        while (k < found->second.size() && room[std::size_t(found->second[k])] <= 0)
            ++k;
        if (k == found->second.size())
            continue;
        const int g = found->second[k];
        --room[std::size_t(g)];
        groupOf[std::size_t(i)] = g;
    }
    return groupOf;
}

// The line of each piece in the label file: in container order (containers, packages, ZIP groups,
// list order) when asked for, else in list order.
std::vector<int> labelPositions(const jobdata::Mailing& mailing, const std::vector<int>& groupOf, bool containerOrder)
{
    const int pieceCount = mailing.pieces.pieceCount;
    std::vector<int> position(std::size_t(pieceCount + 1), 0);
    if (containerOrder) {
        std::vector<std::vector<int>> piecesOfGroup(std::size_t(mailing.tables.zipGroupTotal() + 1));
        for (int i = 1; i <= pieceCount; ++i) {
            if (groupOf[std::size_t(i)] > 0)
                piecesOfGroup[std::size_t(groupOf[std::size_t(i)])].push_back(i);
        }
        int next = 1;
        inContainerOrder(mailing.tables, [&](int, int, int g) {
            for (const int i : piecesOfGroup[std::size_t(g)])
                position[std::size_t(i)] = next++;
        });
    } else {
        for (int i = 1; i <= pieceCount; ++i)
            position[std::size_t(i)] = i;
    }
    return position;
}

// The lines of the separate output file: TAB-separated, or each value quoted and separated by
// commas.
class SortLines {
public:
    explicit SortLines(bool tabs) : m_tabs(tabs) {}
    void addHeading()
    {
        m_bytes += m_tabs ? QByteArray("sack\tbundle\tsequence\ttracking\n")
                          : QByteArray("sack,bundle,sequence,tracking\n");
    }
    void add(const QStringList& values)
    {
        if (m_tabs) {
            m_bytes += values.join(u'\t').toLatin1();
        } else {
            QStringList quoted;
            for (const QString& v : values)
                quoted.append(u'"' + v + u'"');
            m_bytes += quoted.join(u',').toLatin1();
        }
        m_bytes += '\n';
    }
    const QByteArray& bytes() const { return m_bytes; }

private:
    bool m_tabs;
    QByteArray m_bytes;
};

void saveSeparateFile(SeparateOutputFile& out, const QByteArray& bytes)
{
    if (!out.file->write(bytes) || !out.file->commit())
        throw platform::FileError(
            QStringLiteral("Zelmoro could not write the file \"%1\". %2").arg(out.name, out.file->failureReason()));
}

// The question after the separate-output path: whether to print the labels now.
bool printNowQuestion(bool separate, const QString& fileName)
{
    const QString opening = separate
        ? QStringLiteral("Zelmoro has saved sorting information in the file \"") + fileName
              + QStringLiteral("\", and is ready to print your shipping labels.")
        : QStringLiteral("Zelmoro has saved the label information, and is ready to print your shipping"
                         " labels.");
    return platform::information(opening + paragraph + printQuestionEnding(), platform::PromptButtons::YesNo)
           == platform::Answer::Yes;
}

// What the pass over the pieces of the separate-output path reads.
struct PiecePass {
    // Not const: the USPS test run steps the mailing's category and the settings' class and
    // services from piece to piece.
    jobdata::Mailing& mailing;
    jobdata::Settings& settings;
    bool separate;   // a separate output file is written
    bool test;       // the USPS test-label run
    bool created;    // the tracking serials are counted up from the job's first
    RecordFields& records;
    const labels::LabelJob& labelJob;
    const std::vector<int>& groupOf;
    const std::vector<int>& position;
};

// One line of the separate file for each piece of the list, and a label line for each piece a
// group took; serial runs on past the last piece labelled.
void writePieces(const PiecePass& pass, SortLines& lines, QStringList& labelList, qint64& serial)
{
    const jobdata::PieceTable& pieces = pass.mailing.pieces;
    const jobdata::JobTables& tables = pass.mailing.tables;
    const labels::LabelColumns columns = labels::listColumns(pass.mailing);
    int k = 1;
    for (int i = 1; i <= pieces.pieceCount; ++i) {
        while (k < 6 && double(k) <= 5.0 * i / pieces.pieceCount) {
            ++k;
            jobdata::Envelope(6 - k);
        }
        const int g = pass.groupOf[std::size_t(i)];
        if (g == 0) {
            // A rejected piece, or a valid one no group took: the line keeps the file in step with
            // the list, and no label is made.
            if (pass.separate)
                lines.add({QStringLiteral("00000"), QStringLiteral("00000"), QStringLiteral("00000"), QString()});
            continue;
        }
        const int p = tables.zipGroups[std::size_t(g)].zipGroupPkg;
        const int c = tables.package(p).pkgBag;
        const qint64 pieceSerialValue = pieceSerial(pieces, i, serial, pass.created);
        const QStringList fields = pass.records.of(i);
        if (pass.test)
            labels::uspstestcycle(pass.mailing.category, pass.settings, labels::testCycleNumber(pieces, i));
        const QString zip9 = zipOfPiece(pieces, fields, i, columns);
        const QString tracking = trackingNumber(pass.settings, zip9, pieceSerialValue);
        if (pass.separate)
            lines.add({fiveDigits(c), fiveDigits(p), fiveDigits(g), tracking});
        labelList[pass.position[std::size_t(i)]] =
            labels::saveLabelData(pass.labelJob, c, pieceSerialValue, zip9, QString::number(p), fields);
        if (pass.created)
            ++serial;
    }
}

// One run of the output driver: the mailing it writes out, what the job asked, and what has been
// written so far.
struct OutputRun {
    jobdata::Mailing& mailing;
    // Not const: the job counts the next tracking serial on in the settings and saves them.
    jobdata::Context& context;
    const OutputRequest& request;
    OutputReport written;
    bool labelsWritten = false;
};

// The separate-output and label-only path. Returns whether to print the labels now and sets serial
// to the running serial after the last piece.
bool separateOutputPath(OutputRun& run, qint64& serial)
{
    jobdata::Mailing& mailing = run.mailing;
    jobdata::Settings& settings = run.context.settings;
    const bool test = mailing.uspsTestMode;
    const bool separate = jobdata::prefs::saveResults.text(settings) == u"2" && !test;
    jobdata::addStatusLine(separate ? QStringLiteral("Saving Output File and Labels")
                                : QStringLiteral("Saving Labels"));
    jobdata::Envelope(5);

    SeparateOutputFile out;
    if (separate) {
        out = openOutputFile(settings);
        if (out.name.isEmpty())
            return false;
    }

    RecordFields records(mailing);
    QStringList labelList = emptyLabelList(mailing, settings);
    const labels::LabelJob labelJob = labelJobOfSort(mailing, settings);
    const bool created = serialsCreated(mailing, settings);
    const bool tabs = jobdata::prefs::outputFileFormat.text(settings) != u"0";
    SortLines lines(tabs);
    if (separate && listio::kindHasHeaderLine(mailing.list.type))
        lines.addHeading();

    const std::vector<int> groupOf = groupOfEachPiece(mailing);
    // Label positions: container order when prefs line 9 is "0", else list order.
    const std::vector<int> position =
        labelPositions(mailing, groupOf, jobdata::prefs::labelOrder.text(settings) == u"0" && !test);
    writePieces({mailing, settings, separate, test, created, records, labelJob, groupOf, position}, lines, labelList, serial);

    if (separate) {
        saveSeparateFile(out, lines.bytes());
        run.written.separateFile = out.name;
    }
    labels::saveLabelFile(mailing, labelList);
    run.labelsWritten = true;
    run.written.labelFile = labels::labelFilePath(mailing);

    if (run.request.commandLineJob)
        return true;
    return printNowQuestion(separate, out.name);
}

} // namespace

// ---- shared by the writers ----

QStringList emptyLabelList(const jobdata::Mailing& mailing, const jobdata::Settings& settings)
{
    QStringList lines;
    lines.reserve(mailing.pieces.pieceCount + 1);
    lines.append(labels::saveLabelHeader(mailing, settings));
    for (int i = 1; i <= mailing.pieces.pieceCount; ++i)
        lines.append(QString());
    return lines;
}


qint64 serialLimit(const jobdata::Settings& settings)
{
    return jobdata::mailer::mailerId.text(settings).size() == 6 ? 9999999999LL : 9999999LL;
}

bool serialsCreated(const jobdata::Mailing& mailing, const jobdata::Settings& settings)
{
    return jobdata::mailtype::serialSource.text(settings) == u"0" || mailing.uspsTestMode;
}

QString damagedSerialMessage()
{
    return QStringLiteral("Sorry, the next tracking serial number in Zelmoro's mail type settings is not a whole"
                          " number, so Zelmoro cannot give the pieces their tracking numbers. Please enter the next"
                          " serial number in the mail type settings and try again.");
}

qint64 firstSerialOfJob(const jobdata::Mailing& mailing, jobdata::Settings& settings)
{
    const QString nextSerial = jobdata::mailtype::nextSerial.text(settings);
    qint64 serial = 1;
    try {
        serial = nextSerial.trimmed().isEmpty() ? 1 : wholeSerial(nextSerial);
    } catch (const platform::ConversionError&) {
        // A damaged settings file: counting again from 1 could repeat tracking numbers, and the
        // damaged text itself means nothing to the user.
        throw platform::ConversionError(damagedSerialMessage());
    }
    if (serialsCreated(mailing, settings)) {
        const qint64 last = qint64(mailing.pieces.pieceCount) + serial - mailing.pieces.rejectCount - 1;
        if (last > serialLimit(settings) || serial < 1)
            serial = 1;
        if (serial == 1)
            jobdata::mailtype::nextSerial.set(settings, QStringLiteral("1"));
    }
    return serial;
}

qint64 pieceSerial(const jobdata::PieceTable& pieces, int piece, qint64 running, bool created)
{
    if (created)
        return running;
    return std::size_t(piece) < pieces.serialNumberList.size() ? pieces.serialNumberList[std::size_t(piece)] : 0;
}

labels::LabelJob labelJobOfSort(const jobdata::Mailing& mailing, const jobdata::Settings& settings)
{
    labels::LabelJob job{settings};
    job.columns = labels::listColumns(mailing);
    auto codes = std::make_shared<std::vector<QString>>(std::size_t(std::max(mailing.tables.bagCounter(), 1)));
    job.containerCode = [codes, &mailing, &settings](int container) {
        if (container < 1 || std::size_t(container) >= codes->size())
            throw std::out_of_range("container " + std::to_string(container) + " does not exist.");
        // A USPS test run gives each piece its own mail category, and with it its own container
        // serial: its codes are made piece by piece.
        if (mailing.uspsTestMode)
            return labels::createSackCode(mailing, settings, container);
        QString& code = (*codes)[std::size_t(container)];
        if (code.isEmpty())
            code = labels::createSackCode(mailing, settings, container);
        return code;
    };
    job.packageLabel = [&mailing](int package) { return mailing.tables.package(package).pkgLabel; };
    return job;
}

QString zipOfPiece(const jobdata::PieceTable& pieces, const QStringList& fields, int piece,
                   const labels::LabelColumns& columns)
{
    labels::ZipCode zip;
    return zipOfPiece(pieces, fields, piece, columns, zip).toString();
}

namespace {

// The 5-digit ZIP code the record check accepted, written into zip.
QStringView checkedZipOfPiece(const jobdata::PieceTable& pieces, int piece, labels::ZipCode& zip)
{
    NumberText digits;
    const QStringView five = fiveDigits(zipOfPieceValue(pieces.pieceZip.at(std::size_t(piece))), digits);
    std::copy_n(five.utf16(), five.size(), zip.begin());   // a ZIP code below 100,000: five digits
    return QStringView(zip.data(), five.size());
}

} // namespace

QStringView zipOfPiece(const jobdata::PieceTable& pieces, const QStringList& fields, int piece,
                       const labels::LabelColumns& columns, labels::ZipCode& zip)
{
    if (labels::combineZipCode(fields, columns, zip))
        return QStringView(zip.data(), qsizetype(zip.size()));
    return checkedZipOfPiece(pieces, piece, zip);
}

QStringView zipOfPiece(const jobdata::PieceTable& pieces, std::span<const QStringView> fields, int piece,
                       const labels::LabelColumns& columns, labels::ZipCode& zip)
{
    if (labels::combineZipCode(fields, columns, zip))
        return QStringView(zip.data(), qsizetype(zip.size()));
    return checkedZipOfPiece(pieces, piece, zip);
}

QString trackingNumber(const jobdata::Settings& settings, const QString& zip9, qint64 serial)
{
    return trackingNumberOf(labels::createBarcode(settings, zip9, serial));
}

QString trackingNumberOf(const QString& barcode)
{
    return trackingNumberIn(barcode).toString();
}

QStringView trackingNumberIn(QStringView barcode)
{
    // Characters 13 to 34; a shorter string gives what it has of them.
    return barcode.mid(12, 22);
}

QString printQuestionEnding()
{
    return QStringLiteral("If you want to print your labels now, click Yes.") + paragraph
           + QStringLiteral("If you would rather print them later, click No. ")
           + QStringLiteral("You can print your labels later by choosing that option from the File menu"
                            " above.");
}

QString noTrackingNumbersWritten()
{
    return QStringLiteral("No tracking numbers were written to the file, since it has no column for them: they"
                          " are on the shipping labels and in the manifest, the tracking file for USPS.");
}

QString fiveDigits(qint64 value)
{
    NumberText text;
    return fiveDigits(value, text).toString();
}

QStringView fiveDigits(qint64 value, NumberText& text)
{
    if (value >= 0 && value <= 99999) {
        // As good as every value: its five digits written from the right.
        char16_t* digit = text.data() + 5;
        for (int k = 0; k < 5; ++k, value /= 10)
            *--digit = char16_t(u'0' + value % 10);
        return QStringView(text.data(), 5);
    }
    char digits[24];
    const char* const end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    const qsizetype count = end - digits;
    // Zeros on the left up to five characters, before a minus sign as well ("000-5").
    const qsizetype zeros = std::max<qsizetype>(5 - count, 0);
    std::fill_n(text.begin(), zeros, u'0');
    std::copy(std::cbegin(digits), end, text.begin() + zeros);
    return QStringView(text.data(), zeros + count);
}

QString listChangedMessage(const QString& what, const QString& fileName)
{
    return QStringLiteral("Sorry, the ") + what + u' ' + fileName
           + QStringLiteral(" has changed since Zelmoro read it, so the sorting information cannot be"
                            " written into it. Zelmoro has not changed the file.")
           + paragraph + QStringLiteral("Please prepare the mailing again.");
}

QString listGoneMessage(const QString& what, const QString& fileName)
{
    return QStringLiteral("Sorry, the ") + what + u' ' + fileName
           + QStringLiteral(" is no longer where Zelmoro read it: it was deleted, moved or renamed since. The"
                            " sorting information cannot be written into it, and Zelmoro has not made the file"
                            " again.")
           + paragraph + QStringLiteral("Please prepare the mailing again.");
}

void refuseListChangedSinceRead(const jobdata::Mailing& mailing, const QString& what)
{
    const QString& path = mailing.pieces.listPath;
    const QString fileName = QFileInfo(path).fileName();
    // A list that is gone is not made again from the job's copy.
    if (!QFileInfo(path).isFile())
        throw listio::ListReadError(listGoneMessage(what, fileName));
    if (!listio::listUnchangedSinceRead(path, mailing.list.stampAsRead))
        throw listio::ListReadError(listChangedMessage(what, fileName));
}

QString listNotSavedMessage(const QString& listFileName, const QString& reason)
{
    return QStringLiteral("Sorry, Zelmoro could not save the sorting information in the file ") + listFileName
           + QStringLiteral(", so the file is as it was and the mailing was not prepared.") + paragraph + reason
           + paragraph
           + QStringLiteral("The file may be open in another application, locked or marked read-only, or its disk"
                            " may be full. You may correct the problem and re-sort the file.");
}

int fieldCountOfReadList(const jobdata::Mailing& mailing)
{
    const jobdata::PieceTable& pieces = mailing.pieces;
    QStringList firstLines;
    if (listio::kindHasHeaderLine(mailing.list.type))
        firstLines.append(pieces.mergeHeader);
    for (int i = 1; i < pieces.pieceRecord.size() && firstLines.size() < 2; ++i)
        firstLines.append(pieces.pieceRecord.at(i));
    const int count = listio::AsciiFldCtr(firstLines, mailing.list);
    if (count <= 0)
        throw listio::ListReadError(listio::couldNotReadMessage(pieces.listPath));
    return count;
}

QString outputFileMessage()
{
    return QStringLiteral("Zelmoro could not create this output file.");
}

SeparateOutputFile openOutputFile(const jobdata::Settings& settings)
{
    SeparateOutputFile out;
    const QString proposed = platform::folders().listFolder + QStringLiteral("Z$Sort1.txt");
    QString name = proposed;
    if (jobdata::prefs::outputFileName.text(settings) == u"1") {
        // A cancelled dialog keeps the proposed name: the output then goes to the default file.
        const QString chosen = platform::saveFileDialog(
            QStringLiteral("Choose or name a file for the sorting information"), proposed,
            QStringLiteral("text files (*.txt)"));
        if (!chosen.isEmpty())
            name = QFileInfo(chosen).suffix().isEmpty() ? chosen + QStringLiteral(".txt") : chosen;
    }
    auto file = std::make_unique<platform::WholeFile>(name, platform::AtLink::replace);
    if (!file->open()) {
        platform::warning(outputFileMessage());
        return out;
    }
    out.name = QFileInfo(name).absoluteFilePath();
    out.file = std::move(file);
    return out;
}

// ---- the driver ----

namespace {

// The list as it was before the job wrote into it, kept in the job folder until the job's other
// files are written, so that a job which fails after its list was replaced leaves the list as it
// was. A second name for the same file where the file system allows it (nothing is copied, and
// putting it back is one rename); a copy otherwise.
class ListBackup {
public:
    ListBackup() = default;
    ListBackup(const ListBackup&) = delete;
    ListBackup& operator=(const ListBackup&) = delete;
    ~ListBackup() { forget(); }

    // Keeps the list at path. Throws platform::FileError when it can be neither linked nor copied.
    void keep(const QString& path)
    {
        forget();
        const std::filesystem::path list(path.toStdU16String());
        const std::filesystem::path kept((presort::jobFolder() + QStringLiteral("list")).toStdU16String());
        std::error_code error;
        std::filesystem::remove(kept, error);
        if (!std::filesystem::exists(list, error))
            return;
        std::filesystem::create_hard_link(list, kept, error);
        if (error) {
            error.clear();
            std::filesystem::copy_file(list, kept, error);
        }
        if (error) {
            const QString copy = QString::fromStdU16String(kept.u16string());
            throw platform::FileError(
                QStringLiteral("Zelmoro could not keep a copy of the list \"%1\" as \"%2\" while it prepares the"
                               " mailing. %3")
                    .arg(path, copy, platform::writeFailureReason(error, copy)));
        }
        m_list = list;
        m_kept = kept;
        m_stamp = listio::fileStampOf(path);
    }

    // Puts the kept list back in place of the list; false when that failed. A list the job did not
    // replace (its write failed, or it was refused) is left as it stands, and one that is gone is
    // not made again.
    bool putBack()
    {
        if (m_kept.empty())
            return true;
        const jobdata::FileStamp now = listio::fileStampOf(QString::fromStdU16String(m_list.u16string()));
        if (now == m_stamp || now.size < 0) {
            forget();
            return true;
        }
        std::error_code error;
        std::filesystem::rename(m_kept, m_list, error);
        if (error) {
            // Another file system: the copy is written back over the list, whole.
            error.clear();
            QFile kept(QString::fromStdU16String(m_kept.u16string()));
            try {
                if (!kept.open(QIODevice::ReadOnly))
                    return false;
                platform::writeFileAtomically(QString::fromStdU16String(m_list.u16string()), kept.readAll());
            } catch (const platform::FileError&) {
                return false;
            }
        }
        forget();
        return true;
    }

    // The job is whole: the kept list is let go.
    void forget()
    {
        if (!m_kept.empty()) {
            std::error_code error;
            std::filesystem::remove(m_kept, error);
        }
        m_kept.clear();
        m_list.clear();
    }

private:
    std::filesystem::path m_list;
    std::filesystem::path m_kept;
    jobdata::FileStamp m_stamp;   // the list as it was kept
};

QString listNotPutBackMessage(const QString& path)
{
    return QStringLiteral("Zelmoro could not put the list \"%1\" back as it was before this mailing. A copy of it"
                          " as it was is in \"%2\".")
        .arg(path, presort::jobFolder() + QStringLiteral("list"));
}

// The job's serials are spent before any of them reaches a file: a job killed after writing its
// tracking numbers must not leave them for the next job to hand out again.
void reserveSerials(const jobdata::PieceTable& pieces, jobdata::Settings& settings, qint64 first, qint64 limit)
{
    const qint64 reserved = first + qint64(pieces.pieceCount) - pieces.rejectCount;
    jobdata::mailtype::nextSerial.set(settings, QString::number(reserved > limit || reserved < 1 ? 1 : reserved));
    settings.mailtypeList.save();
}

// The serial the next job starts from: the one after this job's last, or 1 past the limit.
void keepNextSerial(jobdata::Settings& settings, qint64 serial, qint64 limit)
{
    if (serial > limit || serial < 1)
        serial = 1;
    jobdata::mailtype::nextSerial.set(settings, QString::number(serial));
    settings.mailtypeList.save();
}

// The sort information written into the list itself (sorted, or in list order), each kind of list
// by its own writer, which writes the label data too. Returns whether to print the labels now.
bool writeIntoList(OutputRun& run, qint64& serial, bool created, ListBackup& listBefore)
{
    jobdata::Mailing& mailing = run.mailing;
    const jobdata::Settings& settings = run.context.settings;
    jobdata::addStatusLine(jobdata::prefs::saveResults.text(settings) == u"0" ? QStringLiteral("Saving Sorted File and Labels")
                                                                    : QStringLiteral("Saving Tracking #s and Labels"));
    const QString& kind = mailing.list.type;
    if (kind == listio::kindPave) {
        // A test deck gets its answer file beside it: no label data, no question.
        OutFilePave(mailing, settings);
        run.written.list = mailing.pieces.listPath;
        return false;
    }
    const bool excel = kind == listio::kindExcel;
    const bool dBase = kind == listio::kindDBase;
    if (!listio::isTextKind(kind) && !excel && !dBase)
        throw std::runtime_error(notWritableYetMessage(kind).toStdString());
    listBefore.keep(mailing.pieces.listPath);
    const bool commandLineJob = run.request.commandLineJob;
    const WriterResult written = excel   ? OutFileExcel(mailing, settings, serial)
                                 : dBase ? OutFiledBase(mailing, settings, serial, commandLineJob)
                                         : OutFileAscii(mailing, settings, serial, commandLineJob);
    run.labelsWritten = true;
    if (written.listWritten)
        run.written.list = mailing.pieces.listPath;
    run.written.labelFile = labels::labelFilePath(mailing);
    if (created)
        serial = written.serial;
    return written.printNow;
}

// Where the sort information goes, as the preferences say: into the list, or into a separate file
// or nowhere beside the label data (always so in the USPS test run). Returns whether to print the
// labels now; serial becomes the running serial after the job's last piece.
bool writeSortInformation(OutputRun& run, qint64& serial, bool created, ListBackup& listBefore)
{
    const bool test = run.mailing.uspsTestMode;
    const QString choice = jobdata::prefs::saveResults.text(run.context.settings);
    if (!test && (choice == u"0" || choice == u"1"))
        return writeIntoList(run, serial, created, listBefore);
    if (test || choice == u"2" || choice == u"3")
        return separateOutputPath(run, serial);
    return false;
}

// A job that failed keeps nothing: the list goes back to what it was, the last mailing's files
// stay, and the job's serials are free again (serialsTaken: the job reserved or counted serials).
void abandonJob(jobdata::Mailing& mailing, jobdata::Settings& settings, ListBackup& listBefore, bool serialsTaken,
                const QString& serialBefore)
{
    const bool listBack = listBefore.putBack();
    if (!listBack)
        platform::warning(listNotPutBackMessage(mailing.pieces.listPath));
    presort::discardJobFiles(mailing);
    // Serials that stay in a list not put back are spent.
    if (serialsTaken && listBack) {
        jobdata::mailtype::nextSerial.set(settings, serialBefore);
        try {
            settings.mailtypeList.save();
        } catch (const platform::FileError&) {
            // The serials stay spent; a number handed out twice is worse than one skipped.
        }
    }
}

} // namespace


OutputResult OutFile(jobdata::Mailing& mailing, jobdata::Context& context, const OutputRequest& request)
{
    jobdata::Settings& settings = context.settings;
    // The job's label data file and manifest are made in the job folder, beside its sort results
    // file, and replace the last mailing's only once every file of the job is written.
    if (!mailing.jobFilesOpen)
        presort::openJobFiles(mailing);

    const bool test = mailing.uspsTestMode;
    const bool created = serialsCreated(mailing, settings);
    qint64 serial = firstSerialOfJob(mailing, settings);
    const qint64 limit = serialLimit(settings);

    // A test run steps through the certification combinations; the user's own class and extra
    // services come back afterwards, before the settings file is saved.
    std::optional<labels::TestCycleSnapshot> testSettings;
    if (test)
        testSettings = labels::takeTestCycleSnapshot(mailing.category, settings);

    const QString serialBefore = jobdata::mailtype::nextSerial.text(settings);
    const bool reserve = created && !test;
    if (reserve)
        reserveSerials(mailing.pieces, settings, serial, limit);

    OutputRun run{mailing, context, request, {}, false};
    bool printNow = false;
    ListBackup listBefore;
    try {
        printNow = writeSortInformation(run, serial, created, listBefore);
        if (testSettings) {
            labels::restoreTestCycleSnapshot(mailing.category, settings, *testSettings, true);
            testSettings.reset();
        }
        if (created)
            keepNextSerial(settings, serial, limit);

        // Every record line has gone where it belongs; the manifest is made from the label data file
        // alone, so the lines (the largest part of a big mailing in memory) are let go before it.
        mailing.pieces.pieceRecord.clear();

        // The manifest is made from this job's label data only.
        if (run.labelsWritten && request.writeManifest)
            request.writeManifest();

        presort::commitJobFiles(mailing);
        run.written.labelFile = run.labelsWritten ? labels::labelFilePath(mailing) : QString();
    } catch (...) {
        abandonJob(mailing, settings, listBefore, created || reserve, serialBefore);
        if (testSettings)
            labels::restoreTestCycleSnapshot(mailing.category, settings, *testSettings, true);
        throw;
    }
    return {printNow, run.written};
}

void emptyTables(jobdata::Mailing& mailing)
{
    jobdata::PieceTable& pieces = mailing.pieces;
    mailing.tables.emptyJobTables();
    pieces.pieceZip.assign(1, 0);
    pieces.pieceRecord.clear();
    pieces.serialNumberList.assign(1, 0);
    pieces.pieceCity = QStringList{QStringLiteral("0")};
    pieces.rejectList = QStringList{QString()};
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(QCursor(Qt::ArrowCursor));
    listio::releaseWorkbook();
    mailing.list.type.clear();
}

} // namespace output
