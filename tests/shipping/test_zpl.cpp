// Labels for ZPL printers: the bytes of the label file, read back by a small parser of ZPL
// commands, and the file handed to a stand-in "lp" that records how it was called.
#include "jobdata/jobdata.h"
#include "jobdata/context.h"
#include "jobdata/settingslines.h"
#include "labels/labels.h"
#include "platform/platform.h"
#include "printing/printingtest.h"
#include "reports/printselect.h"
#include "shipping/labelprint.h"
#include "shipping/zpl.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace shipping;

namespace {

// A ZPL command and, for ^FD, the field's text with its ^FH hex escapes decoded.
struct Command {
    QString name;   // "^XA", "^FD", "~JA" ...
    QString data;   // parameters, or the decoded field text
};

// Reads ZPL as a printer does: a command starts at "^" or "~" and takes two characters; a field
// after ^FD runs to the next "^FS" (its "_XX" escapes decoded when ^FH came before it).
std::vector<Command> parseZpl(const QByteArray& bytes)
{
    std::vector<Command> out;
    const QString text = QString::fromLatin1(bytes);
    bool hex = false;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        if (c == u'\n') {
            ++i;
            continue;
        }
        EXPECT_TRUE(c == u'^' || c == u'~') << "stray text at " << i;
        const QString name = text.mid(i, 3);
        i += 3;
        if (name == u"^FD") {
            const qsizetype end = text.indexOf(QStringLiteral("^FS"), i);
            QByteArray raw = text.mid(i, end - i).toLatin1();
            if (hex) {
                QByteArray decoded;
                for (qsizetype k = 0; k < raw.size(); ++k) {
                    if (raw[k] == '_') {
                        decoded += char(raw.mid(k + 1, 2).toInt(nullptr, 16));
                        k += 2;
                    } else {
                        decoded += raw[k];
                    }
                }
                raw = decoded;
            }
            out.push_back({name, QString::fromUtf8(raw)});
            hex = false;
            i = end;
            continue;
        }
        qsizetype next = i;
        while (next < text.size() && text.at(next) != u'^' && text.at(next) != u'~' && text.at(next) != u'\n')
            ++next;
        out.push_back({name, text.mid(i, next - i)});
        hex = name == u"^FH";
        i = next;
    }
    return out;
}

QString piece(const QString& name, const QString& address, const QString& tracking)
{
    QStringList f(labels::labelFieldCount);
    f[labels::FieldFullName] = name;
    f[labels::FieldAddress] = address;
    f[labels::FieldCityState] = QStringLiteral("HOUSTON, TX");
    f[labels::FieldZip5] = QStringLiteral("77002");
    f[labels::FieldZip4] = QStringLiteral("9702");
    f[labels::FieldOrderInfo] = QStringLiteral("ORDER 7");
    f[labels::FieldContainer] = QStringLiteral("2");
    f[labels::FieldTracking] = tracking;
    f[labels::FieldPackage] = QStringLiteral("3");
    f[labels::FieldPackageLabel] = QStringLiteral("5D 770");
    return f.join(u'\t');
}

const QString trackingA = QStringLiteral("4207700297029200191234567800000018");
const QString trackingB = QStringLiteral("4207700297029200191234567800000025");
const QString hostileName = QStringLiteral("EVIL ^XZ^XA~JR CO");
const QString hostileAddress = QStringLiteral("1 MAIN ^FS^FO0,0^GB812,1218,812^FS_5E ~PS");

QStringList headerFields()
{
    return {QStringLiteral("1"), QStringLiteral("USPS TRACKING # EP"), QString(), QStringLiteral("ACME PARTS"),
            QString(), QStringLiteral("1 DOCK ROAD"), QStringLiteral("HOUSTON TX 77001"), QStringLiteral("imprint"),
            QStringLiteral("HOUSTON"), QStringLiteral("TX"), QStringLiteral("1234"), QStringLiteral("1")};
}

class ZplLabels : public printingtest::PrintingTest {
protected:
    void SetUp() override
    {
        for (jobdata::SettingsList* list : context.settings.all())
            list->setLines(jobdata::defaultSettingsLines(list->fileName()));
        jobdata::legalSizeAsked = false;
        platform::folders().supportFolder = home.path() + QStringLiteral("/support/");
        QDir().mkpath(platform::folders().supportFolder);
        m_oldPath = qgetenv("PATH");
    }
    void TearDown() override
    {
        jobdata::legalSizeAsked = false;
        qputenv("PATH", m_oldPath);
    }

