// Shipping labels as the user gets them: printed to PDF and read back (texts with pdftotext,
// barcodes with zbarimg from each label's place on the sheet), and as ZPL sent to a stand-in lp.
#include "jobdata/jobdata.h"
#include "jobdata/context.h"
#include "jobdata/settingslines.h"
#include "labels/labels.h"
#include "platform/platform.h"
#include "printing/printingtest.h"
#include "shipping/labelbarcode.h"
#include "shipping/labelprint.h"
#include "shipping/zpl.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace shipping;

namespace {

// A tracking string for a ZIP+4 and serial: "420" + ZIP, "92", code 001, Mailer ID 912345678,
// the 7-digit serial and its check digit.
QString tracking(const QString& zip9, int serial)
{
    const QString code = QStringLiteral("92001912345678") + QString::number(serial).rightJustified(7, u'0');
    return QStringLiteral("420") + zip9 + code + labels::mod10checksum(code);
}

QString pieceLine(QStringList fields)
{
    while (fields.size() < labels::labelFieldCount)
        fields << QString();
    return fields.join(u'\t');
}

QString header()
{
    return QStringList{QStringLiteral("0"), QStringLiteral("USPS TRACKING # EP"), QStringLiteral("ELECTRONIC SERVICE REQUESTED"),
                       QStringLiteral("ACME PARTS"), QStringLiteral("1 DOCK ROAD"), QString(),
                       QStringLiteral("HOUSTON TX 77001"), QStringLiteral("imprint"), QStringLiteral("HOUSTON"),
                       QStringLiteral("TX"), QStringLiteral("1234"), QStringLiteral("1")}
        .join(u'\t');
}

// One piece of the fixture: its line and what must be read back from its label.
struct Piece {
    QString line;
    QString trackingString;
    QStringList texts;
};

std::vector<Piece> fixturePieces()
{
    std::vector<Piece> pieces;
    const auto add = [&](QStringList fields, const QString& zip9, int serial, QStringList texts) {
        const QString t = tracking(zip9, serial);
        while (fields.size() < labels::labelFieldCount)
            fields << QString();
        fields[labels::FieldTracking] = t;
        pieces.push_back({pieceLine(fields), t, texts});
    };
    // Full name, second address line, the ZIP as listed, a bundle with a short label text.
    add({QString(), QString(), QStringLiteral("MARY JONES"), QStringLiteral("JONES FARM"), QStringLiteral("12 ELM ST"),
         QStringLiteral("APT 4"), QStringLiteral("AUSTIN"), QStringLiteral("TX"), QString(), QStringLiteral("78701-1234"),
         QString(), QString(), QString(), QStringLiteral("ORDER 1001"), QStringLiteral("1"), QString(), QString(),
         QStringLiteral("7"), QStringLiteral("5D 787")},
        QStringLiteral("787011234"), 11,
        {QStringLiteral("MARY JONES"), QStringLiteral("AUSTIN TX 78701-1234"), QStringLiteral("***"),
         QStringLiteral("ORDER 1001 - Bundle 7, Sack 1, Sheet 1")});
    // No name at all, the combined city and state, ZIP 5 and ZIP+4 columns.
    add({QString(), QString(), QString(), QStringLiteral("BOLT WORKS"), QStringLiteral("9 IRON WAY"), QString(), QString(),
         QString(), QStringLiteral("DALLAS, TX"), QString(), QStringLiteral("75201"), QStringLiteral("0042"), QString(),
         QString(), QStringLiteral("1")},
        QStringLiteral("752010042"), 12, {QStringLiteral("BOLT WORKS"), QStringLiteral("DALLAS TX 75201-0042"),
                                          QStringLiteral("Sack 1, Sheet 1")});
    // A company name far wider than the label: cut, never wrapped.
    add({QStringLiteral("AL"), QStringLiteral("PINE"), QString(),
         QStringLiteral("THE EXCEEDINGLY LONG NAMED INTERNATIONAL CONSOLIDATED WIDGET CORPORATION"),
         QStringLiteral("5 OAK AVE"), QString(), QStringLiteral("EL PASO"), QStringLiteral("TX"), QString(),
         QStringLiteral("79901"), QString(), QString(), QString(), QString(), QStringLiteral("2")},
        QStringLiteral("799010000"), 13, {QStringLiteral("AL PINE"), QStringLiteral("THE EXCEEDINGLY LONG"),
                                          QStringLiteral("EL PASO TX 79901"), QStringLiteral("Sack 2, Sheet 1")});
    // Characters a label printer would take for commands.
    add({QStringLiteral("SAM"), QStringLiteral("^XZ~JA"), QString(), QString(), QStringLiteral("1 ^FS^XA_ ST"), QString(),
         QStringLiteral("WACO"), QStringLiteral("TX"), QString(), QStringLiteral("76701"), QString(), QString(), QString(),
         QString(), QStringLiteral("2")},
        QStringLiteral("767010000"), 14, {QStringLiteral("SAM ^XZ~JA"), QStringLiteral("1 ^FS^XA_ ST"),
                                          QStringLiteral("WACO TX 76701"), QStringLiteral("Sack 2, Sheet 1")});
    add({QStringLiteral("ANN"), QStringLiteral("LEE"), QString(), QString(), QStringLiteral("3 BAY RD"), QString(),
         QStringLiteral("TYLER"), QStringLiteral("TX"), QString(), QStringLiteral("75701"), QString(), QString(),
         QString(), QStringLiteral("ORDER 1005"), QStringLiteral("3")},
        QStringLiteral("757010000"), 15, {QStringLiteral("ANN LEE"), QStringLiteral("ORDER 1005 - Sack 3, Sheet 2")});
    return pieces;
}

// The label file of the fixture: the header, the pieces, and an empty line for a rejected piece
// after the second piece.
void writeLabelFile(const jobdata::Mailing& mailing, const std::vector<Piece>& pieces)
{
    QStringList lines{header()};
    for (size_t k = 0; k < pieces.size(); ++k) {
        lines << pieces[k].line;
        if (k == 1)
            lines << QString();
    }
    labels::saveLabelFile(mailing, lines);
}

class ShippingLabels : public printingtest::PrintingTest {
protected:
    void SetUp() override
    {
        for (jobdata::SettingsList* list : context.settings.all())
            list->setLines(jobdata::defaultSettingsLines(list->fileName()));
        jobdata::legalSizeAsked = false;
        platform::folders().supportFolder = home.path() + QStringLiteral("/support/");
        QDir().mkpath(platform::folders().supportFolder);
    }
    void TearDown() override
    {
        jobdata::legalSizeAsked = false;
    }

