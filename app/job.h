#pragma once
// The job: one mailing list taken from the file to sorted pieces, reports, the sort columns
// written back, the label data file and the manifest; and the commands of the main window that
// work on the last sort (the reprints and the upload).
#include "app/joblock.h"
#include "app/jobservices.h"

#include <QString>
#include <QStringList>

namespace jobdata {
struct Context;
struct Mailing;
struct Settings;
} // namespace jobdata

namespace app {

// The job driver: every job and reprint of the program works on the one mailing it was made with,
// under the settings, prices and reference tables of the program's context, and hands both to
// each stage it calls. It holds no window: what it shows goes through the prompts, the progress
// display and its services.
class JobDriver {
public:
    // commandLine: the arguments the program was started with (see app/startup.h).
    JobDriver(jobdata::Mailing& mailing, jobdata::Context& context, QStringList commandLine = {});
    // Takes its command handlers away with it.
    ~JobDriver();
    JobDriver(const JobDriver&) = delete;
    JobDriver& operator=(const JobDriver&) = delete;

    jobdata::Mailing& mailing() const { return m_mailing; }
    jobdata::Context& context() const { return m_context; }
    // The command line the program was started with: it may name the list and ask for the job.
    const QStringList& commandLine() const { return m_commandLine; }
    void setCommandLine(QStringList commandLine) { m_commandLine = std::move(commandLine); }
    // The home's job lock, which every job and reprint of the driver takes.
    HomeLock& homeLock() { return m_homeLock; }

    // The reports, labels, manifest and upload the job calls.
    const JobServices& services() const { return m_services; }
    // Installs the services and refreshes the commands that depend on them.
    void setServices(JobServices services);

    // ---- the job ----

    // "Prepare Mailing But Skip Setup Screens": the whole job, also run by the command line and
    // the last step of the wizard. Ends the program afterwards when the command line asked for the
    // job ("NOSTOP" or "NOWARN"), with exit status 0 when it finished and 1 otherwise.
    void SortOneFileClick();

    // Asked before the wizard's first screen: whether the job may replace the last mailing's
    // pending manifest (true when there is none, or the user says Yes, which the job then does not
    // ask again). No leaves "Preparation Cancelled" in the status area with the way to upload it.
    bool askBeforeReplacingLastManifest();
    // The wizard ended: a Yes given before it holds for its own job only.
    void forgetManifestAnswer() { m_manifestMayBeReplaced = false; }

    // "Check Your List for Errors": the mailing categories, then the list read and checked without
    // a sort; the problems found go to the error report, or the user hears that there were none.
    void ErrorCheckWOSortingClick();

    // ---- commands on the last sort ----

    void PrintPostageStatement1Click();
    void PrintInstructions1Click();
    void PrintQualificationReport1Click();
    void PrintTags1Click();
    void PrintLabelsClick();
    // The File menu's sample label: the menus dimmed while it prints.
    void PrintSampleLabel1Click();
    void SendSSFFileClick();
    // "Create USPS Test Labels": runUspsTest (app/uspstest.h) with the mailer and post office
    // dialog and this driver's job.
    void USPSTestClick();

    // Registers the handlers of the job commands whose services are installed, and of the commands
    // that show or keep the settings and prices of the driver's context (called when the driver is
    // made and whenever the services change).
    void installJobCommands();

private:
    jobdata::Mailing& m_mailing;
    jobdata::Context& m_context;
    JobServices m_services;
    QStringList m_commandLine;
    HomeLock m_homeLock;
    bool m_manifestMayBeReplaced = false;   // the user agreed before the wizard's screens
};

// Another program of this user may have prepared a mailing since this one loaded its settings: a
// job, once it holds the job lock, takes the next tracking serial and the next container serial
// from the settings files as they are now, never from what this program last saw.
void takeSerialsFromFiles(jobdata::Settings& settings);

// A Mailer ID of six digits, or of nine digits beginning with 9.
bool validMailerId(const QString& mailerId);
QString mailerIdMessage();
// The message when no valid piece is left (pieceCount, rejectCount, mailtype line 10 and the
// list's file name as the reader returned it).
QString noValidPiecesMessage(int pieceCount, int rejectCount, const QString& serialSource,
                             const QString& fileName);

// The small-mailing rule on the settings: the question to ask, or empty text when the mailing is
// not small (or its class has no minimum).
QString smallMailingQuestion(const jobdata::Settings& settings, int pieceCount, int rejectCount);

QString noQualificationReportMessage();
QString noSackTagsMessage();
QString noManifestMessage();

// supportFolder + "ssfFile.manifest": the manifest waiting to be uploaded.
QString pendingManifestPath();

// The question before a job replaces the pending manifest of the last mailing, and the message
// when nobody could be asked and that manifest was kept at keptPath instead.
QString replaceUnsentManifestQuestion();
QString unsentManifestKeptMessage(const QString& keptPath);
// The status line after the user kept the last mailing's manifest: where it is uploaded from.
QString unsentManifestUploadLine();
// The status line of a job that rejected records: how many, and where they are listed.
QString rejectedRecordsLine(int rejected);

} // namespace app
