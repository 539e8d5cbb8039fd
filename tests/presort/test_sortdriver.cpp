// The presort driver: which levels run for each mail category, entry kind and weight; what a
// mailing it cannot sort is told; and that a failed sort leaves nothing behind.
#include "jobdata/settingslines.h"
#include "platform/text.h"
#include "presorttest.h"

#include <QFile>
#include <map>

namespace {

using presorttest::Piece;

// Shared by the recording lambdas, which capture nothing and therefore need a place at file level
// to write to. LevelSpies empties it, so a new set of spies starts with no calls.
std::vector<QString> calls;

void record(const char* name)
{
    calls.push_back(QLatin1String(name));
}

// Puts a recording procedure in place of every level and restores the real ones afterwards.
class LevelSpies {
public:
    // Replaces the eleven levels the driver can run. The list is emptied last, so that recording
    // starts from nothing once the spies are in place.
    LevelSpies()
    {
        install("dSort", [](jobdata::Mailing&, const jobdata::Context&) { record("dSort"); });
        install("emptyPackages", [](jobdata::Mailing&, const jobdata::Context&) { record("emptyPackages"); });
        install("threeSort", [](jobdata::Mailing&, const jobdata::Context&) { record("threeSort"); });
        install("scfSort", [](jobdata::Mailing&, const jobdata::Context&) { record("scfSort"); });
        install("adcSort", [](jobdata::Mailing&, const jobdata::Context&) { record("adcSort"); });
        install("asfndcEntrySort", [](jobdata::Mailing&, const jobdata::Context&) { record("asfndcEntrySort"); });
        install("originNDCSort", [](jobdata::Mailing&, const jobdata::Context&) { record("originNDCSort"); });
        install("ndcSort", [](jobdata::Mailing&, const jobdata::Context&) { record("ndcSort"); });
        install("mixedSort", [](jobdata::Mailing&, const jobdata::Context&) { record("mixedSort"); });
        install("bagShuffle", [](jobdata::Mailing&, const jobdata::Context&) { record("bagShuffle"); });
        install("splitLongBundles", [](jobdata::Mailing&, const jobdata::Context&) { record("splitLongBundles"); });
        calls.clear();
    }
    // The level procedures are held outside this object, so without this step later tests would
    // run spies in place of the real sorts.
    ~LevelSpies()
    {
        for (const auto& [name, procedure] : m_saved)
            presort::setLevelProcedure(name, procedure);
    }
    // May be called again for a level that already has a spy, as several tests do to give one
    // level its own behaviour.
    void install(const char* name, presort::LevelProcedure procedure)
    {
        const QString key = QLatin1String(name);
        const presort::LevelProcedure old = presort::setLevelProcedure(key, procedure);
        // Only the first procedure found is kept, since that is the real one. On a second install
        // for dSort, setLevelProcedure hands back the first spy, and saving that would make the
        // destructor restore a spy.
        if (!m_saved.count(key))
            m_saved[key] = old;
    }

private:
    std::map<QString, presort::LevelProcedure> m_saved;
};

class SortDriverTest : public presorttest::PresortTest {
protected:
    void SetUp() override
    {
        PresortTest::SetUp();
        setPieces({{77001, "Houston TX"}, {77002, "Houston TX"}, {10001, "New York NY"}});
    }

    // What must hold after a sort that was refused or failed.
    void expectNothingLeftBehind()
    {
        EXPECT_FALSE(QFile::exists(presort::sortResultsPath(mailing)));
        EXPECT_EQ(mailing.tables.zipGroupTotal(), 0);
        // The package and bag counters start at 1, not 0, so 1 is the value of an untouched or
        // reset table.
        EXPECT_EQ(mailing.tables.pkgCounter(), 1);
        EXPECT_EQ(mailing.tables.bagCounter(), 1);
        // A refused or failed sort must not use up container serial numbers, so the next one is
        // still the fixture's 41.
        EXPECT_EQ(jobdata::prefs::nextContainerSerial.text(context.settings), "41");
    }
};

} // namespace

