#include "jobdata/postal.h"

#include "platform/text.h"

#include <array>

namespace jobdata {

namespace {

// Each type's codes in enumerator order, so that a value's text is found by its index and a
// text's value by one pass over a handful of entries.
constexpr std::array<const char*, 14> levelCodes{"",    "5DGS", "5DG", "3DGS", "3DG",  "SCF",  "ADC",
                                      "AADC", "ASF", "NDC", "MADC", "MAAD", "MNDC", "OMX"};
constexpr std::array<const char*, 15> priceCodes{"",   "5D", "SCF", "NDC", "MNDC", "MD", "PRESORT", "5B",
                                                 "3B", "3D", "AB",  "AD",  "MB",   "BB", "BS"};
constexpr std::array<const char*, 4> entryCodes{"", "DSCF", "DNDC", "None"};
constexpr std::array<const char*, 3> kindCodes{"", "S", "T"};
constexpr std::array<const char*, 10> categoryCodes{"", "SMKP", "SIP", "SMP", "LIP", "LMP", "BIP", "BMP", "FIP", "FMP"};

static_assert(levelCodes.size() == std::size_t(Level::OriginMixed) + 1);
static_assert(priceCodes.size() == std::size_t(PriceLevel::MixedBS) + 1);
static_assert(entryCodes.size() == std::size_t(DestinationEntry::None) + 1);
static_assert(kindCodes.size() == std::size_t(ContainerKind::Tray) + 1);
static_assert(categoryCodes.size() == std::size_t(Category::FirstClassMachinable) + 1);

template <typename Enum, std::size_t N>
QString textOf(const std::array<const char*, N>& codes, Enum value)
{
    const auto i = std::size_t(value);
    return i < N ? QLatin1String(codes[i]) : QString();
}

template <typename Enum, std::size_t N>
Enum valueOf(const std::array<const char*, N>& codes, const QString& text, const char* what)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (text == QLatin1String(codes[i]))
            return Enum(i);
    }
    throw platform::ConversionError(QStringLiteral("'%1' is not a valid %2.").arg(text, QLatin1String(what)));
}

} // namespace

QString levelText(Level level)
{
    return textOf(levelCodes, level);
}

Level levelFromText(const QString& text)
{
    return valueOf<Level>(levelCodes, text, "presort level");
}

QString priceLevelText(PriceLevel price)
{
    return textOf(priceCodes, price);
}

PriceLevel priceLevelFromText(const QString& text)
{
    return valueOf<PriceLevel>(priceCodes, text, "price level");
}

QString destinationEntryText(DestinationEntry entry)
{
    return textOf(entryCodes, entry);
}

DestinationEntry destinationEntryFromText(const QString& text)
{
    return valueOf<DestinationEntry>(entryCodes, text, "destination entry");
}

QString containerKindText(ContainerKind kind)
{
    return textOf(kindCodes, kind);
}

ContainerKind containerKindFromText(const QString& text)
{
    return valueOf<ContainerKind>(kindCodes, text, "container type");
}

QString categoryText(Category category)
{
    return textOf(categoryCodes, category);
}

Category categoryFromText(const QString& text)
{
    return valueOf<Category>(categoryCodes, text, "mail category");
}

} // namespace jobdata