    // A stand-in lp first on the PATH: it writes its arguments, one a line, and the file it was
    // given to the home folder, and ends with the given status and message.
    void installLp(int status, const QString& message = {})
    {
        const QString bin = home.path() + QStringLiteral("/bin");
        QDir().mkpath(bin);
        const QString script = QStringLiteral("#!/bin/sh\n"
                                              "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1/lp-args'\n"
                                              "cp \"$5\" '%1/lp-file'\n"
                                              "echo '%2' >&2\n"
                                              "exit %3\n")
                                   .arg(home.path(), message)
                                   .arg(status);
        testsupport::writeFile(bin + QStringLiteral("/lp"), script.toUtf8());
        QFile::setPermissions(bin + QStringLiteral("/lp"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(bin) + ':' + m_oldPath);
    }

protected:
    // The mailing whose labels are printed, and the settings they are printed with.
    jobdata::Mailing mailing;
    jobdata::Context context;

private:
    QByteArray m_oldPath;
};

} // namespace

TEST(Zpl, FieldTextsNeverBecomeCommands)
{
    struct Case {
        QString text;
        QString field;
    };
    for (const Case& c : {Case{QStringLiteral("HOUSTON TX"), QStringLiteral("^FH^FDHOUSTON TX^FS")},
                          Case{QStringLiteral("A^B~C_D"), QStringLiteral("^FH^FDA_5EB_7EC_5FD^FS")},
                          Case{QStringLiteral("\u00A9 \u00C9"), QStringLiteral("^FH^FD_C2_A9 _C3_89^FS")},
                          Case{QString(), QStringLiteral("^FH^FD^FS")}})
        EXPECT_EQ(zplField(c.text), c.field) << c.text.toStdString();
}

TEST_F(ZplLabels, LabelFileMatchesTheExpectedBytesAndParsesBack)
{
    jobdata::extras::restrictedDelivery.set(context.settings, QStringLiteral("t"));
    QStringList lines;
    labelDetailsZebra(context.settings, lines, piece(hostileName, hostileAddress, trackingA), headerFields(), 3, false);
    saveZebraFile(lines);
    const QByteArray bytes = testsupport::readFile(zebraLabelFilePath());
    EXPECT_EQ(bytes, testsupport::readFile(testsupport::fixture(QStringLiteral("shipping/first-class-label.zpl"))));

    const std::vector<Command> commands = parseZpl(bytes);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front().name, QStringLiteral("^XA"));
    EXPECT_EQ(commands.back().name, QStringLiteral("^XZ"));
    QStringList fields;
    int formats = 0;
    for (const Command& c : commands) {
        EXPECT_NE(c.name.at(0), u'~') << "a ~ command in the label";
        if (c.name == u"^FD")
            fields << c.data;
        formats += c.name == u"^XA";
    }
    EXPECT_EQ(formats, 1);
    // The hostile texts come back whole as field data.
    EXPECT_TRUE(fields.contains(hostileName));
    EXPECT_TRUE(fields.contains(hostileAddress));
    EXPECT_TRUE(fields.contains(QStringLiteral("HOUSTON TX 77002-9702")));
    EXPECT_TRUE(fields.contains(QStringLiteral("RESTRICTED DELIVERY")));
    EXPECT_TRUE(fields.contains(QStringLiteral("************* 5D 770")));
    EXPECT_TRUE(fields.contains(QStringLiteral(">;>8420770029702>89200191234567800000018")));
    EXPECT_TRUE(fields.contains(QStringLiteral("9200 1912 3456 7800 0000 18")));
    EXPECT_TRUE(fields.contains(QStringLiteral("ORDER 7 - Sheet 3")));
}

// A link planted at the label printer file's place is replaced; the file it led to stays as it was.
TEST_F(ZplLabels, ALinkAtTheLabelFileIsReplacedNotWrittenThrough)
{
    const QString elsewhere = home.path() + QStringLiteral("/elsewhere.txt");
    testsupport::writeFile(elsewhere, "keep me\n");
    QFile::remove(zebraLabelFilePath());
    ASSERT_TRUE(QFile::link(elsewhere, zebraLabelFilePath()));
    QStringList lines;
    labelDetailsZebra(context.settings, lines, piece(hostileName, hostileAddress, trackingA), headerFields(), 3, false);
    saveZebraFile(lines);
    EXPECT_FALSE(QFileInfo(zebraLabelFilePath()).isSymLink());
    EXPECT_TRUE(testsupport::readFile(zebraLabelFilePath()).startsWith("^XA\n"));
    EXPECT_EQ(testsupport::readFile(elsewhere), QByteArray("keep me\n"));
}

