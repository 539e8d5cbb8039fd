// The container paragraph of the mail preparation instructions: the sentence that says what to
// make up, the tag picture with its labelling sentence, the discounts and what the container holds.
#include "reports/reports.h"
#include "reports/tablecolumns.h"
#include "reports/tagcard.h"

#include "jobdata/jobtables.h"
#include "jobdata/mailcategory.h"
#include "jobdata/settingslines.h"
#include "platform/text.h"
#include "reports/postagelines.h"

#include <set>

namespace reports {

namespace {

// Writes the text and picture that introduce one container and reports how its contents are to be
// listed. The container's level is turned into words, the opening sentence is drawn, then the tag
// card with its labelling sentence, the discount lines beside it and a last sentence about the
// contents. The drawing position and the piece sequence belong to the caller and carry on from
// container to container. The returned word is "bundle" or "none", and the caller uses it to
// choose between bundle sentences with ZIP lists and ZIP lists alone.
struct LevelWords {
    QString level;
    QString destination;
};

// The level word and the destination phrase of a container's level.
LevelWords levelWords(const jobdata::Bag& b)
{
    using jobdata::Level;
    // Read before the switch because both the levels printed as their code and the fallback after
    // the switch need it.
    const QString code = jobdata::levelText(b.bagLevel);
    const QString remaining = QStringLiteral("the remaining zip codes");
    switch (b.bagLevel) {
    case Level::MixedAdc:
        return {QStringLiteral("mixed adc"), remaining};
    case Level::MixedAadc:
        return {QStringLiteral("mixed aadc"), remaining};
    case Level::MixedNdc:
        return {QStringLiteral("mixed ndc"), remaining};
    case Level::Ndc:
    case Level::Asf:
    case Level::Aadc:
    case Level::Adc:
    case Level::OriginMixed:
    case Level::Scf:
        // The code serves twice here: with code "ADC" and destination "100" the level word is
        // "ADC" and the destination phrase "ADC 100".
        return {code, code + u' ' + b.bagDest};
    case Level::ThreeDigitScheme:
        return {QStringLiteral("3-digit scheme"), QStringLiteral("scheme ") + b.bagDest};
    case Level::ThreeDigit:
        return {QStringLiteral("3-digit"), b.bagDest};
    case Level::FiveDigitScheme:
        return {QStringLiteral("5-digit scheme"), QStringLiteral("scheme ") + b.bagDest};
    case Level::FiveDigit:
        return {QStringLiteral("5-digit"), b.bagDest};
    case Level::NotSet:
        break;
    }
    // A level the instructions have no words for is named by its code.
    return {code, b.bagDest};
}

// The comparison is case-sensitive, so only levels printed as their upper-case code match. "ADC"
// gives "an ADC", while "mixed adc" and "5-digit" keep "a".
bool takesAn(const QString& levelWord)
{
    for (const char* w : {"ASF", "ADC", "AADC", "SCF", "OMX", "NDC"})
        if (levelWord == QLatin1String(w))
            return true;
    return false;
}

// Barcoded and plain prices of one level share a word, so mixing them does not count as different
// discounts. An unset price gives an empty string, which presortDiscountWord leaves out.
QString presortWordOf(jobdata::PriceLevel price)
{
    using jobdata::PriceLevel;
    switch (price) {
    case PriceLevel::FiveDigitBarcoded:
    case PriceLevel::FiveDigit:
        return QStringLiteral("5-Digit");
    case PriceLevel::ThreeDigitBarcoded:
    case PriceLevel::ThreeDigit:
        return QStringLiteral("3-Digit");
    case PriceLevel::Scf:
        return QStringLiteral("SCF");
    case PriceLevel::Adc:
        return QStringLiteral("ADC");
    case PriceLevel::AadcBarcoded:
        return QStringLiteral("AADC");
    case PriceLevel::Ndc:
        return QStringLiteral("NDC");
    case PriceLevel::MixedBarcoded:
    case PriceLevel::MixedNdc:
    case PriceLevel::Mixed:
    case PriceLevel::MixedBB:
    case PriceLevel::MixedBS:
        return QStringLiteral("Mixed");
    case PriceLevel::Presort:
        return QStringLiteral("Presort");
    case PriceLevel::NotSet:
        break;
    }
    return QString();
}

// Pieces of Marketing Mail, Parcel Select Lightweight, machinable Bound Printed Matter and
// irregular Bound Printed Matter of 160 oz or more go into their containers loose.
bool bundled(const jobdata::MailCategory& category, const jobdata::Settings& settings)
{
    if (category.isMarketingMail || category.isLightweight || category.mailCategory == jobdata::Category::BoundPrintedMachinable)
        return false;
    // Both sides are fixed-point amounts, so the limit is scaled by amountPerDollar too. A piece
    // of 159.9 oz is bundled and one of exactly 160 oz is not.
    if (category.mailCategory == jobdata::Category::BoundPrintedIrregular)
        return parseAmount(jobdata::mailtype::pieceWeight.text(settings)) < 160 * amountPerDollar;
    return true;
}

// Draws a text at x on y, set smaller when it would run past the right edge of the paper.
void textToEdge(printing::Printout& out, int x, int y, const QString& text)
{
    printing::Canvas& c = out.canvas();
    // Shrinking changes the canvas font itself, so the size is kept here and put back after
    // drawing; otherwise one long sentence would make later text smaller as well.
    const double size = c.fontSize();
    shrinkToFit(c, {text}, c.pageWidth() - x, 6);
    c.textOut(x, y, text);
    c.setFontSize(size);
}

} // namespace

// Collects the distinct words of the packages' prices and names the discount only when exactly one
// remains. FiveDigit with FiveDigitBarcoded gives "5-Digit"; adding ThreeDigit gives "Various". No
// packages, or only unset prices, also give "Various".
QString presortDiscountWord(const jobdata::JobTables& tables, const std::vector<int>& packages)
{
    std::set<QString> words;
    for (const int p : packages) {
        const QString word = presortWordOf(tables.package(p).pkgPrice);
        if (!word.isEmpty())
            words.insert(word);
    }
    return words.size() == 1 ? *words.begin() : QStringLiteral("Various");
}

// Moves curY past the paragraph even when the page is not being drawn, so that page breaks fall in
// the same places whichever pages are printed. On return curX and curY stand where the container's
// list begins.
QString containerParagraph(const jobdata::Mailing& mailing, const jobdata::Context& context, printing::Printout& out,
                           int i, const std::vector<int>& packages, int& curX, int& curY, int& pieceSeq)
{
    // Used both in the room asked of the page and in the card's offset below the labelling
    // sentence, so the two change together.
    constexpr double labelLine = 16;  // points
    const jobdata::MailCategory& category = mailing.category;
    printing::Canvas& c = out.canvas();
    const jobdata::Bag& b = mailing.tables.bag(i);
    const QString roboto = QStringLiteral("Roboto");
    const bool sack = b.bagType == jobdata::ContainerKind::Sack;
    // The leading space lets both words drop out for other containers: a sack reads "Make a
    // 3-digit sack totaling", anything else "Make 3-digit totaling".
    QString typeWord = sack ? QStringLiteral(" sack") : QString();
    QString article = sack ? QStringLiteral(" a") : QString();
    const LevelWords words = levelWords(b);

    // The paragraph and its picture go on one page.
    const bool ownPage = jobdata::prefs::sackPerPage.isTrue(context.settings) && i > 1;
    // The last sentence starts about 210 points below the incoming curY (6 + 20 + 16 + 94 + 74),
    // and 16 more hold its line. Moving anything below means checking this sum. The first
    // container is exempt from a page of its own because it follows the section's heading.
    if (ownPage || out.pageBreak(curY, out.dy(210 + labelLine)) != printing::Printout::Break::Fits) {
        if (out.printPageCount() < out.range.toPage)
            header(out, headerTitle(true), false, curX, curY);
        else
            printing::printCancelled = true;
    }
    // The word returned here has no effect on the list, since the caller tests printCancelled
    // before it draws any package.
    if (printing::printCancelled)
        return QStringLiteral("bundle");

    curY += out.dy(6);
    c.setFont(roboto, 16, printing::Bold);
    if (!article.isEmpty() && takesAn(words.level))
        article = QStringLiteral(" an");
    if (out.drawing())
        textToEdge(out, out.dx(36), curY,
                   QStringLiteral("Make") + article + u' ' + words.level + typeWord + QStringLiteral(" totaling ")
                       + QString::number(b.bagCount) + (b.bagCount >= 2 ? QStringLiteral(" pieces") : QStringLiteral(" piece"))
                       + QStringLiteral(" in ") + words.destination + u':');
    curY += out.dy(20);
    curX = out.dx(54);

    c.setFont(roboto, 13, printing::Regular);
    // From here on typeWord is "this sack" or just "this", and it is never empty, which the
    // capitalising of its first letter further down relies on.
    typeWord = QStringLiteral("this") + typeWord;
    if (out.drawing())
        c.textOut(curX, curY, QStringLiteral("Label ") + typeWord + QStringLiteral(" as:"));

    // The card stands below the labelling sentence: beside it, the sentence would run into the
    // card's outline.
    const int cardY = curY + out.dy(labelLine);
    drawTagCard(mailing, context, out, i, out.dx(155.52), cardY, pieceSeq, TagOutline::Solid);
    // Goes back up beside the card: 114.9156 + 14 - 35 puts curY about 94 points below the card's
    // top, and the discount lines and the closing sentence are placed from there.
    curY = cardY + out.dy(114.9156 + 14) - out.dy(35);
    // The card is drawn on the same canvas, so the font is set again rather than assumed
    // unchanged.
    c.setFont(roboto, 13, printing::Regular);

    const bool threeClasses = category.isMarketingMail || category.isBoundPrinted || category.isLightweight;
    if (out.drawing()) {
        // Beside the card: the lines share one size, as large as lets the longest reach the edge.
        QStringList lines{QStringLiteral("All pieces in ") + typeWord + QStringLiteral(" are in the"),
                          threeClasses ? QStringLiteral("following postage categories:")
                                       : QStringLiteral("following postage category:")};
        // Offsets in points, one for each entry of lines; the two lists must grow together.
        // Without the entry discount the presort line still stands at 46, leaving the place at 32
        // blank.
        QList<double> at{0, 12};
        if (threeClasses) {
            lines << QStringLiteral("Entry Discount: ") + jobdata::destinationEntryText(b.bagEntry);
            at << 32;
        }
        lines << QStringLiteral("Presort Discount: ") + presortDiscountWord(mailing.tables, packages);
        at << 46;
        const int x = out.dx(414);
        shrinkToFit(c, lines, c.pageWidth() - x, 6);
        for (qsizetype n = 0; n < lines.size(); ++n)
            c.textOut(x, curY + out.dy(at[n]), lines[n]);
        c.setFontSize(13);
    }

    typeWord[0] = typeWord[0].toUpper();
    // Set before the sentence is measured, because bold text is wider and the fit to the edge must
    // be worked out in the style that is drawn.
    c.setFontStyle(printing::Bold);
    const bool inBundles = bundled(category, context.settings);
    if (out.drawing())
        textToEdge(out, out.dx(45), curY + out.dy(74),
                   inBundles ? typeWord + QStringLiteral(" should contain the following bundles. Each bundle must be"
                                                         " rubber-banded separately:")
                             : typeWord + QStringLiteral(" should contain the following zip codes, which should not be"
                                                         " bundled:"));
    c.setFontStyle(printing::Regular);
    curX = out.dx(36);
    curY += out.dy(94);
    // "none" makes the caller leave out the sentence for each package and run the ZIP codes on in
    // one list.
    return inBundles ? QStringLiteral("bundle") : QStringLiteral("none");
}

} // namespace reports
