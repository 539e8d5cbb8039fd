// The job driver and the commands of the main window that work on the last sort.
#include "app/job.h"
#include "app/uspstest.h"

#include "app/backup.h"
#include "app/commands.h"
#include "app/joblock.h"
#include "app/jobservices.h"
#include "app/mailtypedlog.h"
#include "app/pricedialogs.h"
#include "app/shell.h"
#include "app/startup.h"
#include "app/wizard.h"
#include "jobdata/context.h"
#include "jobdata/statementfile.h"
#include "jobdata/jobtables.h"
#include "jobdata/mailcategory.h"
#include "jobdata/mailing.h"
#include "jobdata/piecetable.h"
#include "jobdata/progress.h"
#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "listio/excellist.h"
#include "listio/listreader.h"
#include "output/outfile.h"
#include "platform/folders.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "presort/jobfiles.h"
#include "presort/sortdriver.h"
#include "presort/sortresults.h"
#include "printing/destinations.h"
#include "shipping/manifest.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QRegularExpression>
#include <cstdio>
#include <map>
#include <utility>

namespace app {

namespace {

// Messages use \r as their line break, so two of them leave a blank line between paragraphs.
// writeToStandardError passes such text through platform::displayText before it goes to the
// console.
const QString paragraph = QStringLiteral("\r\r");

// Marks a stage of the progress display active for as long as the scope lives.
class ActiveStage {
public:
    explicit ActiveStage(jobdata::Stage stage) : m_stage(stage) { jobdata::setStageActive(m_stage, true); }
    // The destructor also runs on an early return or an exception, so a sort that throws does not
    // leave its stage shown as active.
    ~ActiveStage() { jobdata::setStageActive(m_stage, false); }
    // A copy would switch the same stage off a second time, and the first of the two would do it
    // while the work is still going on.
    ActiveStage(const ActiveStage&) = delete;
    ActiveStage& operator=(const ActiveStage&) = delete;

private:
    jobdata::Stage m_stage;
};

// The comparison is exact and case-sensitive, so the word has to be given in the same form in
// which commandLineWord returns it.
bool wordIs(const QStringList& commandLine, const char* word)
{
    return commandLineWord(commandLine) == QLatin1String(word);
}

// The package service is spread over two categories, and the qualification report and the sack
// tags are refused for both. A further category of this service has to be added here, or those two
// commands would go on to print for it.
bool isFirstClassPackageService(const jobdata::MailCategory& category)
{
    return category.mailCategory == jobdata::Category::FirstClassIrregular || category.mailCategory == jobdata::Category::FirstClassMachinable;
}

// A message of the job on standard error, its paragraphs as lines.
void writeToStandardError(const QString& text)
{
    // The converted bytes are a temporary that lives until the end of this whole statement, so the
    // pointer from constData() is still valid while fputs reads it. Splitting the expression needs
    // a named QByteArray to hold them.
    std::fputs((QStringLiteral("Zelmoro: ") + platform::displayText(text) + u'\n').toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

// What a command-line job prints when it ends: what the sort made and where its files are.
struct JobSummary {
    // Stays false until the output files have been written and summaryOfSort has filled the
    // struct. A job that stops earlier leaves the zero counts below, and printSummary uses this
    // flag to avoid printing them as results.
    bool sorted = false;
    QString list;
    int pieces = 0;
    int rejects = 0;
    int packages = 0;
    std::map<QString, int> containersByLevel;  // by the level code the summary prints, in its order
    int containers = 0;
    int hiddenRows = 0;                        // records of a worksheet that are hidden rows in it
    output::OutputReport written;
};

// Copies the counts out of the mailing while its tables are still full. SortOneFileClick empties
// the tables before it prints, so printSummary has to take its numbers from this copy and not from
// the mailing.
JobSummary summaryOfSort(const jobdata::Mailing& mailing, const QString& list, const output::OutputReport& written)
{
    JobSummary s;
    s.sorted = true;
    s.list = list;
    // A workbook's heading row is neither a piece read nor a rejected record.
    s.pieces = mailing.pieces.pieceCount - mailing.pieces.headingRows();
    // Heading rows are part of both counts and come off both. With 101 rows read, 4 rejected and 1
    // heading row, the summary shows 100 pieces, 3 rejected and 97 sorted, which is the same 97 as
    // 101 - 4.
    s.rejects = mailing.pieces.rejectCount - mailing.pieces.headingRows();
    // The package and container counters stand at the next free number, and numbering starts at 1.
    // A container counter of 13 therefore means 12 containers, found in bags[1] to bags[12], which
    // is why the loop below starts at 1 and stops before the counter.
    s.packages = mailing.tables.pkgCounter() - 1;
    s.containers = mailing.tables.bagCounter() - 1;
    for (int b = 1; b < mailing.tables.bagCounter(); ++b)
        ++s.containersByLevel[jobdata::levelText(mailing.tables.bags[std::size_t(b)].bagLevel)];
    s.written = written;
    return s;
}

void printSummary(const jobdata::Mailing& mailing, const JobSummary& s, bool finished)
{
    // The two outcomes go to different streams: a cancelled job gets one line on standard error, a
    // finished one its summary on standard output, so a calling script can tell them apart. Both
    // flags must be true, because a job can fail after its summary was filled.
    if (!finished || !s.sorted) {
        std::fprintf(stderr, "Zelmoro: Preparation Cancelled; the mailing was not prepared.\n");
        std::fflush(stderr);
        return;
    }
    QString text = QStringLiteral("Zelmoro prepared the mailing list %1\n").arg(s.list);
    text += QStringLiteral("  pieces read:      %1\n").arg(s.pieces);
    if (s.hiddenRows > 0)
        text += QStringLiteral("    hidden rows:    %1 (prepared with the others)\n").arg(s.hiddenRows);
    text += QStringLiteral("  rejected:         %1\n").arg(s.rejects);
    text += QStringLiteral("  pieces sorted:    %1\n").arg(s.pieces - s.rejects);
    text += QStringLiteral("  packages:         %1\n").arg(s.packages);
    text += QStringLiteral("  containers:       %1\n").arg(s.containers);
    // A level without an entry here is printed as its bare code, so a new level still shows up in
    // the summary. With an entry the code follows the name, as in "5-digit (5DG)".
    static const std::map<QString, QString> levelNames = {
        {QStringLiteral("5DG"), QStringLiteral("5-digit")},   {QStringLiteral("5DGS"), QStringLiteral("5-digit scheme")},
        {QStringLiteral("3DG"), QStringLiteral("3-digit")},   {QStringLiteral("MADC"), QStringLiteral("mixed ADC")},
        {QStringLiteral("MNDC"), QStringLiteral("mixed NDC")},
    };
    for (const auto& [level, count] : s.containersByLevel) {
        const auto name = levelNames.find(level);
        const QString shown = name == levelNames.end() ? level : name->second + QStringLiteral(" (") + level + u')';
        // The negative width pads the name on the right to 22 characters so that the counts line
        // up. A longer name is printed whole and pushes its count to the right.
        text += QStringLiteral("    %1 %2\n").arg(shown, -22).arg(count);
    }
    // An empty path is how the lines below say that a file was not made; it is printed as "not
    // written" instead of leaving a gap.
    const auto where = [](const QString& path) {
        return path.isEmpty() ? QStringLiteral("not written") : path;
    };
    text += QStringLiteral("  written list:     %1\n").arg(where(s.written.list));
    if (!s.written.separateFile.isEmpty())
        text += QStringLiteral("  output file:      %1\n").arg(s.written.separateFile);
    // This path can be worked out whether or not the file was written, so the disk is asked and a
    // file that is absent is passed on as an empty path. The manifest below is handled in the same
    // way.
    const QString sortResults = presort::sortResultsPath(mailing);
    text += QStringLiteral("  sort results:     %1\n").arg(where(QFile::exists(sortResults) ? sortResults : QString()));
    text += QStringLiteral("  label data:       %1\n").arg(where(s.written.labelFile));
    text += QStringLiteral("  USPS manifest:    %1\n")
                .arg(where(QFile::exists(pendingManifestPath()) ? pendingManifestPath() : QString()));
    for (const QString& printed : printing::takePrintedFiles())
        text += QStringLiteral("  printed:          %1\n").arg(printed);
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

// Whether the job may replace the last mailing's pending manifest: there is none, or the user
// answers Yes (Enter keeps it). With nobody to answer, the job goes on and the manifest is kept
// under a dated name when the job's files take its place (mailing.lastManifestKeptAs).
bool lastManifestMayBeReplaced(jobdata::Mailing& mailing, bool agreedBefore)
{
    const QString pending = pendingManifestPath();
    if (!QFile::exists(pending))
        return true;
    // Tested before the earlier agreement, so that an unattended job chooses a name for the old
    // manifest and does not give it up. The file is not moved here; runJob checks later that one
    // exists under this name before it tells the user about it.
    if (platform::nobodyAnswers()) {
        mailing.lastManifestKeptAs = shipping::unsentManifestKeptPath(pending);
        return true;
    }
    if (agreedBefore)
        return true;
    return platform::question(replaceUnsentManifestQuestion(), platform::PromptButtons::YesNo,
                              platform::PromptDefault::Neutral)
           == platform::Answer::Yes;
}

// What became of the last mailing's pending manifest before the job: the user agreed to replace
// it before the wizard's screens (the job does not ask again), or kept it.
struct ManifestAnswer {
    // Goes into runJob, set by the caller from the answer given before the wizard. The flag below
    // comes back out, and makes SortOneFileClick add the line that says how to send the old file.
    bool agreedBefore = false;
    bool kept = false;
};

// Steps 1 to 10 of the job; returns true when it finished, and fills the summary as it goes.
bool runJob(jobdata::Mailing& mailing, jobdata::Context& context, const JobServices& services,
            const QStringList& commandLine, JobSummary& summary, JobLock& lock, ManifestAnswer& manifest)
{
    // A refusal in any step returns false and leaves the clearing up to SortOneFileClick, which
    // discards the working files, empties the tables and reports the end. The checks and questions
    // of steps 1 to 4 come before openJobFiles, so a job refused there has not opened its files
    // yet.
    const jobdata::Settings& settings = context.settings;
    // 1. A Mailer ID the manifest and the tracking numbers can carry.
    if (!validMailerId(jobdata::mailer::mailerId.text(settings))) {
        platform::warning(mailerIdMessage());
        return false;
    }
    // A weight a damaged settings file left unreadable would stop the sort with its garbage as the message.
    if (!platform::tryDecimal(jobdata::mailtype::pieceWeight.text(settings), nullptr)) {
        platform::warning(QStringLiteral("Sorry, the piece weight in Zelmoro's mail type settings is not a number, so"
                                         " Zelmoro cannot price or sort the mailing. Please enter the weight of one"
                                         " piece in the mail type settings and try again."));
        return false;
    }

    // The last mailing's manifest, if not yet sent, is given up only when the user says so; with
    // nobody to ask it is kept aside. Asked before anything is read or changed, so that No leaves
    // everything as it was.
    mailing.lastManifestKeptAs.clear();
    if (!mailing.uspsTestMode && !lastManifestMayBeReplaced(mailing, manifest.agreedBefore)) {
        manifest.kept = true;
        return false;
    }

    // 2. The list.
    mailing.pieces.pieceRecord = QStringList{QString()};
    mailing.pieces.readSetUp();
    // An empty name means that there is no list to go on with. The job then ends as cancelled,
    // without a further message from here.
    const QString fileName = listio::fileReader(mailing, context, listRequest(commandLine, QStringLiteral("sort"), services.columnDialog));
    if (fileName.isEmpty())
        return false;
    // Until now the lock described the work just as preparing a mailing. From here it names the
    // list, without its folder.
    lock.describe(QStringLiteral("preparing the mailing list \"") + QFileInfo(fileName).fileName() + u'"');

    // 3. Something to mail.
    const int pieceCount = mailing.pieces.pieceCount;
    const int rejectCount = mailing.pieces.rejectCount;
    // Heading rows are in both counts and drop out of the difference: a workbook with nothing but
    // its heading row gives 1 - 1 = 0 and is refused like a list whose records were all rejected.
    if (pieceCount - rejectCount <= 0) {
        const QString message =
            noValidPiecesMessage(pieceCount, rejectCount, jobdata::mailtype::serialSource.text(settings), fileName);
        // NOWARN shows no window for it, but the caller of the command line still hears why.
        if (wordIs(commandLine, "NOWARN"))
            writeToStandardError(message);
        else
            platform::warning(message);
        return false;
    }

    // 4. Too small for the class's presort prices.
    if (!mailing.uspsTestMode) {
        // An empty question means that the mailing is large enough or that its class has no
        // minimum here. With NOWARN the question is not shown and the job goes on as if the answer
        // had been Yes.
        const QString question = smallMailingQuestion(settings, pieceCount, rejectCount);
        if (!question.isEmpty() && !wordIs(commandLine, "NOWARN")
            && platform::information(question, platform::PromptButtons::YesCancel) != platform::Answer::Yes)
            return false;
    }

    // 5. Sort. The serials restart at 1 now if this job's would pass the limit, so that the sort
    // results file records the serial the pieces really start from.
    output::firstSerialOfJob(mailing, context.settings);
    // The job's working files are made beside the last mailing's, which they replace only once
    // all of them are written.
    presort::openJobFiles(mailing);
    {
        // The enclosing braces end this stage as soon as the sort is done, before the stage of the
        // reports begins.
        ActiveStage stage(jobdata::Stage::SortingPieces);
        presort::SortSequence(mailing, context, fileName);
    }

    // 6. Reports.
    if (!mailing.uspsTestMode) {
        ActiveStage stage(jobdata::Stage::PrintingReports);
        // A service that has not been installed is passed over and the job can still finish, just
        // without that printout. The labels and the upload dialog below follow the same rule.
        if (services.MasterPrint)
            services.MasterPrint();
    }

    // 7. The sort information and the label data.
    output::OutputResult saved;
    // The worksheet goes with the writing: its hidden rows are counted before.
    const int hiddenRows = listio::workbookHiddenRows();
    {
        ActiveStage stage(jobdata::Stage::SavingFile);
        saved = output::OutFile(mailing, context, {commandLineHasCommand(commandLine), services.createSsfFile});
    }
    summary = summaryOfSort(mailing, fileName, saved.written);
    // The workbook's rows are gone once OutFile has run, so summaryOfSort cannot count them. The
    // number taken before the writing is added to the summary here.
    summary.hiddenRows = hiddenRows;
    // The name was chosen before the list was even read, so it does not prove that a file was
    // kept. The message appears only if a file of that name is really there.
    if (!mailing.lastManifestKeptAs.isEmpty() && QFile::exists(mailing.lastManifestKeptAs))
        platform::information(unsentManifestKeptMessage(mailing.lastManifestKeptAs));
    // Keeps this value when no labels are printed in step 8. Step 9 is then skipped, and sending
    // the manifest is left to its own menu command, SendSSFFileClick.
    shipping::UploadChoice upload = shipping::UploadChoice::NotAsked;

    // 8. Labels.
    if (saved.printNow) {
        ActiveStage stage(jobdata::Stage::PrintingLabels);
        upload = services.PrintLabels ? services.PrintLabels(true) : shipping::UploadChoice::NotAsked;
    }

    // 9. The manifest to USPS.
    if (upload == shipping::UploadChoice::Now) {
        ActiveStage stage(jobdata::Stage::SendingFile);
        if (services.uploadDialog)
            services.uploadDialog(1);
    }

    // 10. Records left out of the mailing are not to go unnoticed (a workbook's heading row is none).
    jobdata::addStatusLine(QStringLiteral("Finished"));
    if (summary.rejects > 0)
        jobdata::addStatusLine(rejectedRecordsLine(summary.rejects));
    return true;
}

// The end of every reprint and list check: the tables of the mailing empty again.
class EmptyTablesAtEnd {
public:
    explicit EmptyTablesAtEnd(jobdata::Mailing& mailing) : m_mailing(mailing) {}
    // Created near the top of a command, the object empties the tables on each way out, including
    // an early return after a message and an exception from a print service. It holds a reference,
    // so the mailing has to outlive it.
    ~EmptyTablesAtEnd() { output::emptyTables(m_mailing); }
    EmptyTablesAtEnd(const EmptyTablesAtEnd&) = delete;
    EmptyTablesAtEnd& operator=(const EmptyTablesAtEnd&) = delete;

private:
    jobdata::Mailing& m_mailing;
};

// The commands the job driver answers.
constexpr CommandId jobCommands[] = {
    CommandId::SortOneFile,          CommandId::USPSTest,      CommandId::PrepWizard,
    CommandId::ErrorCheckWOSorting,  CommandId::PrintPostageStatement, CommandId::PrintInstructions,
    CommandId::PrintQualificationReport, CommandId::PrintTags, CommandId::PrintLabels,
    CommandId::PrintSampleLabel,     CommandId::SendSSFFile,
    // the settings, their backup and the price lists of the driver's context
    CommandId::MailType,             CommandId::MailerInformation, CommandId::ExtraServices,
    CommandId::MoveUpdate,           CommandId::StatementInfo, CommandId::Preferences,
    CommandId::BackupSettings,       CommandId::MarketingRates, CommandId::FirstClassRates,
    CommandId::BoundPrintedMatterRates, CommandId::ParcelSelectLightweightRates, CommandId::ExtraServicesPrices,
};

} // namespace

JobDriver::JobDriver(jobdata::Mailing& mailing, jobdata::Context& context, QStringList commandLine)
    : m_mailing(mailing), m_context(context), m_commandLine(std::move(commandLine))
{
    // The commands are installed before setServices has supplied anything. Those that need a
    // service which is not there get an empty handler, and setServices installs them all again.
    installJobCommands();
}

JobDriver::~JobDriver()
{
    // The handlers hold a pointer to this driver, so they have to go before it does; one left
    // behind would call a destroyed object. A command added to installJobCommands therefore
    // belongs in jobCommands too.
    for (const CommandId id : jobCommands)
        setCommandHandler(id, nullptr);
    // The reports read the mode word from this driver's command line (app/printservices.cpp).
    reports::setCommandLineWord(nullptr);
}

void JobDriver::setServices(JobServices installed)
{
    m_services = std::move(installed);
    // Which commands are available depends on which services are present, so the handlers are
    // worked out again after each change of the services.
    installJobCommands();
}

// ---- the job ----

void takeSerialsFromFiles(jobdata::Settings& settings)
{
    for (const jobdata::SettingsLine* line : {&jobdata::mailtype::nextSerial, &jobdata::prefs::nextContainerSerial}) {
        const jobdata::SettingsList& inMemory = line->in(settings);
        // The file is loaded into a separate list, so other settings in memory are not
        // overwritten; just the serial's own line is copied back. With 500 in memory and 620 in
        // the file, the job goes on from 620. Starting from the older number could give serials
        // out twice.
        jobdata::SettingsList onDisk(inMemory.fileName(), inMemory.lineCount());
        try {
            onDisk.load();
        } catch (const platform::FileError&) {
            continue;   // no file yet: the list in memory is all there is
        }
        // A blank line in the file does not count as a serial, and the value in memory then stays.
        if (!onDisk.line(line->number).trimmed().isEmpty())
            line->set(settings, onDisk.line(line->number));
    }
}


bool validMailerId(const QString& mailerId)
{
    // A Mailer ID has six digits, or nine digits of which the first is a 9. So 123456 and
    // 912345678 pass, while 812345678, a seven-digit number and an empty setting are refused. Both
    // patterns are anchored, so spaces around the number make it fail as well.
    static const QRegularExpression six(QStringLiteral("^\\d\\d\\d\\d\\d\\d$"));
    static const QRegularExpression nine(QStringLiteral("^9\\d\\d\\d\\d\\d\\d\\d\\d$"));
    return six.match(mailerId).hasMatch() || nine.match(mailerId).hasMatch();
}

QString mailerIdMessage()
{
    return QStringLiteral("Sorry, but you have not yet entered a valid USPS Mailer ID, which you need to"
                          " do before you can prepare a mailing list.")
           + paragraph
           + QStringLiteral("Please use the Preparation Wizard to set up your mailing, before prepararing a"
                            " list without using the Wizard.");
}

QString noValidPiecesMessage(int pieceCount, int rejectCount, const QString& serialSource,
                             const QString& fileName)
{
    // With no records at all the file itself is in question, so the text asks about its format.
    // Rejected records are not mentioned, and the serial source plays no part.
    if (pieceCount <= 0)
        return QStringLiteral("Sorry, there were no records found in the file ") + fileName
               + QStringLiteral(". Make sure you have chosen a mailing list file in a valid format.")
               + paragraph + QStringLiteral("Please contact us if you are unable to solve this problem.");
    QString text;
    // Source "2" means that the serials come from the list, so a bad serial can be the reason for
    // a rejection as well as a bad zip code. The text names both and points to the setting.
    if (serialSource == u"2")
        text = QStringLiteral("After removing ") + QString::number(rejectCount)
               + QStringLiteral(" pieces with missing or improperly formatted zip codes or serial numbers,"
                                " there were no valid pieces in the file.")
               + paragraph
               + QStringLiteral("Note that on the Mailing Categories screen, you selected that you already"
                                " have serial numbers in your file that you want to use for creating the"
                                " barcodes.")
               + QStringLiteral(" If you want Zelmoro to create the required serial numbers, you can change"
                                " that setting.");
    else
        text = QStringLiteral("After removing ") + QString::number(rejectCount)
               + QStringLiteral(" pieces with missing or improperly formatted zip codes, there were no valid"
                                " pieces in the file.");
    return text + paragraph
           + QStringLiteral("Make sure you have chosen the correct fields for Zelmoro to read on the Column"
                            " Identification Screen, which appears after you select your file.")
           + paragraph
           + QStringLiteral("To help find the error, you can check your file by clicking on \"Check Your"
                            " List for Errors\" in the \"Prepare Your Mailing\" menu above.");
}

QString smallMailingQuestion(const jobdata::Settings& settings, int pieceCount, int rejectCount)
{
    // Three cases have a minimum size: class "0", class "4", and class "1" when the size category
    // is "4" and postage is paid by imprint. The others return an empty text, which runJob takes
    // as nothing to ask.
    const QString mailClass = jobdata::mailtype::mailClass.text(settings);
    QString classText;
    if (mailClass == u"0")
        classText = QStringLiteral(" mailing is too small for Marketing Mail presort, which requires 200"
                                   " pieces or 50 pounds per mailing.");
    else if (mailClass == u"1" && jobdata::mailtype::sizeCategory.text(settings) == u"4"
             && jobdata::postageType(settings) == jobdata::postageImprint)
        classText = QStringLiteral(" mailing is too small for First Class Package Service Commercial using"
                                   " permit imprint, which requires 200 pieces or 50 pounds per mailing.");
    else if (mailClass == u"4")
        classText = QStringLiteral(" mailing is too small for Parcel Select Lightweight, which requires 200"
                                   " pieces or 50 pounds per mailing.");
    else
        return {};

    // Only the pieces that will really be mailed count towards the minimum.
    const int valid = pieceCount - rejectCount;
    const bool byWeight = jobdata::mailtype::weightFlag.text(settings) != u"0";
    // The weight counts only where the rule uses it; it is read the way the sort reads it.
    const auto ounces = [&settings](int pieces) {
        return platform::decimalValue(jobdata::mailtype::pieceWeight.text(settings)) * pieces;
    };
    // 800 ounces are the 50 pounds of the message. At 5 ounces a piece, 150 valid pieces weigh 750
    // ounces and bring up the question, while 160 reach 800 and do not. Where weight does not
    // count, fewer than 200 pieces is enough to ask.
    const bool small = valid < 200 && (!byWeight || ounces(valid) < 800);
    if (!small)
        return {};

    const QString serialSource = jobdata::mailtype::serialSource.text(settings);
    // Tells whether the rejected records are what made the mailing too small. With 210 pieces read
    // and 20 rejected, 190 are left, and the text begins with the removal of the 20. With 150
    // read, it just says that this mailing is too small.
    const bool bigBeforeRejects =
        pieceCount >= 200 || (jobdata::mailtype::weightFlag.text(settings) == u"1" && ounces(pieceCount) >= 800);
    QString text;
    if (bigBeforeRejects)
        text = QStringLiteral("After removing ") + QString::number(rejectCount)
               + (serialSource == u"2"
                      ? QStringLiteral(" pieces with blank or improperly formatted zip codes or serial"
                                       " numbers, this")
                      : QStringLiteral(" pieces with blank or improperly formatted zip codes, this"));
    else
        text = QStringLiteral("This");
    // Each opening ends in "this" or "This" and classText begins with a space, so either one runs
    // on into a single sentence.
    text += classText;
    if (serialSource == u"1")
        text += paragraph
                + QStringLiteral("Note also that on the Mailing Categories screen, you selected that you want"
                                 " to use previous tracking numbers to create your barcodes.")
                + QStringLiteral(" If you want Zelmoro to create the required serial numbers instead, you can"
                                 " change that setting.");
    else if (serialSource == u"2")
        text += paragraph
                + QStringLiteral("Note also that on the Mailing Categories screen, you selected that you"
                                 " already have serial numbers in your file that you want to use for creating"
                                 " the barcodes.")
                + QStringLiteral(" If you want Zelmoro to create the required serial numbers instead, you can"
                                 " change that setting.");
    return text + paragraph + QStringLiteral("Do you want to prepare this mailing anyway?");
}

void JobDriver::SortOneFileClick()
{
    // Lives outside the lock's scope because it is printed at the very end, after the lock is
    // released and the tables are emptied. If the lock is refused it keeps its defaults, and the
    // job is reported as cancelled.
    JobSummary summary;
    bool finished = false;
    // An agreement given before the wizard counts for one job. Taking it and clearing it in one
    // step means that the next sort asks again, even if this one fails.
    ManifestAnswer manifest{std::exchange(m_manifestMayBeReplaced, false), false};
    {
        // The braces release the lock once the job's files are in place or discarded. The closing
        // steps below, which may end the application, run without it.
        JobLock lock(m_homeLock, QStringLiteral("preparing a mailing"));
        if (!lock.held()) {
            platform::warning(lock.refusal());
        } else {
            try {
                // The serials are read from the files after the lock is held and before runJob
                // settles the first serial of the job. Only the outermost holder of the lock does
                // this.
                if (lock.outermost())
                    takeSerialsFromFiles(m_context.settings);
                finished = runJob(m_mailing, m_context, m_services, m_commandLine, summary, lock, manifest);
            } catch (const std::exception& e) {
                // The failure ends the job as any abandoned job ends; its message comes first.
                platform::warning(failureMessage(e));
            }
            // Files of a job that did not get to put them in place are not kept.
            presort::discardJobFiles(m_mailing);
            m_mailing.lastManifestKeptAs.clear();
        }
    }

    // 11. The end of the job, from every path.
    output::emptyTables(m_mailing);
    if (manifest.kept)
        jobdata::addStatusLine(unsentManifestUploadLine());
    // The word "Finished" added by runJob serves as a signal as well as a message. If it is
    // missing from the status text the job is shown as cancelled, so the wording has to stay the
    // same in both places.
    if (!finished || !jobdata::statusText().contains(QStringLiteral("Finished")))
        jobdata::setStatusText(jobdata::statusText() + u'\r' + QStringLiteral("Preparation Cancelled"));
    jobdata::commandFinished();
    // Both words mean that the command line started the job and expects the program to end with
    // it. The summary has to be printed first, and the exit status, 0 for a finished job and 1 for
    // any other, set before EndApplication.
    if (wordIs(m_commandLine, "NOSTOP") || wordIs(m_commandLine, "NOWARN")) {
        printSummary(m_mailing, summary, finished);
        setExitStatus(finished ? 0 : 1);
        EndApplication();
    }
}

bool JobDriver::askBeforeReplacingLastManifest()
{
    // Cleared first, so that an agreement from an earlier call that was never used cannot carry
    // over to this one.
    m_manifestMayBeReplaced = false;
    // Nothing to ask in these three cases, and the flag stays false. With nobody to answer, runJob
    // itself arranges for the old manifest to be kept under another name.
    if (m_mailing.uspsTestMode || !QFile::exists(pendingManifestPath()) || platform::nobodyAnswers())
        return true;
    if (platform::question(replaceUnsentManifestQuestion(), platform::PromptButtons::YesNo,
                           platform::PromptDefault::Neutral)
        == platform::Answer::Yes) {
        // Remembered for the next SortOneFileClick, which would otherwise put the same question a
        // second time after the wizard's screens.
        m_manifestMayBeReplaced = true;
        return true;
    }
    // No job runs after a No, so the closing display that SortOneFileClick would give is shown
    // from here: where the old file can be sent, and that the preparation was cancelled.
    jobdata::showProgressPanel();
    jobdata::setStatusText(unsentManifestUploadLine() + u'\r' + QStringLiteral("Preparation Cancelled"));
    jobdata::commandFinished();
    return false;
}

void JobDriver::ErrorCheckWOSortingClick()
{
    // The categories decide what counts as an error, so they come first.
    if (MailTypeCaller(m_context.settings, m_mailing.category, true) != 1)
        return;
    // Created after the categories have been accepted, so leaving that screen does not touch the
    // tables. From here on, every return empties them.
    const EmptyTablesAtEnd end(m_mailing);
    m_mailing.pieces.pieceRecord = QStringList{QString()};
    m_mailing.pieces.readSetUp();
    const QString fileName = listio::fileReader(m_mailing, m_context, listRequest(m_commandLine, QStringLiteral("verify"), m_services.columnDialog));
    if (fileName.isEmpty())
        return;
    // The error report names the list checked, not the list of an earlier sort.
    m_mailing.listFileName = QFileInfo(fileName).fileName();
    // Looks at the records read and not at the valid ones, unlike runJob. A list in which every
    // record was rejected goes on to the report, because the rejects are what this check is meant
    // to show.
    if (m_mailing.pieces.pieceCount <= 0) {
        // The 0 selects the wording for a file without records.
        platform::warning(noValidPiecesMessage(0, m_mailing.pieces.rejectCount,
                                               jobdata::mailtype::serialSource.text(m_context.settings), fileName));
        return;
    }
    // A reject list with a single entry counts as having no problems, so the report is printed
    // from two entries on.
    if (m_mailing.pieces.rejectList.size() > 1) {
        ActiveStage stage(jobdata::Stage::PrintingReports);
        // Called without a test for the service, because installJobCommands makes this command
        // available only when PrintMailPrep is present.
        m_services.PrintMailPrep(false, nullptr);
    } else {
        platform::information(QStringLiteral("Good job!") + paragraph + QStringLiteral("There were no problems found."));
    }
    jobdata::addStatusLine(QStringLiteral("Finished"));
    jobdata::commandFinished();
}

// ---- commands on the last sort ----

QString noQualificationReportMessage()
{
    return QStringLiteral("First Class Package Service parcels are not presorted and are all mailed at the"
                          " same postage price, so there is no qualification report.");
}

QString noSackTagsMessage()
{
    return QStringLiteral("First Class Package Service mailings are not presorted, so sack tags are not used.");
}

QString noManifestMessage()
{
    return QStringLiteral("You must sort a mailing list before you send the file to USPS.")
           + QStringLiteral(" Once you have sorted a list, you may send its file to USPS only one time.")
           + QStringLiteral(" If, for some reason, you need to send it more than once, you must sort it"
                            " again,")
           + QStringLiteral(" though you do not need to print the labels again.");
}

QString pendingManifestPath()
{
    // The folder is joined without a separator, so supportFolder has to end in one.
    // unsentManifestKeptMessage tells the user to rename a kept file to this name, and
    // SendSSFFileClick looks for it here, so a change of name has to be made in both texts.
    return platform::folders().supportFolder + QStringLiteral("ssfFile.manifest");
}

QString replaceUnsentManifestQuestion()
{
    return QStringLiteral("The tracking file of your last mailing has not been sent to USPS yet. Preparing a new"
                          " mailing replaces it, and the label information of that mailing, with those of the new"
                          " mailing, so that the tracking file of your last mailing can no longer be sent.")
           + paragraph + QStringLiteral("Do you want to prepare the new mailing anyway?");
}

QString unsentManifestKeptMessage(const QString& keptPath)
{
    return QStringLiteral("The tracking file of your last mailing had not been sent to USPS yet. Zelmoro kept it as"
                          " \"")
           + keptPath + QStringLiteral("\" when the files of the new mailing took the place of the last mailing's.")
           + paragraph
           + QStringLiteral("To send it, first send the new mailing's with \"Upload Tracking File to USPS\" in the"
                            " File menu, then rename the kept file to \"ssfFile.manifest\" and upload it the same"
                            " way.");
}

QString unsentManifestUploadLine()
{
    return QStringLiteral("The last mailing's tracking file is kept: send it with \"Upload Tracking File to USPS\""
                          " in the File menu.");
}

QString rejectedRecordsLine(int rejected)
{
    // The singular has its own sentence because the verb and the pronoun change with the number.
    if (rejected == 1)
        return QStringLiteral("1 record was rejected: it is listed at the end of the Mail Preparation Instructions.");
    return QString::number(rejected)
           + QStringLiteral(" records were rejected: they are listed at the end of the Mail Preparation"
                            " Instructions.");
}

void JobDriver::PrintPostageStatement1Click()
{
    const EmptyTablesAtEnd end(m_mailing);
    // A reprint does not sort again: the tables are read back from the last sort, the service
    // prints from them, and the guard above empties them afterwards. If they cannot be read,
    // nothing is printed. The other reprint commands work the same way.
    const bool read = presort::readTables(m_mailing, QStringLiteral("complete"));
    if (read && m_services.pstate)
        m_services.pstate(nullptr);
}

void JobDriver::PrintInstructions1Click()
{
    const EmptyTablesAtEnd end(m_mailing);
    const bool read = presort::readTables(m_mailing, QStringLiteral("complete"));
    if (read && m_services.PrintMailPrep)
        m_services.PrintMailPrep(true, nullptr);
}

void JobDriver::PrintQualificationReport1Click()
{
    const EmptyTablesAtEnd end(m_mailing);
    const bool read = presort::readTables(m_mailing, QStringLiteral("complete"));
    // Tested before the result of the read, so for this service the user gets the explanation even
    // when the tables could not be read.
    if (isFirstClassPackageService(m_mailing.category)) {
        platform::information(noQualificationReportMessage());
        return;
    }
    if (read && m_services.qualification)
        m_services.qualification(nullptr);
}

void JobDriver::PrintTags1Click()
{
    const EmptyTablesAtEnd end(m_mailing);
    const bool read = presort::readTables(m_mailing, QStringLiteral("tags"));
    // As with the qualification report, the message does not depend on whether the tables were
    // read.
    if (isFirstClassPackageService(m_mailing.category)) {
        platform::information(noSackTagsMessage());
        return;
    }
    if (read && m_services.traySackTags)
        m_services.traySackTags(nullptr);
}

void JobDriver::PrintLabelsClick()
{
    // Taken before anything on the screen changes, so a refusal leaves the menu and the status
    // text as they were.
    JobLock lock(m_homeLock, QStringLiteral("printing shipping labels"));
    if (!lock.held()) {
        platform::warning(lock.refusal());
        return;
    }
    jobdata::dimMainMenu();
    jobdata::setStatusText(QString());
    jobdata::showProgressPanel();
    try {
        presort::readTables(m_mailing, QStringLiteral("tags"));
        shipping::UploadChoice upload = shipping::UploadChoice::NotAsked;
        {
            ActiveStage stage(jobdata::Stage::PrintingLabels);
            // The false sets this call apart from the one in runJob, which passes true when the
            // labels follow directly on a sort. Without the service no upload is offered.
            upload = m_services.PrintLabels ? m_services.PrintLabels(false) : shipping::UploadChoice::NotAsked;
        }
        if (upload == shipping::UploadChoice::Now) {
            ActiveStage stage(jobdata::Stage::SendingFile);
            if (m_services.uploadDialog)
                m_services.uploadDialog(1);
        }
        jobdata::addStatusLine(QStringLiteral("Finished"));
    } catch (...) {
        // Test mode and filled tables must not outlast this command, so both are reset here as
        // well as on the normal way out below. The exception is passed on and not reported here,
        // and commandFinished is then not reached from this method.
        m_mailing.uspsTestMode = false;
        output::emptyTables(m_mailing);
        throw;
    }
    m_mailing.uspsTestMode = false;
    output::emptyTables(m_mailing);
    jobdata::commandFinished();
}

void JobDriver::PrintSampleLabel1Click()
{
    jobdata::dimMainMenu();
    // The guard lights the menu again even if PrintSample throws; without it a failed sample label
    // would leave the main menu dimmed.
    const auto undim = qScopeGuard([] { jobdata::undimMainMenu(); });
    m_services.PrintSample();
}

void JobDriver::SendSSFFileClick()
{
    // Checked before the lock is taken, so without a manifest the user learns that a list has to
    // be sorted first, even while another job holds the lock.
    if (!QFile::exists(pendingManifestPath())) {
        platform::warning(noManifestMessage());
        return;
    }
    JobLock lock(m_homeLock, QStringLiteral("sending the tracking file to USPS"));
    if (!lock.held()) {
        platform::warning(lock.refusal());
        return;
    }
    jobdata::dimMainMenu();
    jobdata::setStatusText(QString());
    jobdata::showProgressPanel();
    // Stays 0 when there is no upload dialog, which has the same effect as a dialog that did not
    // return 1.
    int r = 0;
    {
        ActiveStage stage(jobdata::Stage::SendingFile);
        r = m_services.uploadDialog ? m_services.uploadDialog(2) : 0;
    }
    // Any other result leaves out the "Finished" line, but commandFinished still runs, so the
    // display is closed off either way.
    if (r == 1)
        jobdata::addStatusLine(QStringLiteral("Finished"));
    jobdata::commandFinished();
}

void JobDriver::installJobCommands()
{
    // Turns a click method into a handler bound to this driver. The handler keeps the pointer to
    // the driver and the method, not the services, so a click uses the services installed at that
    // moment.
    const auto command = [this](void (JobDriver::*click)()) { return [this, click] { (this->*click)(); }; };
    const auto when = [](bool available, CommandId id, CommandHandler handler) {
        // An empty handler takes the command out of use, and also replaces a handler set by an
        // earlier call. This is what lets the click methods rely on their service being there.
        setCommandHandler(id, available ? std::move(handler) : CommandHandler());
    };
    const JobServices& s = m_services;
    setCommandHandler(CommandId::SortOneFile, command(&JobDriver::SortOneFileClick));
    setCommandHandler(CommandId::USPSTest, command(&JobDriver::USPSTestClick));
    setCommandHandler(CommandId::PrepWizard, [this] { PrepWizard1Click(*this); });
    installSettingsCommands(*this);
    setCommandHandler(CommandId::BackupSettings, [this] { BackupSettingsClick(m_context.settings); });
    installPriceCommands(m_context.prices);
    // The list check reports what it finds in the error report.
    when(bool(s.PrintMailPrep), CommandId::ErrorCheckWOSorting, command(&JobDriver::ErrorCheckWOSortingClick));
    when(bool(s.pstate), CommandId::PrintPostageStatement, command(&JobDriver::PrintPostageStatement1Click));
    when(bool(s.PrintMailPrep), CommandId::PrintInstructions, command(&JobDriver::PrintInstructions1Click));
    when(bool(s.qualification), CommandId::PrintQualificationReport,
         command(&JobDriver::PrintQualificationReport1Click));
    when(bool(s.traySackTags), CommandId::PrintTags, command(&JobDriver::PrintTags1Click));
    when(bool(s.PrintLabels), CommandId::PrintLabels, command(&JobDriver::PrintLabelsClick));
    when(bool(s.PrintSample), CommandId::PrintSampleLabel, command(&JobDriver::PrintSampleLabel1Click));
    when(bool(s.uploadDialog), CommandId::SendSSFFile, command(&JobDriver::SendSSFFileClick));
}

} // namespace app