    // The text of one label's place (position 1-4) on a page of a PDF.
    static QString labelText(const QString& pdf, int page, int position)
    {
        const int x = position == 1 || position == 3 ? 19 : 309;
        const int y = position <= 2 ? 73 : 508;
        return QString::fromUtf8(printingtest::run(
            QStringLiteral("pdftotext"),
            {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page), QStringLiteral("-x"),
             QString::number(x), QStringLiteral("-y"), QString::number(y), QStringLiteral("-W"), QStringLiteral("286"),
             QStringLiteral("-H"), QStringLiteral("430"), QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
    }

    // What zbarimg reads in one label's place, rendered at 300 dpi.
    QString labelBarcode(const QString& pdf, int page, int position)
    {
        const double k = 300.0 / 72;
        const int x = position == 1 || position == 3 ? 19 : 309;
        const int y = position <= 2 ? 73 : 508;
        const QString prefix = home.path() + QStringLiteral("/label");
        printingtest::run(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-f"), QString::number(page),
                           QStringLiteral("-l"), QString::number(page), QStringLiteral("-x"), QString::number(int(x * k)),
                           QStringLiteral("-y"), QString::number(int(y * k)), QStringLiteral("-W"),
                           QString::number(int(286 * k)), QStringLiteral("-H"), QString::number(int(430 * k)),
                           QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, prefix});
        return QString::fromLatin1(printingtest::run(QStringLiteral("zbarimg"),
                                                     {QStringLiteral("--nodbus"), QStringLiteral("-q"), prefix + QStringLiteral(".png")}))
            .trimmed();
    }

protected:
    // The mailing whose labels are printed, and the settings they are printed with.
    jobdata::Mailing mailing;
    jobdata::Context context;
};

} // namespace

TEST_F(ShippingLabels, PrintedToPdfEveryBarcodeReadsBackInLabelOrder)
{
    const std::vector<Piece> pieces = fixturePieces();
    writeLabelFile(mailing, pieces);
    prompts().queue(QStringLiteral("OK"));   // print dialog
    prompts().queue(QStringLiteral("OK"));   // legal paper message
    prompts().queue(QStringLiteral("OK"));   // page setup
    // No pending manifest: nothing asked.
    EXPECT_EQ(PrintLabels(mailing, context.settings, false, false), UploadChoice::NotAsked);
    // Five labels, four to a sheet: the dialog offers both sheets, and all of them print.
    EXPECT_EQ(prompts().texts(), QStringList({QStringLiteral("pages 1 to 2, 1 copy"), legalPaperMessage(), QString()}))
        << prompts().texts().join(u'|').toStdString();
    const QStringList files = printing::takePrintedFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(printingtest::pdfPages(files[0]), 2);
    EXPECT_EQ(printingtest::pdfPageSize(files[0]).left(13), QStringLiteral("612 x 1008 pt"));
    EXPECT_TRUE(files[0].contains(QStringLiteral("Zelmoro Shipping Labels")));

    // The rejected piece takes no place: piece 3 is in position 3 of sheet 1, piece 5 starts sheet 2.
    for (size_t k = 0; k < pieces.size(); ++k) {
        const int page = int(k) / 4 + 1;
        const int position = int(k) % 4 + 1;
        SCOPED_TRACE(QStringLiteral("piece %1").arg(k + 1).toStdString());
        const QString& t = pieces[k].trackingString;
        EXPECT_EQ(labelBarcode(files[0], page, position),
                  QStringLiteral("CODE-128:") + t.left(12) + QChar(0x1d) + t.mid(12));
        const QString text = labelText(files[0], page, position);
        for (const QString& expected : pieces[k].texts)
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
        EXPECT_TRUE(text.contains(groupedPackageCode(t))) << text.toStdString();
        for (const QString& fixed : {QStringLiteral("USPS STANDARD MAIL"), QStringLiteral("PRSRT STD"),
                                     QStringLiteral("PERMIT NO 1234"), QStringLiteral("ELECTRONIC SERVICE REQUESTED"),
                                     QStringLiteral("USPS TRACKING # EP"), QStringLiteral("ACME PARTS")})
            EXPECT_TRUE(text.contains(fixed)) << fixed.toStdString() << "\n" << text.toStdString();
    }
    // The long company name is cut at the label's edge, not wrapped onto another line.
    EXPECT_FALSE(labelText(files[0], 1, 3).contains(QStringLiteral("CORPORATION")));
    // Nothing runs over a label's edge, not even the large class banner.
    for (const printingtest::Word& word : printingtest::pdfWords(files[0])) {
        const bool left = word.xMin >= 19 && word.xMax <= 19 + 285.84;
        const bool right = word.xMin >= 309 && word.xMax <= 309 + 285.84;
        EXPECT_TRUE(left || right) << word.text.toStdString() << " " << word.xMin << "-" << word.xMax;
    }
    // The imprint, return address and recipient lines stand closer than their type: they are set
    // smaller, so that no word runs into another.
    const QStringList collisions = printingtest::pdfCollisions(files[0]);
    EXPECT_TRUE(collisions.isEmpty()) << collisions.mid(0, 10).join(u'\n').toStdString();
    // No label beyond the pieces: the second sheet's lower half is empty.
    EXPECT_TRUE(labelText(files[0], 2, 3).trimmed().isEmpty());
}

namespace {

// The line of a label's text that holds the text, trimmed; empty when none does.
QString lineWith(const QString& label, const QString& text)
{
    for (const QString& line : label.split(u'\n'))
        if (line.contains(text))
            return line.trimmed();
    return {};
}

} // namespace

// Every field a label fits to its line, as long as a list may hold it (a first name of 50,000
// characters, a company, address, city and order of two million each), prints as the same field
// of an ordinary length would: the same characters kept, on two labels that read back alike.
TEST_F(ShippingLabels, HugeFieldsAreCutAsOrdinaryLongFieldsAre)
{
    const auto repeatedTo = [](const QString& words, qsizetype size) { return words.repeated(size / words.size() + 1).left(size); };
    struct Fitted {
        int field;
        QString words;
        qsizetype huge;
    };
    const std::vector<Fitted> fitted{{labels::FieldFirstName, QStringLiteral("ALEXANDRA "), 50000},
                                     {labels::FieldCompany, QStringLiteral("WIDGET CORPORATION OF AMERICA "), 2 << 20},
                                     {labels::FieldAddress, QStringLiteral("1234 NORTHWEST MAIN STREET "), 2 << 20},
                                     {labels::FieldCity, QStringLiteral("SAN FRANCISCO "), 2 << 20},
                                     {labels::FieldOrderInfo, QStringLiteral("ORDER 1234 "), 2 << 20}};
    const QString t = tracking(QStringLiteral("787011234"), 21);
    const auto piece = [&](bool huge) {
        QStringList fields(labels::labelFieldCount);
        fields[labels::FieldLastName] = QStringLiteral("SMITH");
        fields[labels::FieldState] = QStringLiteral("TX");
        fields[labels::FieldZip] = QStringLiteral("78701-1234");
        fields[labels::FieldContainer] = QStringLiteral("1");
        fields[labels::FieldTracking] = t;
        for (const Fitted& f : fitted)
            fields[f.field] = repeatedTo(f.words, huge ? f.huge : 150);
        return pieceLine(fields);
    };
    // A state of a list's own far wider than the line gives way before the ZIP code.
    const auto longState = [&](bool huge) {
        QStringList fields = piece(false).split(u'\t');
        fields[labels::FieldState] = repeatedTo(QStringLiteral("TEXAS "), huge ? 2 << 20 : 150);
        return pieceLine(fields);
    };
    // A last name far wider than the line: the first name gives way to it, then it is cut itself.
    const auto longLast = [&](bool huge) {
        QStringList fields = piece(false).split(u'\t');
        fields[labels::FieldFirstName] = QStringLiteral("ALEXANDRA");
        fields[labels::FieldLastName] = repeatedTo(QStringLiteral("MONTGOMERY "), huge ? 2 << 20 : 150);
        return pieceLine(fields);
    };
    labels::saveLabelFile(mailing, {header(), piece(false), piece(true), longState(false), longState(true),
                                    longLast(false), longLast(true)});
    prompts().queue(QStringLiteral("OK"));   // print dialog
    prompts().queue(QStringLiteral("OK"));   // legal paper message
    prompts().queue(QStringLiteral("OK"));   // page setup
    EXPECT_EQ(PrintLabels(mailing, context.settings, false, false), UploadChoice::NotAsked);
    const QStringList files = printing::takePrintedFiles();
    ASSERT_EQ(files.size(), 1);
    const QString ordinary = labelText(files[0], 1, 1);
    const QString huge = labelText(files[0], 1, 2);
    EXPECT_EQ(huge, ordinary);
    // Each field is cut, to a start of itself, on one line of its own.
    const QStringList lines = ordinary.split(u'\n');
    for (const Fitted& f : fitted) {
        const QString start = f.words.left(8);
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(start); });
        ASSERT_NE(line, lines.end()) << start.toStdString() << "\n" << ordinary.toStdString();
        const QString text = line->trimmed();
        EXPECT_LT(text.size(), 150) << text.toStdString();
        EXPECT_GT(text.size(), 10) << text.toStdString();
    }
    EXPECT_TRUE(ordinary.contains(QStringLiteral(" SMITH"))) << ordinary.toStdString();
    EXPECT_TRUE(ordinary.contains(QStringLiteral(" TX 78701-1234"))) << ordinary.toStdString();
    EXPECT_TRUE(ordinary.contains(QStringLiteral("Sack 1, Sheet 1"))) << ordinary.toStdString();

    const QString ordinaryState = labelText(files[0], 1, 3);
    EXPECT_EQ(labelText(files[0], 1, 4), ordinaryState);
    const QString stateLine = lineWith(ordinaryState, QStringLiteral("TEXAS"));
    EXPECT_TRUE(stateLine.startsWith(QStringLiteral("TEXAS")) && stateLine.contains(QStringLiteral("78701-1234")))
        << ordinaryState.toStdString();
    EXPECT_FALSE(stateLine.contains(QStringLiteral("SAN FRAN"))) << stateLine.toStdString();

    const QString ordinaryLast = labelText(files[0], 2, 1);
    EXPECT_EQ(labelText(files[0], 2, 2), ordinaryLast);
    EXPECT_TRUE(lineWith(ordinaryLast, QStringLiteral("MONTGOMERY")).startsWith(QStringLiteral("MONTGOMERY")))
        << ordinaryLast.toStdString();
}

