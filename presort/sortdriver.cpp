// The presort driver and its table of levels by mail category.
#include "presort/sortdriver.h"

#include "jobdata/mailing.h"
#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "jobdata/statementfile.h"
#include "platform/clock.h"
#include "presort/balancing.h"
#include "presort/levels.h"
#include "presort/referencetables.h"
#include "presort/sortresults.h"

#include <QFileInfo>
#include <stdexcept>
#include <utility>

namespace presort {

namespace {

// Ties a level's name to the function run under it. The step lists hold names only, and the
// function is looked up when the step runs.
struct LevelEntry {
    QString name;
    LevelProcedure procedure;
};

// The levels the driver can call, by name.
std::vector<LevelEntry>& levelTable()
{
    // Not const, because setLevelProcedure swaps functions in place. Each level named in sortSteps
    // needs an entry here; a missing one shows up only when that step is reached.
    static std::vector<LevelEntry> table = {
        {QStringLiteral("dSort"), &dSort},
        {QStringLiteral("emptyPackages"), &emptyPackages},
        {QStringLiteral("threeSort"), &threeSort},
        {QStringLiteral("scfSort"), &scfSort},
        {QStringLiteral("adcSort"), &adcSort},
        {QStringLiteral("asfndcEntrySort"), &asfndcEntrySort},
        {QStringLiteral("originNDCSort"), &originNDCSort},
        {QStringLiteral("ndcSort"), &ndcSort},
        {QStringLiteral("mixedSort"), &mixedSort},
        {QStringLiteral("bagShuffle"), &bagShuffle},
        {QStringLiteral("splitLongBundles"), &splitLongBundles},
    };
    return table;
}

LevelEntry& levelEntry(const QString& name)
{
    for (LevelEntry& e : levelTable()) {
        if (e.name == name)
            return e;
    }
    // Names are compared exactly, case included. Thrown during a sort, this passes through
    // SortSequence's handler, which empties the job tables.
    throw std::out_of_range("No presort level is called " + name.toStdString() + ".");
}

using Entry = StepCondition::Entry;

// The condition stays at its default because SortSequence applies footnotes without looking at it.
SortStep footnote(const char* name)
{
    return {true, QLatin1String(name), {}};
}

SortStep level(const char* name, StepCondition condition = {})
{
    return {false, QLatin1String(name), condition};
}

// Sets only the parts it is about; the others keep StepCondition's defaults. The same holds for
// the two builders below.
StepCondition ifRemain(Entry entry = Entry::Any)
{
    StepCondition c;
    c.piecesRemain = true;
    c.entry = entry;
    return c;
}

StepCondition when(Entry entry, bool light = false)
{
    StepCondition c;
    c.entry = entry;
    c.lightPieces = light;
    return c;
}

StepCondition ifAnyValidPiece()
{
    StepCondition c;
    c.anyValidPiece = true;
    return c;
}

// Whether the parts of a condition that the sort cannot change hold: weight and entry kind.
bool settingsAllow(const jobdata::Settings& settings, const StepCondition& c, double w)
{
    // Both weight limits are strict: a weight of 5.9 counts as light and 6 does not, and likewise
    // 160 is no longer below the bundle weight.
    if (c.lightPieces && !(w < 6))
        return false;
    if (c.belowBundleWeight && !(w < 160))
        return false;
    // Kind "1" satisfies Entered only, "2" satisfies Entered and NdcEntry, and any other kind
    // passes only steps that ask for no entry.
    const QString kind = entryKind(settings);
    switch (c.entry) {
    case Entry::Any:
        return true;
    case Entry::Entered:
        return kind == u"1" || kind == u"2";
    case Entry::NdcEntry:
        return kind == u"2";
    }
    return true;
}

// Every part of the condition that is set must hold. SortSequence asks just before each level, so
// the test for remaining pieces sees what the earlier levels have already packaged.
bool stepRuns(const jobdata::Mailing& mailing, const jobdata::Settings& settings, const StepCondition& c,
              double w)
{
    if (!settingsAllow(settings, c, w))
        return false;
    if (c.piecesRemain && !piecesRemain(mailing))
        return false;
    if (c.anyValidPiece && validPieces(mailing.pieces) <= 0)
        return false;
    return true;
}

} // namespace

LevelProcedure levelProcedure(const QString& name)
{
    return levelEntry(name).procedure;
}

// Returns the function that was replaced so the caller can put it back. The table lives as long as
// the process, so the swap affects all later sorts until then.
LevelProcedure setLevelProcedure(const QString& name, LevelProcedure procedure)
{
    return std::exchange(levelEntry(name).procedure, procedure);
}

const std::vector<SortStep>& sortSteps(jobdata::Category category, bool testRun)
{
    // A test run applies no footnotes and skips the entry and facility levels, whatever the
    // category.
    static const std::vector<SortStep> testRunSteps = {
        level("dSort"), level("mixedSort", ifAnyValidPiece()), level("bagShuffle")};
    static const std::vector<SortStep> marketingParcels = {
        footnote("PR"),
        level("dSort"),
        level("scfSort", [] {
            // All three parts are needed: with entry kind "2" and pieces left, a weight of 5 runs
            // scfSort and 6 skips it. The emptyPackages step after it does not ask for remaining
            // pieces, so it can run when scfSort did not.
            StepCondition c = when(Entry::Entered, true);
            c.piecesRemain = true;
            return c;
        }()),
        level("emptyPackages", when(Entry::Entered, true)),
        level("asfndcEntrySort", ifRemain(Entry::NdcEntry)),
        level("originNDCSort", ifRemain()),
        level("mixedSort", ifRemain()),
        level("bagShuffle")};
    // The same steps as for marketing parcels, but without the weight limit on scfSort and
    // emptyPackages.
    static const std::vector<SortStep> irregular = {
        footnote("PR"),
        level("dSort"),
        level("scfSort", ifRemain(Entry::Entered)),
        level("emptyPackages", when(Entry::Entered)),
        level("asfndcEntrySort", ifRemain(Entry::NdcEntry)),
        level("originNDCSort", ifRemain()),
        level("mixedSort", ifRemain()),
        level("bagShuffle")};
    static const std::vector<SortStep> bpmIrregular = {
        footnote("OFFSHORE"),
        level("dSort"),
        level("threeSort", ifRemain()),
        level("scfSort", ifRemain()),
        level("adcSort", ifRemain()),
        level("mixedSort", ifRemain()),
        level("bagShuffle"),
        level("splitLongBundles", [] {
            // Comes after bagShuffle and depends on weight alone, not on pieces being left.
            StepCondition c;
            c.belowBundleWeight = true;
            return c;
        }())};
    // ndcSort stands where the other machinable categories have originNDCSort. asfndcEntrySort
    // makes no container for Bound Printed Matter entered at an NDC, so those pieces are still
    // loose when ndcSort gathers them.
    static const std::vector<SortStep> bpmMachinable = {
        footnote("PR"),
        footnote("BUFFALO"),
        level("dSort"),
        level("asfndcEntrySort", ifRemain(Entry::NdcEntry)),
        level("ndcSort", ifRemain()),
        level("mixedSort", ifRemain()),
        level("bagShuffle")};
    static const std::vector<SortStep> machinable = {
        footnote("PR"),
        footnote("BUFFALO"),
        level("dSort"),
        level("asfndcEntrySort", ifRemain(Entry::NdcEntry)),
        level("originNDCSort", ifRemain()),
        level("mixedSort", ifRemain()),
        level("bagShuffle")};
    static const std::vector<SortStep> firstClass = {
        level("dSort"), level("mixedSort", ifAnyValidPiece()), level("bagShuffle")};
    static const std::vector<SortStep> none;

    const std::vector<SortStep>* steps = &none;
    switch (category) {
    case jobdata::Category::MarketingParcel: steps = &marketingParcels; break;
    case jobdata::Category::MarketingIrregular:
    case jobdata::Category::LightweightIrregular: steps = &irregular; break;
    case jobdata::Category::BoundPrintedIrregular: steps = &bpmIrregular; break;
    case jobdata::Category::BoundPrintedMachinable: steps = &bpmMachinable; break;
    case jobdata::Category::MarketingMachinable:
    case jobdata::Category::LightweightMachinable: steps = &machinable; break;
    case jobdata::Category::FirstClassIrregular:
    case jobdata::Category::FirstClassMachinable: steps = &firstClass; break;
    case jobdata::Category::NotSet: break;
    }
    // Compares addresses, not contents. It comes before the test-run choice, so a category that is
    // not set yields no steps even in a test run and SortSequence refuses it.
    if (steps == &none)
        return none;
    return testRun ? testRunSteps : *steps;
}

// Runs in a fixed order: find the steps, put the date's table set in force, empty the job tables,
// apply footnotes, run levels, save. An error before the tables are emptied leaves the previous
// sort's tables standing; a later one leaves them empty.
void SortSequence(jobdata::Mailing& mailing, jobdata::Context& context, const QString& listPath)
{
    jobdata::JobTables& tables = mailing.tables;
    const std::vector<SortStep>& steps = sortSteps(mailing.category.mailCategory, mailing.uspsTestMode);
    if (steps.empty())
        throw SortError(unknownCategoryMessage());

    mailing.listFileName = QFileInfo(listPath).fileName();
    mailing.jobId = jobdata::mailer::jobId.text(context.settings);
    const QDate mailingDate =
        jobdata::mailingDateFrom(jobdata::statement::mailingDate.text(context.settings), platform::today());
    // Has to precede the FootnoteGuard. A guard made earlier would hold the old edition's charts
    // and put them back over the new set.
    useTableSetFor(context.references, context.settings, mailingDate);
    const double w = pieceWeight(context.settings);

    tables.emptyJobTables();
    // Rejected pieces count as packaged from the start, so the levels see only the rest: of 1000
    // pieces with 40 rejects, the first level starts with 960 to place.
    tables.piecesInPackages = mailing.pieces.rejectCount;
    tables.piecesInBags = 0;
    try {
        // The footnotes change the charts and the entry kind for this sort only.
        FootnoteGuard footnotes(context);
        // Footnotes get a pass of their own before any level, so the charts and the entry kind are
        // final when the first step condition is tested, wherever a footnote stands in the list.
        for (const SortStep& step : steps) {
            if (step.footnote)
                ndcasffootnotes(context, step.name);
        }
        for (const SortStep& step : steps) {
            if (!step.footnote && stepRuns(mailing, context.settings, step.condition, w))
                levelProcedure(step.name)(mailing, context);
        }
        // Inside the guard's scope, so the tables are saved while the footnotes still apply; the
        // charts and entry kind are restored when the block ends.
        saveTables(mailing, context.settings);
    } catch (...) {
        // The guard has already been destroyed by the time this handler runs, so the charts are
        // back in their original state before the partial result is dropped.
        tables.emptyJobTables();
        throw;
    }
}

} // namespace presort
