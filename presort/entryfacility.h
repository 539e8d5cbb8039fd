#pragma once
// The sorting centres that serve a mailer's home ZIP code: its SCF with the 3-digit prefixes the SCF
// serves, and the ASF or else the NDC that gives a smaller destination-entry discount. The mailer
// dialog explains these, and the manifest tells NDC entry from ASF entry by the kind found here.
#include "jobdata/referencedata.h"

#include <QString>

namespace presort {

struct EntryFacilities {
    enum class Kind { None, Asf, Ndc };
    bool valid = false;       // the ZIP code has an SCF
    int scf = 0;              // the SCF's number in the SCF chart
    QString scfName;          // "HOUSTON TX " (its label without digits)
    QString scfPrefixes;      // " 770 772 773" (every prefix the SCF serves, ascending)
    Kind kind = Kind::None;   // the second facility: ASF when the prefix has one, else NDC, else none
    QString facilityName;     // its label without digits and without its first four characters
};

// Characters other than the digits 0 to 9.
QString stripNumbers(const QString& text);

// Looks up a five-digit home ZIP code in the reference tables; a text that is not five
// digits, or a prefix without an SCF, gives an invalid result.
EntryFacilities lookUpEntryFacilities(const jobdata::ReferenceTables& references, const QString& homeZip);

} // namespace presort