// Cancel on the progress window while the first sheet prints: as on a printer, the sheet printed
// before Cancel is kept, in a PDF that ends normally, and no further sheet is printed.
TEST_F(ShippingLabels, CancelKeepsTheSheetsPrintedBeforeIt)
{
    const std::vector<Piece> pieces = fixturePieces();
    ASSERT_GT(pieces.size(), 4u) << "two sheets";
    writeLabelFile(mailing, pieces);
    jobdata::legalSizeAsked = true;
    prompts().queue(QStringLiteral("OK"));   // print dialog
    // The click waits in the event queue until the progress window shows the first sheet.
    std::function<void()> clickCancel = [&] {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* d = qobject_cast<printing::CancelPrintDialog*>(w); d && d->isVisible()) {
                d->cancelButton()->click();
                return;
            }
        QTimer::singleShot(0, clickCancel);
    };
    QTimer::singleShot(0, clickCancel);
    EXPECT_EQ(PrintLabels(mailing, context.settings, false, false), UploadChoice::NotAsked);
    EXPECT_TRUE(printing::cancelPrintClicked);

    const QStringList files = printing::takePrintedFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(printingtest::pdfPages(files[0]), 1);
    EXPECT_TRUE(testsupport::readFile(files[0]).trimmed().endsWith("%%EOF"));
    for (int position = 1; position <= 4; ++position) {
        const QString& t = pieces[size_t(position - 1)].trackingString;
        EXPECT_EQ(labelBarcode(files[0], 1, position), QStringLiteral("CODE-128:") + t.left(12) + QChar(0x1d) + t.mid(12))
            << "position " << position;
    }
}

