// Writing the sort information into a dBase mailing list.
#include "output/dbasewriter.h"

#include "jobdata/mailing.h"
#include "jobdata/piecetable.h"
#include "jobdata/progress.h"
#include "jobdata/settingslines.h"
#include "labels/labels.h"
#include "listio/columns.h"
#include "listio/dbase.h"
#include "listio/textlist.h"
#include "platform/prompts.h"
#include "platform/text.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>

namespace output {

namespace {

const QString paragraph = QStringLiteral("\r\r");

QString sixDigits(qint64 value)
{
    return QString::number(value).rightJustified(6, u'0');
}

// What the messages about the table call it.
QString tableKind()
{
    return QStringLiteral("dBase file");
}

QString tableChangedMessage(const QString& fileName)
{
    return listChangedMessage(tableKind(), fileName);
}

// The whole table in memory, with the place of each live record; the values are put into the
// copy, which then replaces the file.
class TableBytes {
public:
    TableBytes(const QString& path, const listio::DBaseHeader& header) : m_header(header)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw listio::ListReadError(listio::couldNotReadMessage(path));
        m_bytes = file.readAll();
        const qint64 end = m_header.headerLength + m_header.recordCount * m_header.recordLength;
        if (m_bytes.size() < end)
            throw listio::ListReadError(tableChangedMessage(QFileInfo(path).fileName()));
        m_live.reserve(std::size_t(m_header.recordCount));
        for (qint64 r = 0; r < m_header.recordCount; ++r) {
            const qint64 at = m_header.headerLength + r * m_header.recordLength;
            if (m_bytes.at(at) == ' ')
                m_live.push_back(at);
        }
    }

    int liveCount() const { return int(m_live.size()); }
    const QByteArray& bytes() const { return m_bytes; }

    // Puts a value into field `column` of the record of piece i, cut to the field's width and
    // padded with blanks. A column the table does not have is not written.
    void put(int piece, int column, const QString& value)
    {
        if (column < 0 || column >= m_header.fieldCount())
            return;
        const int width = m_header.widths[std::size_t(column)];
        QByteArray field = platform::toWindows1252(value).left(width);
        field.append(QByteArray(width - field.size(), ' '));
        std::memcpy(m_bytes.data() + recordAt(piece) + m_header.starts[std::size_t(column)], field.constData(),
                    std::size_t(width));
    }

    // The fields of the record of piece i as it now stands, each without its surrounding blanks.
    QStringList fields(int piece) const
    {
        const qint64 at = recordAt(piece);
        QStringList out;
        out.reserve(m_header.fieldCount());
        for (int f = 0; f < m_header.fieldCount(); ++f)
            out.append(listio::dBaseTrimmedValue(m_bytes.constData() + at + m_header.starts[std::size_t(f)],
                                                 m_header.widths[std::size_t(f)]));
        return out;
    }

private:
    qint64 recordAt(int piece) const { return m_live[std::size_t(piece - 1)]; }

    const listio::DBaseHeader& m_header;
    QByteArray m_bytes;
    std::vector<qint64> m_live;
};

// The serial of each placed piece, given in placement order; the running serial afterwards.
std::vector<qint64> serialsInPlacementOrder(const jobdata::Mailing& mailing, const jobdata::Settings& settings,
                                            const Placement& placement, qint64& running)
{
    std::vector<qint64> serialOf(std::size_t(mailing.pieces.pieceCount + 1), 0);
    const bool created = serialsCreated(mailing, settings);
    for (const int i : placement.order) {
        serialOf[std::size_t(i)] = pieceSerial(mailing.pieces, i, running, created);
        if (created)
            ++running;
    }
    return serialOf;
}

} // namespace

QString dBaseQuestion(bool sortColumns, const QString& listFileName, const QString& sequenceField,
                      bool trackingWritten, bool sortValuesWritten)
{
    const QString quoted = u'"' + listFileName + u'"';
    QString text;
    if (!trackingWritten) {
        text = sortColumns && sortValuesWritten
                   ? QStringLiteral("Zelmoro has saved your sorting information in the file named ")
                   : QStringLiteral("Zelmoro has prepared your mailing from the file named ");
        text += quoted + QStringLiteral(".");
        if (sortColumns && !sequenceField.isEmpty())
            text += QStringLiteral(" Using your mailing list software, you can now sort ") + quoted
                    + QStringLiteral(" in mailing order by sorting based on the columnn named \"") + sequenceField
                    + QStringLiteral("\".");
        text += paragraph + noTrackingNumbersWritten() + paragraph + QStringLiteral("Zelmoro");
    } else if (sortColumns) {
        text = QStringLiteral("Zelmoro has saved your sorting information and tracking numbers in the file named ")
               + quoted + QStringLiteral(".");
        // Without a sequence field there is no column to sort the table by.
        if (!sequenceField.isEmpty())
            text += QStringLiteral(" Using your mailing list software, you can now sort ") + quoted
                    + QStringLiteral(" in mailing order by sorting based on the columnn named \"") + sequenceField
                    + QStringLiteral("\".");
        text += paragraph + QStringLiteral("Zelmoro");
    } else {
        text = QStringLiteral("Zelmoro has saved your tracking numbers in the file named ") + quoted
               + QStringLiteral(", and");
    }
    return text + QStringLiteral(" is now ready to print your shipping labels.") + paragraph + printQuestionEnding();
}

