/*
 * Keeps one process-wide optional fixed moment and one set of timings. today() goes through now(),
 * which reads the moment setClock() stores, so fixing it moves both together; usShortDate() does
 * not depend on the clock.
 */
#include "platform/clock.h"

#include <QStringList>

namespace platform {

namespace {
std::optional<QDateTime>& fixedMoment()
{
    static std::optional<QDateTime> moment;
    return moment;
}
} // namespace

QDateTime now()
{
    return fixedMoment() ? *fixedMoment() : QDateTime::currentDateTime();
}

QDate today()
{
    return now().date();
}

void setClock(std::optional<QDateTime> fixed)
{
    fixedMoment() = std::move(fixed);
}

QDate usShortDate(const QString& text)
{
    const QStringList parts = text.trimmed().split(u'/');
    if (parts.size() != 3)
        return {};
    bool okM = false, okD = false, okY = false;
    const int month = parts[0].toInt(&okM);
    const int day = parts[1].toInt(&okD);
    int year = parts[2].toInt(&okY);
    if (!okM || !okD || !okY)
        return {};
    // Decided by the length of the text, not its value: "18" becomes 2018, while "018" stays the
    // year 18.
    if (parts[2].size() <= 2)
        year += 2000;
    // A day that does not exist, such as 2/30/18, comes out of QDate as an invalid date too.
    return QDate(year, month, day);
}

Timings& timings()
{
    static Timings values;
    return values;
}

} // namespace platform