// The permit imprint of Bound Printed Matter and Parcel Select Lightweight: its widest line,
// "U.S. POSTAGE PAID", is set in the same size as the four other lines, and all five stay inside
// the imprint's box and apart from each other.
TEST_F(ShippingLabels, ThePermitImprintIsOneSizeWithinItsBox)
{
    for (const char* classCode : {"3", "4", "0"}) {
        SCOPED_TRACE(classCode);
        QStringList fields = header().split(u'\t');
        fields[0] = QString::fromLatin1(classCode);
        QStringList lines{fields.join(u'\t'), fixturePieces()[0].line};
        labels::saveLabelFile(mailing, lines);
        prompts().clear();
        prompts().queue(QStringLiteral("OK"));   // print dialog
        prompts().queue(QStringLiteral("OK"));   // legal paper message, the first time
        prompts().queue(QStringLiteral("OK"));   // page setup, the first time
        PrintLabels(mailing, context.settings, false, false);
        const QStringList files = printing::takePrintedFiles();
        ASSERT_EQ(files.size(), 1);
        std::vector<printingtest::Word> imprint;
        for (const printingtest::Word& w : printingtest::pdfWords(files[0]))
            if (w.page == 1 && w.xMin >= 19 + 170 && w.yMax <= 73 + 72)
                imprint.push_back(w);
        ASSERT_GE(imprint.size(), 7u);
        QStringList texts;
        for (const printingtest::Word& w : imprint) {
            texts << w.text;
            EXPECT_NEAR(w.yMax - w.yMin, imprint.front().yMax - imprint.front().yMin, 0.05) << w.text.toStdString();
            EXPECT_GE(w.xMin, 19 + 180) << w.text.toStdString();
            EXPECT_LE(w.xMax, 19 + 266.4) << w.text.toStdString();
            EXPECT_GE(w.yMin, 73 + 7.2) << w.text.toStdString();
            EXPECT_LE(w.yMax, 73 + 64.8) << w.text.toStdString();
        }
        if (QLatin1String(classCode) != QLatin1String("0")) {
            EXPECT_TRUE(texts.join(u' ').contains(QStringLiteral("U.S. POSTAGE PAID"))) << texts.join(u' ').toStdString();
        }
        const QStringList collisions = printingtest::pdfCollisions(files[0]);
        EXPECT_TRUE(collisions.isEmpty()) << collisions.mid(0, 10).join(u'\n').toStdString();
    }
}

