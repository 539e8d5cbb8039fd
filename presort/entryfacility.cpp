/*
 * Turns a home ZIP code into its SCF and, where there is one, a second facility. The prefix is
 * looked up in the SCF chart first, and without a hit there the result stays at its invalid
 * defaults.
 */
#include "presort/entryfacility.h"

#include "presort/referencetables.h"

#include <QRegularExpression>
#include <cstdlib>

namespace presort {

QString stripNumbers(const QString& text)
{
    QString out;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            out += c;
    }
    return out;
}

EntryFacilities lookUpEntryFacilities(const jobdata::ReferenceTables& references, const QString& homeZip)
{
    EntryFacilities f;
    static const QRegularExpression fiveDigits(QStringLiteral("^\\d\\d\\d\\d\\d$"));
    if (!fiveDigits.match(homeZip).hasMatch())
        return f;
    // Integer division drops the last two digits: 77001 gives 770, and 00501 gives 5.
    const int prefix = homeZip.toInt() / 100;
    const int scf = prefix > 0 && prefix < 1000 ? chartValue(references.scfChart, prefix) : 0;
    if (scf == 0)
        return f;
    f.valid = true;
    f.scf = scf;
    f.scfName = stripNumbers(listLine(references.scfList, std::abs(scf)));
    for (int i = 1; i <= 999; ++i) {
        // Padding to three digits writes prefix 5 as " 005".
        if (chartValue(references.scfChart, i) == scf)
            f.scfPrefixes += QStringLiteral(" %1").arg(i, 3, 10, QLatin1Char('0'));
    }
    const int asf = chartValue(references.asfChart, prefix);
    if (asf > 0) {
        f.kind = EntryFacilities::Kind::Asf;
        // Digits go first, so the four characters dropped are counted in the stripped label.
        f.facilityName = stripNumbers(listLine(references.asfList, asf)).mid(4);
        return f;
    }
    const int ndc = chartValue(references.ndcChart, prefix);
    if (ndc > 0) {
        f.kind = EntryFacilities::Kind::Ndc;
        f.facilityName = stripNumbers(listLine(references.ndcList, ndc)).mid(4);
    }
    return f;
}

} // namespace presort
