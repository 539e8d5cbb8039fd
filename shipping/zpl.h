#pragma once
// Shipping labels for label printers that speak ZPL: one format per label, written to the file
// zebraLabelFile.txt in the support folder and handed to the print queue unchanged ("lp -o raw").
#include "jobdata/settings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace shipping {

// A value as a ZPL field: "^FH^FD", the text with "_", "^", "~" and every character outside
// printable ASCII written as "_" and its hex bytes (UTF-8), then "^FS". An address can thus never
// start or end a command.
QString zplField(const QString& text);

// Appends the ZPL lines of one label (a piece line of the label data file, the 12 header fields
// and the sheet number its footer shows) to lines; a label of the USPS test run (testRun) carries
// the imprint and no sack. The extra services printed on it are those of the settings.
void labelDetailsZebra(const jobdata::Settings& settings, QStringList& lines, const QString& pieceLine,
                       const QStringList& header, int sheet, bool testRun);

// supportFolder + "zebraLabelFile.txt".
QString zebraLabelFilePath();
// Saves the lines (each ended by a line feed, ASCII) whole to zebraLabelFilePath(). Throws
// platform::FileError.
void saveZebraFile(const QStringList& lines);

// Sends a file to a print queue as it is: lp -d <printer> -o raw <file>, started directly (no
// shell sees the printer name). Returns an empty text on success, else what went wrong, for the
// user.
QString sendRawToPrinter(const QString& printer, const QString& path);

} // namespace shipping