// Every class's banners and permit imprint keep a margin inside the border around them: the
// class banner and the service banner inside the label's edges, the imprint's lines ("U.S.
// POSTAGE PAID", "FIRST CLASS MAIL") inside the imprint's frame. Texts too wide for that are set
// smaller.
TEST_F(ShippingLabels, BannersAndImprintKeepAMarginInsideTheirBorders)
{
    constexpr double margin = 3;  // points, at the least
    const double left = 19;
    const double top = 73;
    for (const char* classCode : {"0", "1", "3", "4"}) {
        SCOPED_TRACE(classCode);
        QStringList fields = header().split(u'\t');
        fields[0] = QString::fromLatin1(classCode);
        labels::saveLabelFile(mailing, {fields.join(u'\t'), fixturePieces()[0].line});
        prompts().clear();
        prompts().queue(QStringLiteral("OK"));   // print dialog
        prompts().queue(QStringLiteral("OK"));   // legal paper message, the first time
        prompts().queue(QStringLiteral("OK"));   // page setup, the first time
        PrintLabels(mailing, context.settings, false, false);
        const QStringList files = printing::takePrintedFiles();
        ASSERT_EQ(files.size(), 1);
        int imprint = 0;
        int banners = 0;
        for (const printingtest::Word& w : printingtest::pdfWords(files[0])) {
            if (w.page != 1 || w.xMin > left + 285.84)
                continue;
            if (w.xMin >= left + 170 && w.yMax <= top + 72) {
                ++imprint;
                EXPECT_GE(w.xMin, left + 180 + margin) << w.text.toStdString();
                EXPECT_LE(w.xMax, left + 266.4 - margin) << w.text.toStdString();
            }
            const bool classBanner = w.yMin >= top + 72 && w.yMax <= top + 102;
            const bool serviceBanner = w.yMin >= top + 295.2 && w.yMax <= top + 318;
            if (classBanner || serviceBanner) {
                ++banners;
                EXPECT_GE(w.xMin, left + margin) << w.text.toStdString();
                EXPECT_LE(w.xMax, left + 285.84 - margin) << w.text.toStdString();
            }
        }
        EXPECT_GE(imprint, 7);
        EXPECT_GE(banners, 4);
        const QStringList collisions = printingtest::pdfCollisions(files[0]);
        EXPECT_TRUE(collisions.isEmpty()) << collisions.mid(0, 10).join(u'\n').toStdString();
    }
}

