#include "labels/labels.h"

#include "app/mailcategory.h"
#include "app/settings.h"

namespace labels {

void uspstestcycle(int i)
{
    // Piece 1 and piece 2 both take the first row; piece i of 2 to 70 takes row i - 1.
    std::string_view key = stcTable[0].key;
    if (i >= 2 && i <= 70)
        key = stcTable[std::size_t(i - 2)].key;

    app::SettingsList& extras = app::extrasList;
    static constexpr std::array<int, 10> position = {0, 1, 2, 4, 5, 6, 7, 9, 10, 11};
    for (int n = 0; n < 10; ++n)
        extras.setLine(n + 1, QString(QChar(key[std::size_t(position[n])])));
    if (extras.line(2) == u"t")
        extras.setLine(11, QStringLiteral("50.00"));
    if (extras.line(3) == u"t")
        extras.setLine(11, QStringLiteral("600.00"));
    extras.setLine(12, QStringLiteral("50.00"));

    app::SettingsList& mailtype = app::mailtypeList;
    mailtype.setLine(3, QStringLiteral("4"));
    mailtype.setLine(5, QStringLiteral("8.0000"));
    if (i <= 32) {
        mailtype.setLine(1, QStringLiteral("1"));
        app::mailCategory = QStringLiteral("FMP");
    } else if (i <= 34) {
        mailtype.setLine(1, QStringLiteral("0"));
        mailtype.setLine(3, QStringLiteral("3"));
        mailtype.setLine(2, QStringLiteral("0"));
        app::mailCategory = QStringLiteral("SMKP");
    } else if (i <= 47) {
        mailtype.setLine(1, QStringLiteral("0"));
        mailtype.setLine(2, QStringLiteral("1"));
        app::mailCategory = QStringLiteral("SMP");
    } else if (i <= 59) {
        mailtype.setLine(1, QStringLiteral("3"));
        app::mailCategory = QStringLiteral("BMP");
    } else {
        mailtype.setLine(1, QStringLiteral("4"));
        app::mailCategory = QStringLiteral("LMP");
    }
    // The class flags follow the category, so that everything built for this piece agrees.
    app::setMailtypeCategories();
}

TestCycleSnapshot takeTestCycleSnapshot()
{
    return {app::mailtypeList.lines(), app::extrasList.lines(), app::mailCategory};
}

void restoreTestCycleSnapshot(const TestCycleSnapshot& snapshot, bool keepNextSerial)
{
    const QString nextSerial = app::mailtypeList.line(9);
    app::mailtypeList.setLines(snapshot.mailtype);
    if (keepNextSerial)
        app::mailtypeList.setLine(9, nextSerial);
    app::extrasList.setLines(snapshot.extras);
    app::mailCategory = snapshot.mailCategory;
    app::setMailtypeCategories();
}

} // namespace labels