TEST_F(SortDriverTest, EachCategoryRunsItsLevelsInOrder)
{
    struct Case {
        const char* category;
        const char* entry;
        const char* weight;
        bool testRun;
        QStringList levels;
    };
    // In the job rows, asfndcEntrySort needs entry 2, and BIP and FMP go without it even then.
    // Where scfSort depends on the entry kind, emptyPackages follows it directly, whereas BIP runs
    // scfSort at entry 0 and has no such clean-up. For SMKP the weight decides as well: 5.99 has
    // the SCF level and 6 does not, while SIP and LIP keep it at 8.
    const std::vector<Case> cases = {
        {"SMKP", "0", "1", false, {"dSort", "originNDCSort", "mixedSort", "bagShuffle"}},
        {"SMKP", "1", "1", false,
         {"dSort", "scfSort", "emptyPackages", "originNDCSort", "mixedSort", "bagShuffle"}},
        {"SMKP", "1", "5.99", false,
         {"dSort", "scfSort", "emptyPackages", "originNDCSort", "mixedSort", "bagShuffle"}},
        // Exactly 6 ounces: no SCF level, no clean-up.
        {"SMKP", "1", "6", false, {"dSort", "originNDCSort", "mixedSort", "bagShuffle"}},
        {"SMKP", "2", "1", false,
         {"dSort", "scfSort", "emptyPackages", "asfndcEntrySort", "originNDCSort", "mixedSort",
          "bagShuffle"}},
        {"SMKP", "2", "8", false,
         {"dSort", "asfndcEntrySort", "originNDCSort", "mixedSort", "bagShuffle"}},
        {"SIP", "0", "8", false, {"dSort", "originNDCSort", "mixedSort", "bagShuffle"}},
        {"SIP", "1", "8", false,
         {"dSort", "scfSort", "emptyPackages", "originNDCSort", "mixedSort", "bagShuffle"}},
        {"LIP", "2", "8", false,
         {"dSort", "scfSort", "emptyPackages", "asfndcEntrySort", "originNDCSort", "mixedSort",
          "bagShuffle"}},
        {"SMP", "1", "2", false, {"dSort", "originNDCSort", "mixedSort", "bagShuffle"}},
        {"LMP", "2", "2", false,
         {"dSort", "asfndcEntrySort", "originNDCSort", "mixedSort", "bagShuffle"}},
        {"BIP", "0", "16", false,
         {"dSort", "threeSort", "scfSort", "adcSort", "mixedSort", "bagShuffle",
          "splitLongBundles"}},
        // No bundle split at exactly 160 ounces.
        {"BIP", "2", "160", false,
         {"dSort", "threeSort", "scfSort", "adcSort", "mixedSort", "bagShuffle"}},
        {"BMP", "0", "16", false, {"dSort", "ndcSort", "mixedSort", "bagShuffle"}},
        {"BMP", "2", "16", false,
         {"dSort", "asfndcEntrySort", "ndcSort", "mixedSort", "bagShuffle"}},
        {"FMP", "2", "3", false, {"dSort", "mixedSort", "bagShuffle"}},
        {"FIP", "0", "3", false, {"dSort", "mixedSort", "bagShuffle"}},
        // The USPS test-label run: 5-digit and mixed levels only, whatever the category.
        {"BIP", "1", "16", true, {"dSort", "mixedSort", "bagShuffle"}},
        {"SMKP", "2", "1", true, {"dSort", "mixedSort", "bagShuffle"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 entry %2 weight %3%4")
                         .arg(QLatin1String(c.category), QLatin1String(c.entry),
                              QLatin1String(c.weight), c.testRun ? " test run" : "")
                         .toStdString());
        // Created anew for each case, which empties the call list and puts the real levels back
        // before the next one.
        LevelSpies spies;
        useCategory(c.category);
        setEntry(c.entry);
        setWeight(c.weight);
        // The mailing is shared by the cases, so the test mode has to be set in both directions
        // and not just switched on.
        mailing.uspsTestMode = c.testRun;
        presort::SortSequence(mailing, context, QStringLiteral("list.txt"));
        EXPECT_EQ(QStringList(calls.begin(), calls.end()), c.levels);
    }
}

TEST_F(SortDriverTest, LevelsThatNeedRemainingPiecesAreSkippedOnceAllAreInContainers)
{
    struct Case {
        const char* category;
        const char* entry;
        QStringList levels;
    };
    // Skipping scfSort does not skip emptyPackages: the clean-up depends on category, entry and
    // weight, not on pieces being left over. bagShuffle and splitLongBundles work on finished
    // containers and also still run. The weight stays at the fixture's value.
    const std::vector<Case> cases = {
        {"SMKP", "1", {"dSort", "emptyPackages", "bagShuffle"}},
        {"SIP", "2", {"dSort", "emptyPackages", "bagShuffle"}},
        {"BIP", "0", {"dSort", "bagShuffle", "splitLongBundles"}},
        {"SMP", "2", {"dSort", "bagShuffle"}},
        // First-Class runs the mixed level whenever it has a valid piece.
        {"FMP", "0", {"dSort", "mixedSort", "bagShuffle"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        LevelSpies spies;
        spies.install("dSort", [](jobdata::Mailing& sorted, const jobdata::Context&) {
            record("dSort");
            // Counts every valid piece as already in a bag, so the driver sees none remaining
            // after the first level, without a real sort having been done.
            sorted.tables.piecesInBags = presort::validPieces(sorted.pieces);
        });
        calls.clear();
        useCategory(c.category);
        setEntry(c.entry);
        presort::SortSequence(mailing, context, QStringLiteral("list.txt"));
        EXPECT_EQ(QStringList(calls.begin(), calls.end()), c.levels);
    }
}

TEST_F(SortDriverTest, FirstClassWithoutValidPiecesSkipsTheMixedLevel)
{
    LevelSpies spies;
    useCategory("FIP");
    // Replaces the three default pieces with one that does not count as valid. The 5-digit level
    // and the bag shuffle still run, as they do not depend on there being valid pieces.
    setPieces({{12345, "", -5}});
    presort::SortSequence(mailing, context, QStringLiteral("list.txt"));
    EXPECT_EQ(QStringList(calls.begin(), calls.end()), QStringList({"dSort", "bagShuffle"}));
}

TEST_F(SortDriverTest, SanJuanFootnoteTurnsScfEntryIntoNdcEntryForTheSortOnly)
{
    LevelSpies spies;
    // Reads the entry kind while the sort is running, through the context the level is given.
    // Checking after the sort would not do, because the old value is back by then.
    spies.install("asfndcEntrySort", [](jobdata::Mailing&, const jobdata::Context& sortContext) {
        record(jobdata::mailer::entryKind.text(sortContext.settings) == u"2" ? "asfndcEntrySort at NDC entry"
                                                                             : "wrong entry");
    });
    calls.clear();
    useCategory("SMKP");
    setEntry("1");
    setWeight("8");
    // Post office 00901 has origin 009, within the range 006 to 009 of the footnote. SMKP with
    // entry 1 at 8 ounces would normally run dSort, originNDCSort, mixedSort and bagShuffle; with
    // the entry raised to 2, asfndcEntrySort joins them. There is no scfSort, as the weight is not
    // below 6.
    setPostOffice("00901");
    presort::SortSequence(mailing, context, QStringLiteral("list.txt"));
    EXPECT_EQ(QStringList(calls.begin(), calls.end()),
              QStringList({"dSort", "asfndcEntrySort at NDC entry", "originNDCSort", "mixedSort",
                           "bagShuffle"}));
    // The user's own setting must be back to SCF entry once the sort is over.
    EXPECT_EQ(jobdata::mailer::entryKind.text(context.settings), "1");
}

TEST_F(SortDriverTest, AnUnknownCategorySortsNothing)
{
    // A test run uses the same levels whatever the category is, yet a category that is not set
    // must be refused there too.
    for (const bool testRun : {false, true}) {
        SCOPED_TRACE(testRun ? "test run" : "job");
        mailing.uspsTestMode = testRun;
        {
            useCategory("");
            try {
                presort::SortSequence(mailing, context, QStringLiteral("list.txt"));
                ADD_FAILURE() << "an unknown category was sorted";
            } catch (const presort::SortError& e) {
                EXPECT_EQ(QString::fromUtf8(e.what()),
                          "Sorry, the mailing category of this mailing is not set, so it cannot "
                          "be sorted. Please choose the class and size of the pieces in the "
                          "mailing categories settings.");
            }
            expectNothingLeftBehind();
        }
    }
}

TEST_F(SortDriverTest, ALevelThatFailsLeavesNoTablesNoFileAndNoFootnotes)
{
    LevelSpies spies;
    // Puts the real 5-digit level back over its spy, so that genuine sorting work has been done by
    // the time the later level fails.
    spies.install("dSort", &presort::dSort);
    spies.install("originNDCSort", [](jobdata::Mailing& sorted, const jobdata::Context&) {
        // Adds a group just before throwing, so there is certainly something in the tables that
        // the driver has to clear.
        sorted.tables.zipGroups.push_back({77001, 1, 0});
        throw platform::ConversionError(QStringLiteral("'x' is not a valid integer value."));
    });
    useCategory("SMP");
    setEntry("0");
    setPostOffice("00701");  // the San Juan footnote applies
    const QStringList ndcListBefore = context.references.ndcList;
    EXPECT_THROW(presort::SortSequence(mailing, context, QStringLiteral("list.txt")), platform::ConversionError);
    expectNothingLeftBehind();
    EXPECT_EQ(context.references.ndcList, ndcListBefore);
    // 2 is the loaded set's own value for prefix 007. Finding it here shows that the footnote's
    // change to the chart was undone along with the added list line.
    EXPECT_EQ(presort::chartValue(context.references.ndcChart, 7), 2);
}

TEST_F(SortDriverTest, ThePieceWeightMustBeANumberAboveZero)
{
    useCategory("FMP");
    // Text that is no number at all fails in the conversion, with a different exception from a
    // number that is zero or negative, which gets the message for the user below.
    setWeight("heavy");
    EXPECT_THROW(presort::SortSequence(mailing, context, QStringLiteral("list.txt")), platform::ConversionError);
    expectNothingLeftBehind();
    // 0.0000 shows that the parsed value is tested and not the text.
    for (const char* weight : {"0", "-2", "0.0000"}) {
        setWeight(weight);
        try {
            presort::SortSequence(mailing, context, QStringLiteral("list.txt"));
            ADD_FAILURE() << weight;
        } catch (const presort::SortError& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()),
                      "Sorry, the piece weight of the mailing must be more than 0 ounces. Please "
                      "correct it in the mailing categories settings.");
        }
        expectNothingLeftBehind();
    }
}

TEST_F(SortDriverTest, TheSortUsesTheTableSetOfTheMailingDate)
{
    // Starts from the older set on purpose. The fixture's mailing date belongs to the second, so
    // the sort itself has to make the switch.
    startWith("firsttables");
    useCategory("FMP");
    presort::SortSequence(mailing, context, QStringLiteral("/home/someone/Documents/spring mailing.csv"));
    EXPECT_EQ(presort::loadedTableFolder(context.references), setFolder("secondtables"));
    // The mailing keeps the bare file name, without the folders of the path it was given; the
    // space in the name survives.
    EXPECT_EQ(mailing.listFileName, "spring mailing.csv");
    // No spies are used here, so the real levels run and a successful sort leaves its results
    // file, the opposite of what is required after a failed one.
    EXPECT_TRUE(QFile::exists(presort::sortResultsPath(mailing)));
}
