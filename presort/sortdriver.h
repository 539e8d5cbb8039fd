#pragma once
// The presort driver: one presort of the pieces the record checks left in the piece table, with
// the level sorts called in the order the mail category, the entry kind and the piece weight
// prescribe, and the results saved to the sort results file.
#include "jobdata/context.h"
#include "jobdata/mailing.h"

#include <QString>
#include <vector>

namespace presort {

// A level sort: works on the job tables of the mailing it is given, with the settings and
// reference tables of the context.
using LevelProcedure = void (*)(jobdata::Mailing&, const jobdata::Context&);

// The level procedures the driver calls, by their names: "dSort", "emptyPackages",
// "threeSort", "scfSort", "adcSort", "asfndcEntrySort", "originNDCSort", "ndcSort",
// "mixedSort", "bagShuffle" and "splitLongBundles". Throws std::out_of_range for any other
// name.
LevelProcedure levelProcedure(const QString& name);
// Puts a procedure in place of a level's (a test watches the order of the calls); returns the
// one it replaced.
LevelProcedure setLevelProcedure(const QString& name, LevelProcedure procedure);

// When a step of a category's row runs.
struct StepCondition {
    enum class Entry { Any, Entered, NdcEntry };  // any kind; "1" or "2"; "2" only
    bool piecesRemain = false;  // only while valid pieces are in no container
    bool anyValidPiece = false; // only when pieceCount - rejectCount > 0
    bool lightPieces = false;   // only below 6 ounces
    bool belowBundleWeight = false;  // only below 160 ounces
    Entry entry = Entry::Any;
};

// One step of the driver's table: a labeling-list footnote or a level.
struct SortStep {
    bool footnote = false;
    QString name;  // the footnote's name or the level's
    StepCondition condition;
};

// The steps for a mail category, or of the USPS test-label run when testRun is set; empty while
// the category is not set.
const std::vector<SortStep>& sortSteps(jobdata::Category category, bool testRun);

// Runs one presort of the mailing: its identity from the list path and mailer line 5, the table
// set of the mailing date (put in force in the context), the footnotes of the category (made to
// the context's tables and settings and undone on every way out), the levels, and the sort
// results file (which advances the serials in the context's settings). Throws SortError with a message for the user when the category is
// unknown (nothing is sorted or saved then), and passes on the errors of the levels and of
// saving; after any failure the job tables are empty.
void SortSequence(jobdata::Mailing& mailing, jobdata::Context& context, const QString& listPath);

} // namespace presort
