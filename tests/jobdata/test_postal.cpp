/*
 * Checks the short codes that stand for postal values in text: each code is turned into its enum
 * value and back, and texts that are no code must raise an error with a fixed message. Two
 * templates do the work for the five types. They take the conversion functions as pointers, so a
 * test is little more than its table of codes. The empty text is a valid code in each type and
 * stands for a value not set.
 */
#include "jobdata/postal.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One row of a code table. Codes are plain Latin-1 text, which is why the round trip can compare
// them through QLatin1String.
template <typename Enum>
struct CodeCase {
    const char* text;
    Enum value;
};

// Every code both ways: the text a file carries gives the value, and the value gives back exactly
// that text.
template <typename Enum>
void expectRoundTrip(const std::vector<CodeCase<Enum>>& cases, QString (*toText)(Enum),
                     Enum (*fromText)(const QString&))
{
    for (const auto& c : cases) {
        // The checks below sit in a shared loop, so a failure's own position would not tell which
        // code it was. The trace adds the text.
        SCOPED_TRACE(c.text);
        // Both directions are needed: reading alone would not notice a value that is written with
        // the code of its neighbour.
        EXPECT_EQ(fromText(QLatin1String(c.text)), c.value);
        EXPECT_EQ(toText(c.value), QLatin1String(c.text));
    }
}

// A text that is no code of the type: the message names it and what it was read as.
template <typename Enum>
void expectRejected(const char* text, Enum (*fromText)(const QString&), const char* message)
{
    SCOPED_TRACE(text);
    // Only a ConversionError counts as the refusal. An exception of another type leaves the helper
    // and fails the test.
    try {
        // Read as UTF-8, not Latin-1 as above, because one of the rejected texts has a letter
        // outside ASCII.
        fromText(QString::fromUtf8(text));
        // Reached only when the conversion accepted the text. Without this line such a case would
        // pass unnoticed.
        ADD_FAILURE() << "no error for " << text;
    } catch (const platform::ConversionError& e) {
        // The whole message is compared byte by byte, so the quoted text must come back unchanged,
        // blanks included, and in UTF-8.
        EXPECT_STREQ(e.what(), message);
    }
}

} // namespace

// A value added to the type needs its row here, as the table is written by hand and nothing
// compares it with the enum.
TEST(PostalCodes, LevelsConvertBothWays)
{
    using L = jobdata::Level;
    expectRoundTrip<L>({{"", L::NotSet},
                        {"5DGS", L::FiveDigitScheme},
                        {"5DG", L::FiveDigit},
                        {"3DGS", L::ThreeDigitScheme},
                        {"3DG", L::ThreeDigit},
                        {"SCF", L::Scf},
                        {"ADC", L::Adc},
                        {"AADC", L::Aadc},
                        {"ASF", L::Asf},
                        {"NDC", L::Ndc},
                        {"MADC", L::MixedAdc},
                        {"MAAD", L::MixedAadc},
                        {"MNDC", L::MixedNdc},
                        {"OMX", L::OriginMixed}},
                       jobdata::levelText, jobdata::levelFromText);
}

// SCF, NDC and MNDC are codes of both level types, while the 5-digit level is "5D" here and "5DG"
// there. The two conversions are therefore not interchangeable.
TEST(PostalCodes, PriceLevelsConvertBothWays)
{
    using P = jobdata::PriceLevel;
    expectRoundTrip<P>({{"", P::NotSet},
                        {"5D", P::FiveDigit},
                        {"SCF", P::Scf},
                        {"NDC", P::Ndc},
                        {"MNDC", P::MixedNdc},
                        {"MD", P::Mixed},
                        {"PRESORT", P::Presort},
                        {"5B", P::FiveDigitBarcoded},
                        {"3B", P::ThreeDigitBarcoded},
                        {"3D", P::ThreeDigit},
                        {"AB", P::AadcBarcoded},
                        {"AD", P::Adc},
                        {"MB", P::MixedBarcoded},
                        {"BB", P::MixedBB},
                        {"BS", P::MixedBS}},
                       jobdata::priceLevelText, jobdata::priceLevelFromText);
}

// "None" is a value of its own, a piece without destination entry, and must stay apart from the
// empty text, where nothing has been set.
TEST(PostalCodes, DestinationEntriesConvertBothWays)
{
    using E = jobdata::DestinationEntry;
    expectRoundTrip<E>({{"", E::NotSet}, {"DSCF", E::Dscf}, {"DNDC", E::Dndc}, {"None", E::None}},
                       jobdata::destinationEntryText, jobdata::destinationEntryFromText);
}

TEST(PostalCodes, ContainerKindsConvertBothWays)
{
    using K = jobdata::ContainerKind;
    expectRoundTrip<K>({{"", K::NotSet}, {"S", K::Sack}, {"T", K::Tray}}, jobdata::containerKindText,
                       jobdata::containerKindFromText);
}

// SMP and SMKP differ by one letter in the middle, so the code has to be compared as a whole.
TEST(PostalCodes, MailCategoriesConvertBothWays)
{
    using C = jobdata::Category;
    expectRoundTrip<C>({{"", C::NotSet},
                        {"SMKP", C::MarketingParcel},
                        {"SIP", C::MarketingIrregular},
                        {"SMP", C::MarketingMachinable},
                        {"LIP", C::LightweightIrregular},
                        {"LMP", C::LightweightMachinable},
                        {"BIP", C::BoundPrintedIrregular},
                        {"BMP", C::BoundPrintedMachinable},
                        {"FIP", C::FirstClassIrregular},
                        {"FMP", C::FirstClassMachinable}},
                       jobdata::categoryText, jobdata::categoryFromText);
}

// A code is read exactly as written: another case, a blank around it, a code of another type or
// a mere prefix is no code, and the message says which text failed as what.
TEST(PostalCodes, TextsThatAreNoCodeAreRejectedByName)
{
    // "5D" and "MD" are good price levels but no presort levels, and "5DG" is the reverse. "DSC"
    // and "SMK" are cut short, "ST" joins two valid letters, and "BIPÉ" is a valid code with one
    // letter too many, which also shows that the message keeps the accent.
    expectRejected("5dg", jobdata::levelFromText, "'5dg' is not a valid presort level.");
    expectRejected(" NDC", jobdata::levelFromText, "' NDC' is not a valid presort level.");
    expectRejected("5D", jobdata::levelFromText, "'5D' is not a valid presort level.");
    expectRejected("MD", jobdata::levelFromText, "'MD' is not a valid presort level.");
    expectRejected("5DG", jobdata::priceLevelFromText, "'5DG' is not a valid price level.");
    expectRejected("PRESORT ", jobdata::priceLevelFromText, "'PRESORT ' is not a valid price level.");
    expectRejected("NONE", jobdata::destinationEntryFromText, "'NONE' is not a valid destination entry.");
    expectRejected("DSC", jobdata::destinationEntryFromText, "'DSC' is not a valid destination entry.");
    expectRejected("s", jobdata::containerKindFromText, "'s' is not a valid container type.");
    expectRejected("ST", jobdata::containerKindFromText, "'ST' is not a valid container type.");
    expectRejected("SMK", jobdata::categoryFromText, "'SMK' is not a valid mail category.");
    expectRejected("FCM", jobdata::categoryFromText, "'FCM' is not a valid mail category.");
    expectRejected("BIPÉ", jobdata::categoryFromText, "'BIPÉ' is not a valid mail category.");
}
