#include "statements/totals.h"

#include "jobdata/settingslines.h"
#include "jobdata/statementfile.h"

namespace statements {

namespace {

using jobdata::currencyText;
using jobdata::fixedText;
using jobdata::parseAmount;
using jobdata::roundAmount;

// The millionth of a dollar the amounts get before they are formatted, so that a total ending
// in half a cent shows the cent above it.
constexpr Amount nudge = 100;

// An incentive or fee text as an amount; empty, zero or negative counts as none.
Amount claimed(const QString& text)
{
    if (text.trimmed().isEmpty())
        return 0;
    const Amount v = parseAmount(text);
    return v > 0 ? v : 0;
}

} // namespace

TotalsInput totalsInput(const jobdata::Mailing& mailing, const jobdata::Settings& settings, Amount lowestPiecePrice)
{
    namespace st = jobdata::statement;
    const jobdata::MailCategory& category = mailing.category;
    TotalsInput in;
    in.postageType = jobdata::postageType(settings);
    in.affixedChoice = st::affixedPrice.text(settings);
    in.incentive = st::incentiveAmt.text(settings);
    in.fee = st::feeAmt.text(settings);
    in.permitDueText = st::permitDue.text(settings);
    in.lowestPiecePrice = lowestPiecePrice;
    in.validPieces = mailing.pieces.pieceCount - mailing.pieces.rejectCount;
    in.firstClass = category.isFirstClass;
    in.nonprofit = jobdata::mailtype::priceCategory.text(settings) != u"0";
    in.sizeCategoryOne = jobdata::mailtype::sizeCategory.text(settings) == u"1";
    in.imprintOnly = category.isBoundPrinted || category.isLightweight;
    return in;
}

FrontTotals frontTotals(Amount total, const TotalsInput& in)
{
    FrontTotals out;
    const Amount t2 = roundAmount(total + nudge, 2);
    out.subtotal = currencyText(total + nudge, 2);
    const Amount incentive = claimed(in.incentive);
    const Amount fee = claimed(in.fee);
    if (incentive > 0)
        out.incentive = currencyText(incentive + nudge, 2);
    if (fee > 0)
        out.fee = currencyText(fee + nudge, 2);
    const Amount net = t2 - incentive + fee;

    if (in.imprintOnly || in.postageType == jobdata::postageImprint) {
        out.netDueAmount = roundAmount(net, 2);
        out.netDue = currencyText(net, 2);
        return out;
    }

    Amount due = 0;
    if (in.affixedChoice == jobdata::affixedCorrect) {
        out.affixedChoice = in.affixedChoice;
        out.affixedTotal = currencyText(total + nudge, 2);
        due = fee - incentive;
    } else if (in.affixedChoice == jobdata::affixedLowest || in.affixedChoice == jobdata::affixedNeither) {
        out.affixedChoice = in.affixedChoice;
        const bool lowest = in.affixedChoice == jobdata::affixedLowest;
        // The affixed price per piece: the lowest price of the mailing, or the smallest stamp
        // amount the mailer puts on every piece.
        Amount perPiece = in.lowestPiecePrice;
        if (!lowest) {
            if (in.firstClass)
                perPiece = parseAmount(in.sizeCategoryOne ? QStringLiteral(".15") : QStringLiteral(".25"));
            else
                perPiece = parseAmount(in.nonprofit ? QStringLiteral(".05") : QStringLiteral(".10"));
        }
        const Amount affixed = perPiece * in.validPieces;
        out.affixedPc = QString::number(in.validPieces);
        out.affixedPer = lowest ? fixedText(perPiece, 3) : fixedText(perPiece + nudge, 2);
        out.affixedTotal = lowest ? currencyText(affixed, 2) : currencyText(affixed + nudge, 2);
        due = net - (affixed + nudge);
    } else {
        // No choice stored: nothing is affixed, everything is due at the permit.
        due = net;
    }
    out.netDueAmount = roundAmount(due, 2);
    out.netDue = currencyText(due, 2);
    // Only money still due (or to be refunded) at the permit names it; a net due that shows as
    // $0.00 does not.
    if (out.netDueAmount != 0)
        out.permitDue = in.permitDueText;
    return out;
}

} // namespace statements