WriterResult OutFiledBase(const jobdata::Mailing& mailing, const jobdata::Settings& settings, qint64 serial,
                          bool commandLineJob)
{
    const jobdata::PieceTable& pieces = mailing.pieces;
    const labels::LabelColumns columns = labels::listColumns(mailing);
    jobdata::Envelope(5);
    const QString path = pieces.listPath;
    const QString fileName = QFileInfo(path).fileName();
    const bool sortColumns = jobdata::prefs::saveResults.text(settings) == u"0";
    const bool byLabelOrder = jobdata::prefs::labelOrder.text(settings) == u"0";

    // The table must still be the one that was read, not changed by another program meanwhile (a
    // re-sort would give every record another's values), and, as a second guard, have the same
    // fields and as many live records as the job has pieces.
    refuseListChangedSinceRead(mailing, tableKind());
    const listio::DBaseHeader header = listio::readDBaseHeader(path);
    TableBytes table(path, header);
    if (table.liveCount() != pieces.pieceCount || header.bytes != mailing.list.dBaseHeader)
        throw listio::ListReadError(tableChangedMessage(fileName));

    const listio::ColumnRoles& roles = mailing.TColumnRoles;
    const int sortColumn = roles[listio::Role::sort];
    const int trayColumn = roles[listio::Role::tray];
    const int bundleColumn = roles[listio::Role::bundle];
    const int trackingColumn = roles[listio::Role::tracking];

    const Placement placement = placementPass(mailing);
    qint64 running = serial;
    const std::vector<qint64> serialOf = serialsInPlacementOrder(mailing, settings, placement, running);
    QStringList labelList = emptyLabelList(mailing, settings);
    const labels::LabelJob labelJob = labelJobOfSort(mailing, settings);

    int nextUnplaced = placement.placed() + 1;
    int step = 1;
    for (int i = 1; i <= pieces.pieceCount; ++i) {
        while (step < 6 && qint64(step) * pieces.pieceCount <= 5LL * i) {
            ++step;
            jobdata::Envelope(6 - step);
        }
        const int seq = placement.sequence[std::size_t(i)];
        if (seq == 0) {
            table.put(i, sortColumn, sixDigits(nextUnplaced++));
            table.put(i, trayColumn, QStringLiteral("00000"));
            table.put(i, bundleColumn, QStringLiteral("00000"));
            table.put(i, trackingColumn, QString());
            continue;
        }
        const int c = placement.container[std::size_t(i)];
        const int p = placement.package[std::size_t(i)];
        table.put(i, sortColumn, sixDigits(seq));
        table.put(i, trayColumn, fiveDigits(c));
        table.put(i, bundleColumn, fiveDigits(p));
        // The sort fields never hold the ZIP code (the column identification sees to that).
        const QStringList fields = table.fields(i);
        const QString zip9 = zipOfPiece(pieces, fields, i, columns);
        const qint64 pieceSerialValue = serialOf[std::size_t(i)];
        table.put(i, trackingColumn, trackingNumber(settings, zip9, pieceSerialValue));
        labelList[byLabelOrder ? seq : i] =
            labels::saveLabelData(labelJob, c, pieceSerialValue, zip9, QString::number(p), fields);
    }

    const bool sortValuesWritten = sortColumn >= 0 || trayColumn >= 0 || bundleColumn >= 0;
    const bool trackingWritten = trackingColumn >= 0;
    // A table without any of the fields is left as it is.
    if (sortValuesWritten || trackingWritten) {
        refuseListChangedSinceRead(mailing, tableKind());
        try {
            platform::writeFileAtomically(path, table.bytes());
        } catch (const platform::FileError& e) {
            throw listio::ListReadError(listNotSavedMessage(fileName, QString::fromUtf8(e.what())));
        }
    }
    labels::saveLabelFile(mailing, labelList);

    WriterResult result;
    result.serial = running;
    result.listWritten = sortValuesWritten || trackingWritten;
    const QString sequenceField =
        sortColumn >= 0 && sortColumn < header.fieldCount() ? header.names.at(sortColumn) : QString();
    result.printNow = commandLineJob
                      || platform::information(dBaseQuestion(sortColumns, fileName, sequenceField, trackingWritten,
                                                             sortValuesWritten),
                                               platform::PromptButtons::YesNo)
                             == platform::Answer::Yes;
    return result;
}

} // namespace output