TEST_F(ZplLabels, LabelPrinterRunSendsTheFileRawToItsQueue)
{
    // A queue name a shell would split and run: lp must get it as one argument.
    const QString printer = QStringLiteral("ZDesigner GK420d; touch pwned");
    printing::setInstalledPrinters(printing::InstalledPrinters{{printer}, printer});
    printing::setActiveDestination(printer);
    // The label printer's canvas stands in for the queue: nothing may be drawn on it.
    auto recording = std::make_unique<printing::RecordingCanvas>();
    const printing::RecordingCanvas* canvas = recording.get();
    printing::setActiveCanvas(std::move(recording));
    labels::saveLabelFile(mailing, {QStringList(headerFields()).join(u'\t'), piece(QStringLiteral("ANN LEE"), QStringLiteral("3 BAY RD"), trackingA),
                           QString(), piece(hostileName, hostileAddress, trackingB)});
    installLp(0);
    // With a label printer installed the user is asked which printer takes the labels.
    QStringList chooserShown;
    reports::setPrintSelectAnswer([&](reports::TPrintSelectDlog& d) {
        chooserShown << d.windowTitle() << QString::number(d.printerlist->count())
                     << d.printerlist->currentText();
        return int(QDialog::Accepted);
    });
    prompts().queue(QStringLiteral("OK"));
    EXPECT_EQ(PrintLabels(mailing, context.settings, false, false), UploadChoice::NotAsked);
    EXPECT_EQ(chooserShown, QStringList({QStringLiteral("Choose the printer to print your labels."),
                                         QStringLiteral("2"), printer}));
    // No legal paper question for a label printer, which prints a label a page.
    EXPECT_EQ(prompts().texts(), QStringList({QStringLiteral("pages 1 to 2, 1 copy")}));
    EXPECT_EQ(testsupport::readFile(home.path() + QStringLiteral("/lp-args")),
              QByteArray("-d\n") + printer.toUtf8() + "\n-o\nraw\n" + zebraLabelFilePath().toUtf8() + "\n");
    EXPECT_FALSE(QFile::exists(home.path() + QStringLiteral("/pwned")));
    const QByteArray sent = testsupport::readFile(home.path() + QStringLiteral("/lp-file"));
    QStringList barcodes;
    int formats = 0;
    for (const Command& c : parseZpl(sent)) {
        formats += c.name == u"^XA";
        if (c.name == u"^FD" && c.data.startsWith(QStringLiteral(">;")))
            barcodes << c.data;
    }
    EXPECT_EQ(formats, 2);
    EXPECT_EQ(barcodes, QStringList({QStringLiteral(">;>8420770029702>89200191234567800000018"),
                                     QStringLiteral(">;>8420770029702>89200191234567800000025")}));
    EXPECT_TRUE(canvas->calls().empty());

    // A queue that refuses the job: the user is told, with lp's own words.
    prompts().clear();
    installLp(1, QStringLiteral("lp: The printer or class does not exist."));
    prompts().queue(QStringLiteral("OK pages 2-2"));
    EXPECT_EQ(PrintLabels(mailing, context.settings, false, false), UploadChoice::NotAsked);
    ASSERT_EQ(prompts().texts().size(), 3);
    EXPECT_EQ(prompts().texts().at(1), QStringLiteral("The labels could not be sent to the printer \"%1\".\r\r"
                                                      "lp: The printer or class does not exist.")
                                           .arg(printer));
    // A page a label: the range left the first label out.
    EXPECT_EQ(prompts().texts().at(2),
              QStringLiteral("1 of the 2 shipping labels were not printed, because the pages you chose (2 to 2) leave "
                             "them out.\r\rYou can print them with \"Print Shipping Labels\" in the File menu."));
    int sentFormats = 0;
    for (const Command& c : parseZpl(testsupport::readFile(home.path() + QStringLiteral("/lp-file"))))
        sentFormats += c.name == u"^XA";
    EXPECT_EQ(sentFormats, 1);   // only the second label was in the range
}

