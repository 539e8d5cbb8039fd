#pragma once
// The postal codes a mailing is sorted and priced by. The job tables, the mail category and every
// stage hold them as these types; the codes as texts ("5DG", "DSCF", "BIP" ...) appear only where a
// file or paper carries them, and each goes through the one pair of conversions of its type.
//
// A conversion from text takes the code exactly as written (no trimming, case as is); a text that
// is no code of the type throws platform::ConversionError. An empty text means "not set yet" and
// has an enumerator of its own.
#include <QString>

namespace jobdata {

// The presort level of a package or container. The sort makes 5DGS, 5DG, 3DG, SCF, ADC, ASF, NDC,
// MADC and MNDC; 3DGS, AADC, MAAD and OMX are codes the readers of the tables also know.
enum class Level : signed char {
    NotSet,            // ""
    FiveDigitScheme,   // "5DGS"
    FiveDigit,         // "5DG"
    ThreeDigitScheme,  // "3DGS"
    ThreeDigit,        // "3DG"
    Scf,               // "SCF"
    Adc,               // "ADC"
    Aadc,              // "AADC"
    Asf,               // "ASF"
    Ndc,               // "NDC"
    MixedAdc,          // "MADC"
    MixedAadc,         // "MAAD"
    MixedNdc,          // "MNDC"
    OriginMixed,       // "OMX"
};
QString levelText(Level level);
Level levelFromText(const QString& text);

// The price level of a package: empty until a level sets it, and left empty for packages no price
// rule covers. The sort sets 5D, SCF, NDC, MNDC, MD and PRESORT; the barcoded and other codes
// after them are codes the readers of the tables also know.
enum class PriceLevel : signed char {
    NotSet,              // ""
    FiveDigit,           // "5D"
    Scf,                 // "SCF"
    Ndc,                 // "NDC"
    MixedNdc,            // "MNDC"
    Mixed,               // "MD" (First-Class packages in mixed containers)
    Presort,             // "PRESORT" (Bound Printed Matter)
    FiveDigitBarcoded,   // "5B"
    ThreeDigitBarcoded,  // "3B"
    ThreeDigit,          // "3D"
    AadcBarcoded,        // "AB"
    Adc,                 // "AD"
    MixedBarcoded,       // "MB"
    MixedBB,             // "BB"
    MixedBS,             // "BS"
};
QString priceLevelText(PriceLevel price);
PriceLevel priceLevelFromText(const QString& text);

// The destination-entry price a container earns.
enum class DestinationEntry : signed char {
    NotSet,  // ""
    Dscf,    // "DSCF"
    Dndc,    // "DNDC"
    None,    // "None": no destination-entry price
};
QString destinationEntryText(DestinationEntry entry);
DestinationEntry destinationEntryFromText(const QString& text);

// What a container is. The sort makes sacks only.
enum class ContainerKind : signed char {
    NotSet,  // ""
    Sack,    // "S"
    Tray,    // "T"
};
QString containerKindText(ContainerKind kind);
ContainerKind containerKindFromText(const QString& text);

// The mail category of a mailing: the class, and the size or machinability within it.
enum class Category : signed char {
    NotSet,                  // ""
    MarketingParcel,         // "SMKP"
    MarketingIrregular,      // "SIP"
    MarketingMachinable,     // "SMP"
    LightweightIrregular,    // "LIP"
    LightweightMachinable,   // "LMP"
    BoundPrintedIrregular,   // "BIP"
    BoundPrintedMachinable,  // "BMP"
    FirstClassIrregular,     // "FIP"
    FirstClassMachinable,    // "FMP"
};
QString categoryText(Category category);
Category categoryFromText(const QString& text);

} // namespace jobdata
