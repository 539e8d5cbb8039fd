#pragma once
// Shipping labels: one 4x6 inch label on the printer canvas (four to a legal sheet), the label run
// over the label data file on an ordinary printer or a label printer (ZPL), and sample labels.
#include "jobdata/mailing.h"
#include "jobdata/settings.h"
#include "printing/printing.h"

#include <QString>
#include <QStringList>

namespace shipping {

// What the two label layouts share.
struct ClassTexts {
    QString banner;        // class banner of the canvas label
    QString imprintLine1;  // first line of the permit imprint
};
// The class banner and imprint line of a class code ("0", "1", "3", "4"; empty for others); a
// Marketing Mail imprint says whether the settings' price category is nonprofit.
ClassTexts classTexts(const jobdata::Settings& settings, const QString& classCode);
// The five lines of the permit imprint.
QStringList imprintLines(const QString& imprintLine1, const QString& permitCity,
                         const QString& permitState, const QString& permitNumber);
// City, state and ZIP text of a recipient from the piece fields (0-18).
struct CityLine {
    QString city;
    QString state;
    QString zip;
};
CityLine cityLine(const QStringList& fields);
// The footer after the order information: "Sack 3, Sheet 2", " Bundle 7, Sack 3, Sheet 2" or
// "Sheet 2" (First-Class and test runs), with " - " in front when there is order information.
QString footerText(const QStringList& fields, const QString& classCode, int sheet, bool testRun);
// The 22-digit package code of a tracking string in groups of four.
QString groupedPackageCode(const QString& tracking);

// The label's place on a legal sheet, 1 to 4: top left, top right, bottom left, bottom right.
// Draws one label of a piece line of the label data file with the 12 header fields, at a
// position of the sheet; sheet is the number its footer shows; a label of the USPS test run
// (testRun) carries the imprint and no sack. Throws std::invalid_argument when the piece's tracking
// number is not 34 digits. The settings give the extra services printed and the barcode's bar width.
void labelDetails(const jobdata::Settings& settings, printing::Canvas& canvas, const printing::PrintScale& scale,
                  const QString& pieceLine, const QStringList& header, int position, int sheet, bool testRun);

// The texts the label run shows.
QString noLabelFileMessage();
QString noDefaultPrinterMessage();
QString legalPaperMessage();
// When the legal-paper page setup was cancelled: no labels, and how to print them later.
QString labelsNotPrintedMessage();
// The print range starts after the last page of labels (labelPages of them).
QString noLabelsInRangeMessage(int fromPage, int toPage, int labelPages);
QString uploadQuestion(bool testRun);

// True for a label printer's name (it speaks ZPL): "ZEBRA" or "ZDESIGNER" in it.
bool isLabelPrinter(const QString& printerName);

// The pages labelCount labels take: one a page on a label printer, four to a sheet otherwise.
int labelPages(int labelCount, bool labelPrinter);
// How many of labelCount labels lie on the pages fromPage to toPage.
int labelsInPages(int labelCount, bool labelPrinter, int fromPage, int toPage);
// What the user is told when the pages chosen leave labels out.
QString labelsLeftOutMessage(int leftOut, int labelCount, int fromPage, int toPage);

// How a label run ends for the manifest waiting to go to USPS: NotAsked when no manifest waits or no
// labels were printed, Now when it is to be uploaded now, Later when the user said No.
enum class UploadChoice { NotAsked, Now, Later };

// Prints the labels of the label data file. The print dialog is preset to every page the labels
// take; pages chosen that leave labels out are followed by a message saying how many. appendStatus: the job's status line is added to the
// status area (true) or replaces it (false, from the menu). answerUploadYes: the command line runs
// unattended, so the upload question is not shown and counts as Yes. Returns whether the pending
// manifest is to be uploaded now. A USPS test run sets each test piece's class and services in the
// settings while its label prints, and puts them back at the end.
UploadChoice PrintLabels(jobdata::Mailing& mailing, jobdata::Settings& settings, bool appendStatus,
                         bool answerUploadYes);

// The 34-digit tracking string of the sample label, from the saved Mailer ID and next serial.
QString sampleBarcodeData(const jobdata::Settings& settings);
// The piece line of the sample label.
QString samplePieceLine(const jobdata::Settings& settings);
// Prints sample labels of the settings: four on a legal sheet, or one in ZPL, as the mailing's run
// (the USPS test run or not) would print them.
void PrintSample(const jobdata::Mailing& mailing, const jobdata::Settings& settings);

} // namespace shipping
