#pragma once
// The program's clock and timings. Tests set a fixed moment and short timings so that date rules
// can be checked on both sides of a change and animations do not slow the suite down.
#include <QDate>
#include <QDateTime>
#include <optional>

namespace platform {

QDateTime now();
QDate today();
// A fixed moment for tests; std::nullopt returns to the system clock.
void setClock(std::optional<QDateTime> fixed);

// Builds a date from month/day/two-digit-year text ("12/1/18") with the year in 2000-2099;
// the platform's own parser would put such years in the 1900s. Returns an invalid date on bad text.
QDate usShortDate(const QString& text);

struct Timings {
    int animationFrameMs = 500;  // one frame of the envelope animation
    int splashMs = 5000;         // how long the splash stays
    int returnToStartMs = 4000;  // progress panel shown after a command before the start panel
    int blinkMs = 200;           // each step of a field's flashing
    int messageCheckTimeoutMs = 10000;
    int pageLaunchBusyMs = 10000;  // longest time the busy cursor shows while a page is being opened
};
Timings& timings();

} // namespace platform
