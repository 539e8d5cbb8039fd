#pragma once
// Shared helpers of the application shell tests: a small installation of the program (a bin
// folder beside a share/zelmoro folder with both table sets) and a recorder of the program's end.
#include "app/shell.h"
#include "app/startup.h"
#include "platform/clock.h"
#include "testsupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace shelltest {

// The column identification answered as a person would for a list of name, address, city, state
// and ZIP code columns in that order: the choice stands (one made without the person keeps Tag 2).
inline listio::ColumnDialog fiveColumnsChosen()
{
    return [](listio::ColumnHandOver& handOver) {
        handOver.roles[listio::Role::fullName] = 0;
        handOver.roles[listio::Role::address] = 1;
        handOver.roles[listio::Role::city] = 2;
        handOver.roles[listio::Role::state] = 3;
        handOver.roles[listio::Role::zip] = 4;
        if (handOver.Tag == 1)
            handOver.Tag = 1000;
    };
}

// A table set that is complete and consistent enough to load: charts of 1000 lines, lists with
// their unused line 0, a zone file and a local zone chart for the origin 770.
inline void writeTableSet(const QString& folder)
{
    QDir().mkpath(folder);
    const QStringList charts{QStringLiteral("tdchrt.dat"), QStringLiteral("scfchrt.dat"),
                             QStringLiteral("tdscchrt.dat"), QStringLiteral("adcschrt.dat"),
                             QStringLiteral("madschrt.dat"), QStringLiteral("ndcchrt.dat"),
                             QStringLiteral("asfchrt.dat")};
    QByteArray chart;
    for (int prefix = 0; prefix < 1000; ++prefix)
        chart += prefix == 770 ? "1\n" : "0\n";
    for (const QString& name : charts)
        testsupport::writeFile(folder + name, chart);
    for (const char* name : {"tdlist.dat", "scflist.dat", "tdsclist.dat", "adclist.dat", "madclist.dat",
                             "ndclist.dat", "asflist.dat"})
        testsupport::writeFile(folder + QString::fromLatin1(name), "\nHOUSTON TX 770\n");
    testsupport::writeFile(folder + QStringLiteral("schemeL606.dat"), "77001 HOUSTON TX 77001\n");
    testsupport::writeFile(folder + QStringLiteral("zonelist.dat"), "\n1-2\n3\n4\n5\n6\n7\n8\n9\n");
    QByteArray zoneLine = "770";
    for (int d = 1; d <= 999; ++d)
        zoneLine += "3 ";
    testsupport::writeFile(folder + QStringLiteral("zonefile.dat"), "20181201 zones\n" + zoneLine + "\n");
    QByteArray zoneChart = "770\n";
    for (int d = 1; d <= 999; ++d)
        zoneChart += "3\n";
    zoneChart += "20181201\n";
    testsupport::writeFile(folder + QStringLiteral("zonechrt.dat"), zoneChart);
}

// A temporary home with an installation of the program beside it.
class Installation {
public:
    Installation() : m_oldCurrent(QDir::currentPath())
    {
        writeTableSet(share() + QStringLiteral("firsttables/"));
        writeTableSet(share() + QStringLiteral("secondtables/"));
        QDir().mkpath(binFolder());
    }
    ~Installation() { QDir::setCurrent(m_oldCurrent); }
    testsupport::TempHome& home() { return m_home; }
    platform::ScriptedPrompts& prompts() { return m_home.prompts(); }
    QString binFolder() const { return m_home.path() + QStringLiteral("/prefix/bin"); }
    QString share() const { return m_home.path() + QStringLiteral("/prefix/share/zelmoro/"); }
    QString support() const { return m_home.path() + QStringLiteral("/.local/share/Zelmoro/"); }
    QString documents() const { return m_home.path() + QStringLiteral("/Documents/"); }

private:
    QString m_oldCurrent;
    testsupport::TempHome m_home;
};

// Records each end of the program instead of ending the test program; restores the real end when
// it goes.
class QuitRecorder {
public:
    QuitRecorder()
    {
        app::setQuitHandler([this](int status) { statuses.push_back(status); });
    }
    ~QuitRecorder()
    {
        app::setQuitHandler(nullptr);
        app::setExitStatus(0);
    }
    std::vector<int> statuses;
};

// Short timings for the duration of a test: the envelope, splash, blink and the return to the start
// panel run at once, so a test waits on events, never on the clock.
class ShortTimings {
public:
    ShortTimings() : m_saved(platform::timings())
    {
        platform::timings().animationFrameMs = 1;
        platform::timings().returnToStartMs = 20;
        platform::timings().splashMs = 1;
        platform::timings().blinkMs = 1;
    }
    ~ShortTimings() { platform::timings() = m_saved; }

private:
    platform::Timings m_saved;
};

// Lets the event loop run until the condition holds (or a generous limit passes).
template <typename Condition>
bool processUntil(Condition condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return condition();
}

} // namespace shelltest