// Cancel on the legal-paper page setup prints no labels: the status and a message say so and how
// to print them later, and no question offers to upload as if they were printed. The page setup
// comes again with the next print.
TEST_F(ShippingLabels, CancellingTheLegalPaperPageSetupSaysTheLabelsWereNotPrinted)
{
    writeLabelFile(mailing, fixturePieces());
    QFile manifest(platform::folders().supportFolder + QStringLiteral("ssfFile.manifest"));
    ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
    manifest.close();
    for (bool fromJob : {true, false}) {
        SCOPED_TRACE(fromJob);
        prompts().clear();
        jobdata::setStatusText(QStringLiteral("Saving File"));
        prompts().queue(QStringLiteral("OK"));       // print dialog
        prompts().queue(QStringLiteral("OK"));       // legal paper message
        prompts().queue(QStringLiteral("Cancel"));   // page setup
        EXPECT_EQ(PrintLabels(mailing, context.settings, fromJob, false), UploadChoice::NotAsked);
        EXPECT_EQ(prompts().texts(),
                  QStringList({QStringLiteral("pages 1 to 2, 1 copy"), legalPaperMessage(), QString(),
                               QStringLiteral("The shipping labels were not printed, because the page setup was "
                                              "cancelled.\r\rYou can print them later with \"Print Shipping Labels\" "
                                              "in the File menu, which then offers to upload your tracking file to "
                                              "USPS.")}));
        EXPECT_TRUE(printing::takePrintedFiles().isEmpty());
        EXPECT_EQ(jobdata::statusText(), fromJob ? QStringLiteral("Saving File\rShipping Labels Not Printed")
                                                 : QStringLiteral("Shipping Labels Not Printed"));
        EXPECT_FALSE(jobdata::legalSizeAsked);
    }
}