// A label printer prints a label a page: a mailing of more labels than the old fixed preset of 9999
// pages gets every label when the print dialog is accepted as it opens.
TEST_F(ZplLabels, ALabelPrinterGetsEveryLabelOfALargeMailing)
{
    const QString printer = QStringLiteral("Zebra ZP450");
    printing::setInstalledPrinters(printing::InstalledPrinters{{printer}, printer});
    printing::setActiveDestination(printer);
    printing::setActiveCanvas(std::make_unique<printing::RecordingCanvas>());
    reports::setPrintSelectAnswer([](reports::TPrintSelectDlog&) { return int(QDialog::Accepted); });
    const int labelCount = 10003;
    QStringList lines{QStringList(headerFields()).join(u'\t')};
    for (int k = 1; k <= labelCount; ++k)
        lines << piece(QStringLiteral("PIECE %1").arg(k), QStringLiteral("3 BAY RD"), trackingA);
    labels::saveLabelFile(mailing, lines);
    installLp(0);

    prompts().queue(QStringLiteral("OK"));
    EXPECT_EQ(PrintLabels(mailing, context.settings, false, false), UploadChoice::NotAsked);
    EXPECT_EQ(prompts().texts(), QStringList({QStringLiteral("pages 1 to 10003, 1 copy")}));
    QStringList names;
    for (const Command& c : parseZpl(testsupport::readFile(home.path() + QStringLiteral("/lp-file"))))
        if (c.name == u"^FD" && c.data.startsWith(QStringLiteral("PIECE ")))
            names << c.data;
    ASSERT_EQ(names.size(), labelCount);
    EXPECT_EQ(names.first(), QStringLiteral("PIECE 1"));
    EXPECT_EQ(names.last(), QStringLiteral("PIECE 10003"));
}

TEST_F(ZplLabels, ThePrinterChooserDecidesBetweenLabelPrinterAndSheets)
{
    const QString laser = QStringLiteral("Office Laser");
    const QString zebra = QStringLiteral("Zebra ZP450");
    printing::setInstalledPrinters(printing::InstalledPrinters{{laser, zebra}, laser});
    printing::setActiveDestination(laser);
    auto recording = std::make_unique<printing::RecordingCanvas>();
    const printing::RecordingCanvas* canvas = recording.get();
    printing::setActiveCanvas(std::move(recording));
    labels::saveLabelFile(mailing, {QStringList(headerFields()).join(u'\t'), piece(QStringLiteral("ANN LEE"), QStringLiteral("3 BAY RD"), trackingA)});
    installLp(0);
    const auto choose = [](const QString& name) {
        reports::setPrintSelectAnswer([name](reports::TPrintSelectDlog& d) {
            d.printerlist->setCurrentIndex(d.printerlist->findText(name));
            return int(QDialog::Accepted);
        });
    };

    // Cancel in the chooser: nothing printed, no print dialog, nothing sent.
    reports::setPrintSelectAnswer([](reports::TPrintSelectDlog&) { return int(QDialog::Rejected); });
    EXPECT_EQ(PrintLabels(mailing, context.settings, false, false), UploadChoice::NotAsked);
    EXPECT_TRUE(prompts().texts().isEmpty());
    EXPECT_TRUE(canvas->calls().empty());
    EXPECT_FALSE(QFile::exists(home.path() + QStringLiteral("/lp-file")));

    // The label printer chosen: its ZPL goes to its queue, the sheet canvas stays untouched.
    choose(zebra);
    prompts().queue(QStringLiteral("OK"));
    EXPECT_EQ(PrintLabels(mailing, context.settings, false, false), UploadChoice::NotAsked);
    EXPECT_EQ(printing::activeDestination(), zebra);
    EXPECT_TRUE(QFile::exists(home.path() + QStringLiteral("/lp-file")));
    EXPECT_TRUE(canvas->calls().empty());

    // The ordinary printer chosen although a label printer exists: labels on legal sheets.
    QFile::remove(home.path() + QStringLiteral("/lp-file"));
    choose(laser);
    prompts().clear();
    prompts().queue(QStringLiteral("OK"));
    prompts().queue(QStringLiteral("OK"));   // the legal paper message
    prompts().queue(QStringLiteral("OK"));   // and the page setup
    EXPECT_EQ(PrintLabels(mailing, context.settings, false, false), UploadChoice::NotAsked);
    EXPECT_EQ(printing::activeDestination(), laser);
    EXPECT_FALSE(QFile::exists(home.path() + QStringLiteral("/lp-file")));
    EXPECT_FALSE(canvas->calls().empty());
    EXPECT_TRUE(prompts().texts().contains(legalPaperMessage()));
}
