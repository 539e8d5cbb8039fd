// Tray and sack tags: a 3.5 x 2 inch card for every container, two across and five down on sheets
// of business-card stock, with the destination, the content line, the mailer and the 24-digit
// container barcode.
#include "reports/reports.h"
#include "reports/tagcard.h"

#include "jobdata/context.h"
#include "jobdata/jobtables.h"
#include "jobdata/mailing.h"
#include "jobdata/progress.h"
#include "jobdata/settingslines.h"
#include "labels/labels.h"
#include "platform/prompts.h"
#include "printing/fitting.h"
#include "presort/contentid.h"
#include "presort/referencetables.h"

#include <QRegularExpression>
#include <cstdlib>

namespace reports {

namespace {

// Accepts six digits, or nine digits starting with 9: 123456 and 912345678 pass, 812345678 and an
// empty ID do not.
bool validMailerId(const QString& id)
{
    static const QRegularExpression valid(QStringLiteral("^(\\d{6}|9\\d{8})$"));
    return valid.match(id).hasMatch();
}

} // namespace

void drawTagCard(const jobdata::Mailing& mailing, const jobdata::Context& context, printing::Printout& out, int i,
                 int x, int y, int& pieceSeq, TagOutline outline)
{
    printing::Canvas& canvas = out.canvas();
    const jobdata::Bag& bag = mailing.tables.bag(i);
    const bool drawing = out.drawing();
    const auto dx = [&](double p) { return out.dx(p); };
    const auto dy = [&](double p) { return out.dy(p); };

    QString contentLine = presort::cinVerbage(mailing.category, context.settings, bag.bagLevel);
    // The part of the label after the star goes on the content line. tagDestination cuts the same
    // part off, so it is not shown twice.
    if (const qsizetype star = bag.bagLabel.indexOf(u'*'); star >= 0)
        contentLine += u' ' + bag.bagLabel.mid(star + 1);
    const TagDestination destination = tagDestination(bag.bagLabel);
    const QString mailerId = jobdata::mailer::mailerId.text(context.settings);
    const QString code = labels::createSackCode(mailing, context.settings, i);
    const QString serialRange = QString::number(pieceSeq) + QStringLiteral(" - ")
                                + QString::number(pieceSeq + bag.bagCount - 1);
    const QString containerLine = QStringLiteral("Sack # ") + QString::number(i) + QStringLiteral(":  ")
                                  + QString::number(bag.bagCount) + QStringLiteral(" pc,") + QStringLiteral("  #")
                                  + serialRange;
    // Counted before the early return, so cards on pages that are not drawn still use up their
    // numbers. With pieceSeq at 101 and 50 pieces, this card reads 101 - 150 and the next one
    // starts at 151.
    pieceSeq += bag.bagCount;
    if (!drawing)
        return;

    canvas.setFontFamily(QStringLiteral("Arial"));
    canvas.setFontStyle(printing::Regular);
    if (outline != TagOutline::None) {
        const int left = x + dx(-4);
        // The box starts 4 points left of x and is 252 points wide. Subtracting left from the
        // right edge keeps that edge at x + dx(248), however left was rounded.
        const QRect box(left, y, x + dx(248) - left, dy(144));
        if (outline == TagOutline::Dashed)
            canvas.drawDashedRect(box);
        else
            canvas.drawRect(box);
    }
    // The destination line ends short of the large ZIP beside it: a long one is set smaller.
    canvas.setFontSize(27);
    // The ZIP is centred at 204.7536 points, so its left edge lies half its width before that. It
    // has to be measured here, while the size is still the 27 points it is drawn at below.
    const int zipLeft = x + dx(204.7536) - printing::roundHalfEven(canvas.RndTextWidth(destination.zip) / 2.0);
    canvas.setFontSize(11);
    // Taken at 11 points before the line may shrink, so the content line below keeps its height on
    // the card whatever the length of the destination.
    const int lineHeight = canvas.RndTextHeight(destination.line);
    printing::shrinkToWidth(canvas, {destination.line}, zipLeft - dx(4) - (x + dx(15.7536)), 6);
    canvas.textMiddle(x + dx(15.7536), y + dy(18.1008), destination.line);
    // shrinkToWidth may have left a smaller size, which is meant for the destination line alone.
    canvas.setFontSize(11);
    canvas.textOut(x + dx(15.7536), y + dy(26.1072) - printing::roundHalfEven(lineHeight / 2.0), contentLine);

    canvas.setFontSize(8);
    // The company line starts at 15.7536 points and may be 117.9 wide, so it ends by 133.6536,
    // just short of the mailer ID at 137.2536.
    const QString company = companyLine(canvas, jobdata::statement::holderName.text(context.settings), entrypoint(context), dx(117.9));
    canvas.textMiddle(x + dx(15.7536), y + dy(34.1136), company);
    const int companyHeight = canvas.RndTextHeight(company);
    canvas.textOut(x + dx(137.2536), y + dy(34.1136) - printing::roundHalfEven(companyHeight / 2.0), mailerId);

    canvas.setFontSize(27);
    canvas.textCentred(x + dx(204.7536), y + dy(16.0992), destination.zip);

    // A code of another length gets no bars; barcodeDigits then prints it below unchanged.
    if (code.size() == 24)
        printing::code128(canvas, out.scale, code, x + dx(38.88), y + dy(48.9168));

    canvas.setFontSize(8);
    canvas.textCentred(x + dx(126), y + dy(114.9156), barcodeDigits(code, mailerId.size() == 6));
    const int lineY = y + dy(114.9156 + 14);
    canvas.textOut(x + dx(15.48), lineY, containerLine);
    if (!mailing.jobId.isEmpty())
        canvas.textRight(x + dx(204.7536), lineY, QStringLiteral("Job ID: ") + mailing.jobId);
}

namespace {

// Fills the sheet row by row, left card first. rowY holds the top of the current row and is the
// position that counts: curY is reset from it for each card. Container numbers start at 1 and
// bagCounter is one past the last, so a counter of 1 prints no cards.
void printTagPages(const jobdata::Mailing& mailing, const jobdata::Context& context, printing::Printout& out)
{
    printing::Canvas& canvas = out.canvas();
    canvas.setFont(QStringLiteral("Roboto"), 16);
    canvas.setFillColor(Qt::black);
    canvas.setStroke(printing::Stroke{});
    int curX = 0;
    int curY = 0;
    int column = 1;
    int pieceSeq = 1;
    header(out, QStringLiteral("sacks"), true, curX, curY);
    int rowY = curY;
    canvas.setFontSize(13);
    const double leftMargin = canvas.getoffsets().x();
    for (int i = 1; i < mailing.tables.bagCounter(); ++i) {
        curY = rowY;
        // Both cards of a row ask for the same 144 points from the same rowY, so a row that has
        // room for its left card also has room for its right one.
        if (out.pageBreak(curY, out.dy(144)) == printing::Printout::Break::NewPage)
            header(out, QStringLiteral("sacks"), false, curX, curY);
        rowY = curY;
        if (out.printPageCount() <= out.range.toPage && !printing::printCancelled) {
            // The columns are 252 points apart, exactly a card's width, so with cutting boxes the
            // right edge of the left card (58 + 248 = 306) meets the left edge of the right one
            // (310 - 4 = 306).
            const int x = out.dx(column == 1 ? 58 : 310) - out.dx(leftMargin);
            drawTagCard(mailing, context, out, i, x, rowY, pieceSeq,
                        jobdata::prefs::tagCuttingBox.isTrue(context.settings) ? TagOutline::Dashed : TagOutline::None);
        }
        if (column == 2) {
            column = 1;
            rowY += out.dy(144);
        } else {
            column = 2;
        }
    }
}

} // namespace

QString missingMailerMessage()
{
    return QStringLiteral("Sorry, you must fill in your USPS Mailer ID and your company name before you can print"
                          " tags for a barcoded or parcel mailing.")
           + QStringLiteral(" Please go to the Mailer Information screen under Settings to do this.");
}

QString tagStockMessage()
{
    return QStringLiteral("Please put tag stock in your printer.\r\r"
                          "We recommend standard business card sheets, available from most office supply stores.\r\r"
                          "Click OK to print.");
}

// Names the place of entry from the first three digits of the post office ZIP, as looked up in the
// charts, or from the city, state and ZIP for other entry kinds. A ZIP shorter than five
// characters, or one whose first three are not a number, gives an empty text. 00601 looks up entry
// 6.
QString entrypoint(const jobdata::Context& context)
{
    const jobdata::Settings& settings = context.settings;
    const jobdata::ReferenceTables& references = context.references;
    const QString zip = jobdata::mailer::postOfficeZip.text(settings);
    if (zip.size() < 5)
        return QString();
    bool number = false;
    const int p = zip.left(3).toInt(&number);
    if (!number)
        return QString();
    const QString kind = jobdata::mailer::entryKind.text(settings);
    // Chart values may be negative (a marked prefix); the line is their absolute value.
    if (kind == u"1")
        return presort::listLine(references.scfList, std::abs(presort::chartValue(references.scfChart, p)));
    if (kind == u"2") {
        // Only a positive ASF entry selects an ASF; zero or a negative value falls back to the NDC
        // chart, where the sign is dropped.
        const int a = presort::chartValue(references.asfChart, p);
        QString facility = a > 0 ? presort::listLine(references.asfList, a)
                                 : presort::listLine(references.ndcList, std::abs(presort::chartValue(references.ndcChart, p)));
        // Removes the three letters and the character after them, leaving the bare place name.
        if (facility.startsWith(u"ADC") || facility.startsWith(u"NDC") || facility.startsWith(u"ASF"))
            facility.remove(0, 4);
        return facility;
    }
    return jobdata::mailer::postOfficeCity.text(settings) + u' ' + jobdata::mailer::postOfficeState.text(settings) + u' ' + zip;
}

// Splits a label into place and ZIP by counting from its end. DENVER CO 80202 gives DENVER CO and
// 80202; DENVER CO 802, with a space fourth from the end, gives 802.
TagDestination tagDestination(const QString& bagLabel)
{
    QString label = bagLabel;
    if (const qsizetype star = label.indexOf(u'*'); star >= 0)
        label.truncate(star);
    const qsizetype n = label.size();
    TagDestination d;
    if (n >= 4 && label.at(n - 4) == u' ') {
        // An exclamation mark before that space means two prefixes, of which the first is used:
        // DENVER CO 802! 803 gives 802. The chop by five below then takes the space, 802 and the
        // mark off the line, leaving DENVER CO.
        d.zip = n >= 8 && label.at(n - 5) == u'!' ? label.mid(n - 8, 3) : label.right(3);
        d.line = label.left(n - 4).toUpper();
        if (d.line.endsWith(u'!'))
            d.line.chop(5);
    } else {
        d.zip = label.right(5);
        // Six characters are the ZIP and its space. The clamp matters for short labels, since
        // left() with a negative count would return the whole label.
        d.line = label.left(std::max<qsizetype>(0, n - 6)).toUpper();
    }
    return d;
}

// Groups the digits as 9, 6 and 9 for a six-digit mailer ID and as 9, 9 and 6 otherwise.
QString barcodeDigits(const QString& code, bool sixDigitMailerId)
{
    if (code.size() != 24)
        return code;
    const int second = sixDigitMailerId ? 6 : 9;
    return code.left(9) + u' ' + code.mid(9, second) + u' ' + code.mid(9 + second);
}

// Shortens the company name, not the entry text. The width is tested in capitals because the line
// is printed so, and at the canvas's current font, which the caller must set first. When no start
// of the name fits, the entry is left out too.
QString companyLine(printing::Canvas& canvas, const QString& company, const QString& entry, int maxWidth)
{
    const QString fitted = printing::fittedStart(company, [&](const QString& start) {
        return canvas.RndTextWidth(start.toUpper() + u' ' + entry + u' ') <= maxWidth;
    });
    return fitted.isEmpty() ? QString() : fitted.toUpper() + u' ' + entry;
}

// Each check that can end the job comes before the status line and the printing. In a print-all
// run the tag preference is tested before the stock prompt, so a user who prints no tags is not
// asked for stock.
void traySackTags(const jobdata::Mailing& mailing, const jobdata::Context& context, printing::PrintRun& run)
{
    const jobdata::Settings& settings = context.settings;
    if (jobdata::statement::holderName.text(settings).isEmpty() || !validMailerId(jobdata::mailer::mailerId.text(settings))) {
        platform::warning(missingMailerMessage());
        return;
    }
    // NOWARN drops the stock prompt, but not the warning about missing mailer details.
    const bool askForStock = commandLineWord() != u"NOWARN";
    const QString title = mailing.printoutTitle(QStringLiteral("Sack Tags"));
    printing::Printout out(printing::ScaleModule::Reports, nullptr, &run);
    if (run.printAllMode) {
        if (!jobdata::prefs::printTags.isTrue(settings))
            return;
        if (askForStock && platform::information(tagStockMessage(), platform::PromptButtons::OKCancel) != platform::Answer::Ok)
            return;
        out.range = printing::printRunRange();
    } else {
        if (askForStock && platform::information(tagStockMessage(), platform::PromptButtons::OKCancel) != platform::Answer::Ok)
            return;
        if (!out.askRange(title))
            return;
    }
    if (!out.GetPrinterDPI())
        return;
    if (run.printAllMode)
        jobdata::addStatusLine(QStringLiteral("Printing Sack Tags"));
    // printTagPages keeps its counters local, so each call starts again at container 1 and piece
    // 1.
    out.printCopies(title, run.printAllMode, [&] { printTagPages(mailing, context, out); });
}

} // namespace reports