TEST_F(ShippingLabels, PageRangeAndTheLegalPaperQuestionOnce)
{
    const std::vector<Piece> pieces = fixturePieces();
    writeLabelFile(mailing, pieces);
    jobdata::legalSizeAsked = true;   // asked earlier in this session
    QFile manifest(platform::folders().supportFolder + QStringLiteral("ssfFile.manifest"));
    ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
    manifest.close();
    prompts().queue(QStringLiteral("OK pages 2-2"));
    prompts().queue(QStringLiteral("OK"));
    prompts().queue(QStringLiteral("No"));
    EXPECT_EQ(PrintLabels(mailing, context.settings, true, false), UploadChoice::Later);
    // The pages chosen leave the first sheet out: the user hears how many labels did not print.
    EXPECT_EQ(prompts().texts(),
              QStringList({QStringLiteral("pages 1 to 2, 1 copy"),
                           QStringLiteral("4 of the 5 shipping labels were not printed, because the pages you chose "
                                          "(2 to 2) leave them out.\r\rYou can print them with \"Print Shipping "
                                          "Labels\" in the File menu."),
                           uploadQuestion(false)}));
    const QStringList files = printing::takePrintedFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(printingtest::pdfPages(files[0]), 1);
    EXPECT_EQ(labelBarcode(files[0], 1, 1), QStringLiteral("CODE-128:") + pieces[4].trackingString.left(12)
                                                + QChar(0x1d) + pieces[4].trackingString.mid(12));
    EXPECT_TRUE(jobdata::statusText().endsWith(QStringLiteral("Printing Shipping Labels")));

    // Unattended: the upload is wanted without a question.
    prompts().clear();
    prompts().queue(QStringLiteral("OK"));
    EXPECT_EQ(PrintLabels(mailing, context.settings, false, true), UploadChoice::Now);
    EXPECT_EQ(prompts().texts(), QStringList({QStringLiteral("pages 1 to 2, 1 copy")}));
    printing::takePrintedFiles();
}

// Accepting the dialog as it opens prints every sheet the labels take; only pages that leave labels
// out are told of, with how many.
TEST_F(ShippingLabels, ThePresetRangeCoversEverySheetAndLeftOutLabelsAreCounted)
{
    const std::vector<Piece> pieces = fixturePieces();
    const int labelCount = 4 * 30 + 3;  // 31 sheets, the last one three labels
    QStringList lines{header()};
    for (int k = 0; k < labelCount; ++k)
        lines << pieces[std::size_t(k) % pieces.size()].line << QString();  // rejected pieces between
    labels::saveLabelFile(mailing, lines);
    jobdata::legalSizeAsked = true;

    prompts().queue(QStringLiteral("OK"));
    EXPECT_EQ(PrintLabels(mailing, context.settings, false, false), UploadChoice::NotAsked);
    EXPECT_EQ(prompts().texts(), QStringList({QStringLiteral("pages 1 to 31, 1 copy")}));
    QStringList files = printing::takePrintedFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(printingtest::pdfPages(files[0]), 31);
    const QString& last = pieces[std::size_t(labelCount - 1) % pieces.size()].trackingString;
    EXPECT_EQ(labelBarcode(files[0], 31, 3), QStringLiteral("CODE-128:") + last.left(12) + QChar(0x1d) + last.mid(12));

    const auto leftOut = [](const char* count, const char* from, const char* to) {
        return QStringLiteral("%1 of the 123 shipping labels were not printed, because the pages you chose (%2 to %3) "
                              "leave them out.\r\rYou can print them with \"Print Shipping Labels\" in the File "
                              "menu.")
            .arg(QLatin1String(count), QLatin1String(from), QLatin1String(to));
    };
    struct Case {
        const char* answer;
        int pages;
        QString message;  // empty: every label printed
    };
    const Case cases[] = {
        {"OK pages 1-31 copies 2", 31, QString()},
        {"OK pages 1-9", 9, leftOut("87", "1", "9")},
        {"OK pages 31-31", 1, leftOut("120", "31", "31")},
        {"OK pages 2-30", 29, leftOut("7", "2", "30")},
    };
    for (const Case& c : cases) {
        prompts().clear();
        prompts().queue(QString::fromLatin1(c.answer));
        EXPECT_EQ(PrintLabels(mailing, context.settings, false, false), UploadChoice::NotAsked);
        QStringList expected{QStringLiteral("pages 1 to 31, 1 copy")};
        if (!c.message.isEmpty())
            expected << c.message;
        EXPECT_EQ(prompts().texts(), expected) << c.answer;
        files = printing::takePrintedFiles();
        ASSERT_FALSE(files.isEmpty()) << c.answer;
        EXPECT_EQ(printingtest::pdfPages(files[0]), c.pages) << c.answer;
    }
}

TEST_F(ShippingLabels, MissingFileAndBadTrackingNumbersAreReported)
{
    EXPECT_EQ(PrintLabels(mailing, context.settings, false, false), UploadChoice::NotAsked);
    EXPECT_EQ(prompts().texts(), QStringList({noLabelFileMessage()}));

    prompts().clear();
    QStringList fields{QStringLiteral("A"), QStringLiteral("B")};
    while (fields.size() < labels::labelFieldCount)
        fields << QString();
    fields[labels::FieldTracking] = QStringLiteral("420123");
    labels::saveLabelFile(mailing, {header(), pieceLine(fields)});
    jobdata::legalSizeAsked = true;
    prompts().queue(QStringLiteral("OK"));
    EXPECT_EQ(PrintLabels(mailing, context.settings, false, false), UploadChoice::NotAsked);
    ASSERT_EQ(prompts().texts().size(), 2);
    EXPECT_TRUE(prompts().texts().at(1).startsWith(QStringLiteral("The labels could not be printed:")));
    EXPECT_TRUE(printing::takePrintedFiles().isEmpty());   // no half-printed document is kept
}

TEST(LabelBarcode, SymbolTextAndModuleWidths)
{
    EXPECT_EQ(labelBarcodeText(QStringLiteral("4207700112349200191234567800000018")),
              QStringLiteral("H5H2420770011234H29200191234567800000018") + QStringLiteral("80H6"));
    for (const char* bad : {"420770011234920019123456780000001", "42077001123492001912345678000000189",
                            "420770011234920019123456780000001X", ""})
        EXPECT_THROW(labelBarcodeText(QString::fromLatin1(bad)), std::invalid_argument) << bad;

    struct Case {
        int dpi;
        double scale;
        int narrow, wide;
    };
    for (const Case& c : {Case{300, 300 / 72.0, 4, 4}, Case{360, 5, 5, 5}, Case{600, 600 / 72.0, 8, 9},
                          Case{1200, 1200 / 72.0, 17, 18}, Case{2880, 40, 40, 43}, Case{500, 500 / 72.0, 7, 8}}) {
        EXPECT_EQ(labelModuleDots(c.dpi, c.scale, false), c.narrow) << c.dpi;
        EXPECT_EQ(labelModuleDots(c.dpi, c.scale, true), c.wide) << c.dpi;
    }
}

TEST_F(ShippingLabels, SampleLabelsCarryTheSavedMailerIdAndSerial)
{
    struct Case {
        const char* mailerId;
        const char* serial;
        QString id;      // as it enters the tracking string
        QString serialDigits;
    };
    for (const Case& c : {Case{"123456", "25", QStringLiteral("123456"), QStringLiteral("0000000025")},
                          Case{"1234567", "25", QStringLiteral("001234567"), QStringLiteral("0000025")},
                          Case{"912345678", "4321", QStringLiteral("912345678"), QStringLiteral("0004321")}}) {
        jobdata::mailer::mailerId.set(context.settings, QString::fromLatin1(c.mailerId));
        jobdata::mailtype::nextSerial.set(context.settings, QString::fromLatin1(c.serial));
        const QString data = sampleBarcodeData(context.settings);
        EXPECT_EQ(data.size(), 34) << c.mailerId;
        EXPECT_TRUE(data.startsWith(QStringLiteral("42077002970292") + labels::createStc(context.settings, true) + c.id + c.serialDigits))
            << data.toStdString();
        EXPECT_EQ(data.right(1), labels::mod10checksum(data.left(33)));
    }

    // Four labels of the sample on one legal sheet; the legal paper question only the first time.
    jobdata::mailer::mailerId.set(context.settings, QStringLiteral("123456"));
    jobdata::mailtype::nextSerial.set(context.settings, QStringLiteral("25"));
    const QString data = sampleBarcodeData(context.settings);
    for (int run = 1; run <= 2; ++run) {
        prompts().clear();
        prompts().queue(QStringLiteral("OK"));
        prompts().queue(QStringLiteral("OK"));
        prompts().queue(QStringLiteral("OK"));
        PrintSample(mailing, context.settings);
        EXPECT_EQ(prompts().texts().size(), run == 1 ? 3u : 1u);
        const QStringList files = printing::takePrintedFiles();
        ASSERT_EQ(files.size(), 1);
        EXPECT_EQ(printingtest::pdfPages(files[0]), 1);
        if (run == 2)
            break;
        EXPECT_TRUE(prompts().texts().at(1).endsWith(QStringLiteral("such as Quill #710776.")));
        EXPECT_EQ(labelBarcode(files[0], 1, 4), QStringLiteral("CODE-128:") + data.left(12) + QChar(0x1d) + data.mid(12));
        for (int position = 1; position <= 4; ++position) {
            const QString text = labelText(files[0], 1, position);
            for (const char* expected : {"JOHN SMITH", "BEST MANUFACTURING INC", "HOUSTON TX 77002-9702",
                                         "ORDER 3556 - Sheet 1", "USPS FIRST CLASS PKG"})
                EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
        }
    }
}
