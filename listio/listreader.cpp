/*
 * Takes a mailing list from the choice of its file to its records in the piece table. fileReader
 * chooses the path and hands it to readList, which tells the kind by extension or contents, counts
 * fields and records, has the columns identified and then reads the records. The steps share
 * mailing.list, whose type is empty while no kind is settled, and a read scope that lets them work
 * from one reading of the file. Column identification answers through the Tag and roles of a
 * ColumnHandOver. A refusal travels back as a count of 0, a failure as an exception that
 * fileReader turns into a message and a cleanup.
 */
#include "listio/listreader.h"

#include "jobdata/mailcategory.h"
#include "jobdata/progress.h"
#include "jobdata/runstate.h"
#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "listio/browsedlist.h"
#include "listio/columnchoice.h"
#include "listio/dbase.h"
#include "listio/excellist.h"
#include "listio/otherkinds.h"
#include "listio/records.h"
#include "listio/testdeck.h"
#include "listio/textlist.h"
#include "platform/folders.h"
#include "platform/prompts.h"
#include "platform/text.h"

#include <QDir>
#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>
#include <optional>

namespace listio {

namespace {

const QString paragraph = QStringLiteral("\r\r");

QString fileNameOf(const QString& path)
{
    // A path ending in a slash has no file name part, so the message then shows the whole path
    // rather than a gap.
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

void setArrowCursor()
{
    // Changing the override cursor replaces the top of Qt's cursor stack without pushing another,
    // so whoever set it can still restore it once. Without a GUI application, or with no override
    // in force, there is nothing to change.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(QCursor(Qt::ArrowCursor));
}

void runColumnDialog(const ListRequest& request, ColumnHandOver& handOver)
{
    if (request.columnDialog)
        request.columnDialog(handOver);
    else
        identifyColumnsWithoutDialog(handOver);
}

// ---- choosing the file ----

QString chooseListFile(const jobdata::Mailing& mailing, jobdata::Settings& settings, const ListRequest& request)
{
    const QString& mode = request.mode;
    // A list named on the command line wins even in test mode. Neither it nor the test list
    // reaches the settings below, so the remembered list stays the one last picked in the dialog.
    if (!request.commandLineList.isEmpty())
        return request.commandLineList;
    if (mailing.uspsTestMode)
        return platform::folders().resourceFolder + QStringLiteral("USPStest.xlsx");

    const bool sorting = mode == u"sort";
    jobdata::setPreparingText(sorting ? QStringLiteral("Preparing your mailing ...")
                                  : QStringLiteral("Checking your list ..."));
    const QString title = sorting ? QStringLiteral("Find the mailing list you wish to use")
                                  : QStringLiteral("Find the mailing list you wish to check");
    const QString lastList = jobdata::prefs::lastList.text(settings);
    QString folder = platform::folders().listFolder;
    if (!lastList.isEmpty()) {
        // The remembered folder may have been removed or be on a drive no longer connected; the
        // dialog then opens in the standard list folder.
        const QString lastFolder = QFileInfo(lastList).absolutePath();
        if (QDir(lastFolder).exists())
            folder = lastFolder;
    }
    const QString path = platform::openFileDialog(title, folder, listFileFilter());
    // An empty path means the dialog was cancelled and must not replace the remembered list.
    // Picking the same list again saves nothing.
    if (!path.isEmpty() && path != lastList) {
        jobdata::prefs::lastList.set(settings, path);
        try {
            settings.prefsList.save();
        } catch (const platform::FileError& e) {
            // The list can be read all the same; only the next dialog's folder is lost.
            platform::warning(QString::fromUtf8(e.what()));
        }
    }
    return path;
}

// ---- opening and counting ----

QString notReadableYetMessage(const QString& kind)
{
    return QStringLiteral("Sorry, this version of Zelmoro cannot read ") + otherKindFilesName(kind)
           + QStringLiteral(" yet.") + paragraph
           + QStringLiteral("Please save your mailing list as a comma-separated or tab-separated text"
                            " file and open that file instead.");
}

QString noRecordsMessage(const QString& path)
{
    return QStringLiteral("Sorry, there were no records found in the file ") + fileNameOf(path)
           + QStringLiteral(". Make sure you have chosen a mailing list file in a valid format.")
           + paragraph + QStringLiteral("Please contact us if you are unable to solve this problem.");
}

// dBase tables, workbooks and test decks: their readers open and count them here.
int openAndCountOtherKind(jobdata::ListFile& list, const QString& path, const QString& kind, int* fieldCount,
                          const ListRequest& request)
{
    // The workbook reader gets fieldCount to fill in itself; the other kinds start from 0.
    if (kind == kindExcel)
        return openExcelList(list, path, {request.modeWord, request.worksheet}, fieldCount);
    *fieldCount = 0;
    if (kind == kindDBase)
        return openDBaseList(list, path, fieldCount);
    if (kind == kindPave) {
        // Test decks leave the field count at 0, which does no harm because readList passes them
        // by the column identification.
        const int records = countTestDeck(path);
        if (records == 0)
            platform::warning(noRecordsMessage(path));
        return records;
    }
    platform::warning(notReadableYetMessage(kind));
    return 0;
}

// Opens the list and counts its records and fields by kind; 0 records when it is refused (its
// message has been shown).
int openAndCount(jobdata::ListFile& list, ListReadScope& reading, const QString& path, int* fieldCount,
                 const ListRequest& request)
{
    *fieldCount = 0;
    try {
        if (!isTextKind(list.type))
            return openAndCountOtherKind(list, path, list.type, fieldCount, request);
        // Reading through the scope keeps the file's lines at hand for the column identification
        // and the record reading that follow.
        const QStringList lines = readTextFile(path, list, &reading).lines;
        *fieldCount = AsciiFldCtr(lines, list);
        if (*fieldCount <= 0)
            return 0;
        // The heading line is not a record: 501 lines with a heading make 500 records, and a
        // heading alone makes 0 and is refused below.
        const int records = int(lines.size()) - (kindHasHeaderLine(list.type) ? 1 : 0);
        if (records <= 0) {
            // A header line and nothing under it: say so rather than end as if cancelled.
            platform::warning(noRecordsMessage(path));
            return 0;
        }
        return records;
    } catch (const ListReadError& e) {
        // Caught here rather than in fileReader because nothing has been added to the piece table
        // yet. The list ends as refused with 0, not as a failure with -1, which would empty the
        // table.
        platform::warning(e.message());
    }
    *fieldCount = 0;
    list.type.clear();
    return 0;
}

// The text of the stand-in's refusal when the columns cannot be told without the dialog.
QString unidentifiedColumnsMessage(int problem, const QString& path, const RoleBoxes& boxes)
{
    QString what;
    // The numbers are the rules of columnChoiceFault. Rule 3 has two wordings because the serial
    // number box can hold tracking numbers instead; rules without a case of their own fall to the
    // sort information.
    switch (problem) {
    case 1: what = QStringLiteral("the names of people or organizations"); break;
    case 2: what = QStringLiteral("the addresses"); break;
    case 3: what = boxes.serialIsTracking ? QStringLiteral("the tracking numbers")
                                          : QStringLiteral("the serial numbers"); break;
    case 4: what = QStringLiteral("the city names"); break;
    case 5: what = QStringLiteral("the state abbreviations"); break;
    case 6: what = QStringLiteral("the zip codes"); break;
    case 7: what = QStringLiteral("the tracking numbers"); break;
    default: what = QStringLiteral("the sort information"); break;
    }
    return QStringLiteral("Zelmoro could not tell which column of ") + fileNameOf(path)
           + QStringLiteral(" holds ") + what + QStringLiteral(".") + paragraph
           + QStringLiteral("Please give the columns of your mailing list headings that Zelmoro"
                            " recognizes, such as NAME, ADDRESS, CITY, STATE and ZIP, and open the"
                            " list again.");
}

// A dBase field the sort information goes to that is narrower than its values: which field, how
// wide it is and how wide it must be. Empty text for any other fault.
QString narrowFieldText(const ColumnChoiceFault& fault, const ColumnRoles& roles, const QStringList& names,
                        const std::vector<int>& widths, const QString& path)
{
    const char* what = nullptr;
    int needed = 0;
    // Just these four rules concern a field's width. For example, rule 9 with a field 4 wide
    // yields a message saying that it is 4 characters wide and must hold at least 6. The empty
    // text for other rules tells the callers to use another message.
    switch (fault.rule) {
    case 8: what = "the tracking numbers"; needed = 22; break;
    case 9: what = "the sequence numbers"; needed = 6; break;
    case 10: what = "the sack numbers"; needed = 5; break;
    case 11: what = "the bundle numbers"; needed = 5; break;
    default: return {};
    }
    const int column = roles[fault.box];
    // A role without a column is -1, and kinds other than dBase have no widths, so the index is
    // checked at both ends before use. The name lookup below needs no such check, as value() gives
    // an empty string outside the list.
    const int width = column >= 0 && size_t(column) < widths.size() ? widths[size_t(column)] : 0;
    const QString field = names.value(column).trimmed();
    return QStringLiteral("Sorry, the field ") + field + QStringLiteral(" of ") + fileNameOf(path)
           + QStringLiteral(", where Zelmoro writes ") + QString::fromLatin1(what) + QStringLiteral(", is ")
           + QString::number(width) + QStringLiteral(" characters wide. It must be able to hold at least ")
           + QString::number(needed) + QStringLiteral(" characters.") + paragraph
           + QStringLiteral("Please widen the field ") + field + QStringLiteral(" in your database program, or give ")
           + QString::fromLatin1(what) + QStringLiteral(" a field of their own, and prepare the list again.");
}

// Steps 3 to 8 of the reader for a chosen path; returns the number of records read, 0 when the
// list was refused or the user cancelled.
int readList(jobdata::Mailing& mailing, jobdata::Context& context, const QString& path, const ListRequest& request)
{
    jobdata::ListFile& list = mailing.list;
    // The kind, the count, the column identification and the records read the file once; after
    // the column window was shown the records are read afresh, since the file may have been
    // changed while the columns were chosen.
    // The file is read no further than the limit needs to be told: a heading and one record more.
    constexpr qsizetype mostLines = qsizetype(maxRecords) + 2;
    std::optional<ListReadScope> readOnce(std::in_place, mostLines);
    // Cleared before the first check, so that a list refused early does not leave the kind of the
    // previous one behind.
    list.type.clear();
    const QString problem = listFileProblem(path);
    if (!problem.isEmpty()) {
        platform::warning(problem);
        return 0;
    }

    // The extension decides first. Text lists have no kind by extension, so their contents are
    // examined by asciiType below.
    QString kind = kindByExtension(path);
    if (kind == kindExcelBinary) {
        platform::warning(
            QStringLiteral("Sorry, the file you have selected is a special kind of Excel file called an"
                           " Excel Binary file.")
            + paragraph + QStringLiteral("Zelmoro cannot read Excel Binary files.") + paragraph
            + QStringLiteral("Please use Excel to open your file, then save it as an Excel workbook"
                             " (.xlsx) file. Zelmoro will then be able to read and process the .xlsx"
                             " file without any problems."));
        // With no kind left the list is not opened and the count stays 0, so the steps below pass
        // it by without a second message.
        kind.clear();
    } else if (kind.isEmpty()) {
        kind = asciiType(path, list, &*readOnce);
    }
    list.type = kind;

    int fieldCount = 0;
    int recordCount = list.type.isEmpty() ? 0 : openAndCount(list, *readOnce, path, &fieldCount, request);

    // These two run for refused lists as well, since the record count is not looked at until after
    // them.
    jobdata::setMailtype(mailing.category, context.settings);
    jobdata::setMailtypeCategories(mailing.category);

    bool columnWindowShown = false;
    if (recordCount > 0 && list.type != kindPave) {
        ColumnHandOver handOver(mailing, context.settings, &*readOnce);
        handOver.listType = list.type;
        handOver.path = path;
        handOver.recordCount = recordCount;
        handOver.fieldCount = fieldCount;
        handOver.mode = request.mode;
        setArrowCursor();
        const QString& word = request.modeWord;
        // In these runs nobody is expected to answer a window. The mode words are compared
        // exactly, so they must arrive in upper case.
        const bool automatic = mailing.uspsTestMode || word == u"IDATA" || word == u"NOSTOP"
                               || word == u"NOWARN";
        bool modal = !automatic;
        // Tag carries the question in and the answer out. 2 asks for identification without the
        // user, and still being 2 afterwards means success; 1 asks the user, and 1000 means the
        // choice was accepted.
        handOver.Tag = automatic ? 2 : 1;
        runColumnDialog(request, handOver);
        // A field too narrow for the sort information is named alone: the columns were found, and
        // choosing them again would not help.
        const QString narrow = automatic && handOver.Tag != 2 ? narrowFieldMessage(handOver) : QString();
        if (!narrow.isEmpty()) {
            platform::warning(narrow);
            recordCount = 0;
        } else if (automatic && handOver.Tag != 2) {
            platform::information(
                QStringLiteral("It looks like the name(s) of one or more of the columns in your mailing"
                               " list file may have changed. Zelmoro needs your help figuring out which"
                               " columns to use. You can do this after you click OK on this message.")
                + paragraph
                + QStringLiteral("This is unusual when Zelmoro is running as part of another"
                                 " application, so you should check with your IT person about why this"
                                 " is happening."));
            // The second attempt starts from empty roles and asks the user, so nothing of the
            // failed automatic attempt is carried over. Setting modal makes a cancelled window
            // count from here on.
            handOver.roles = ColumnRoles();
            handOver.Tag = 1;
            modal = true;
            runColumnDialog(request, handOver);
        }
        columnWindowShown = modal;
        // Tag is compared with 1000 only when the user was asked, because a successful automatic
        // run leaves it at 2.
        if (modal && handOver.Tag != 1000)
            recordCount = 0;   // cancelled
        else
            mailing.TColumnRoles = handOver.roles;
    }

    if (recordCount > 0) {
        if (list.type == kindPave) {
            // The deck reader is given the piece table itself, and the piece count is not raised
            // here for it as it is for the other kinds.
            readTestDeck(mailing.pieces, path, recordCount);
        } else if (qint64(mailing.pieces.pieceCount) + recordCount >= maxRecords + 1) {
            // The limit covers the pieces already loaded plus this list: a total of exactly
            // maxRecords passes, one more is refused. A text list with a heading, cut off at
            // maxRecords + 2 lines, still counts maxRecords + 1 records and so is caught here.
            platform::warning(QStringLiteral("You have tried to load more than 100,000 zip codes,"
                                             " exceeding the limit of the program."));
            recordCount = 0;
        } else {
            // The count is raised before the records are read. If reading then throws, fileReader
            // clears the piece table, so no count without records remains.
            mailing.pieces.pieceCount += recordCount;
            if (columnWindowShown)
                readOnce.emplace(mostLines);   // what was read before the window is forgotten
            // Both passes follow the storing of the column roles in mailing and share one scope,
            // renewed above if a window was shown.
            ckLeadingZeroes(mailing, path, recordCount, fieldCount, &*readOnce);
            inputRdr(mailing, context, path, recordCount, fieldCount, &*readOnce);
        }
    }
    return recordCount;
}

} // namespace

QString listFileFilter()
{
    // Double semicolons separate the filters. Excel Binary files are left out of the patterns but
    // can still be picked under All files, which is why readList has a message for them.
    return QStringLiteral("Mailing lists (*.csv *.txt *.tab *.dbf *.xlsx *.xls *.set);;"
                          "Comma-separated lists (*.csv *.txt);;"
                          "Tab-separated lists (*.txt *.tab);;"
                          "dBase tables (*.dbf);;"
                          "Excel workbooks (*.xlsx *.xls);;"
                          "USPS test decks (*.set);;"
                          "All files (*)");
}

QString kindByExtension(const QString& path)
{
    // The suffix is what follows the last dot, in upper case, so "members.old.xlsx" and
    // "MEMBERS.XLSX" are both workbooks.
    const QString extension = QFileInfo(path).suffix().toUpper();
    if (extension == u"DBF" || extension == u"DBT")
        return kindDBase;
    if (extension == u"XLS" || extension == u"XLSX")
        return kindExcel;
    if (extension == u"SET")
        return kindPave;
    // Given a kind of its own so that the refusal can explain how to convert the file.
    if (extension == u"XLSB")
        return kindExcelBinary;
    return {};
}

void identifyColumnsWithoutDialog(ColumnHandOver& handOver)
{
    // Tag selects between two ways of working. With 2 the headings alone must settle the columns,
    // and no message is shown. With 1 the first records are consulted too, and a failure is
    // explained. On failure handOver.roles is left as it came.
    const QString& kind = handOver.listType;
    const jobdata::ListFile list = listFileOf(kind, handOver.mailing.list.encoding);
    const RoleBoxes boxes = roleBoxesFromSettings(handOver.mailing, handOver.settings, kind);
    QStringList lines;
    // Lists that are not text are browsed as the dialog browses them: names, widths, first records.
    std::unique_ptr<BrowsedList> browsed;
    std::vector<int> fieldWidths;   // a dBase table's, in field order; empty for other kinds
    if (isTextKind(kind)) {
        lines = readTextFile(handOver.path, list, handOver.reading).lines;
    } else {
        // The browsed list must outlive this block: its column names, and later its first rows,
        // are taken from it.
        browsed = openBrowsedList(kind, list.encoding, handOver.path, handOver.fieldCount, handOver.reading);
        fieldWidths = browsed->fieldWidths();
    }
    const QStringList names =
        headerNamesOf(browsed ? browsed->columnNames() : columnNamesOfTextList(lines, list, handOver.fieldCount));
    ColumnRoles roles = nameMatches(names, rememberedNames(handOver.settings), boxes);
    const bool addColumns = jobdata::statement::addSortColumns.text(handOver.settings) == u"t";

    if (handOver.Tag == 2) {
        // The values are deliberately not consulted here: a heading that no longer matches ends in
        // -2, and readList then decides between the narrow field message and asking the user.
        if (columnChoiceProblem(roles, kind, boxes, fieldWidths) != 0) {
            handOver.Tag = -2;
            return;
        }
        handOver.roles = storeColumnChoice(handOver.mailing, handOver.settings, roles, kind, names, addColumns);
        return;
    }

    // In place of the user: what the dialog would propose, accepted when it suffices.
    if (handOver.fieldCount <= 200) {
        // Lists of more than 200 fields skip this and rest on their headings alone.
        std::vector<QStringList> firstRecords;
        if (browsed) {
            // Short lists are padded with empty rows, so there are always sampleRows entries: with
            // 3 records, rows 4 and up are empty.
            for (int n = 1; n <= sampleRows; ++n)
                firstRecords.push_back(n <= handOver.recordCount ? browsed->row(n) : QStringList());
        } else {
            firstRecords = firstRecordsOfTextList(lines, list, handOver.fieldCount);
        }
        // The samples are gathered with the roles the headings gave, and the guesses then work on
        // those same roles, so the name matching has to come first.
        SampleValues samples = fillTryRows(firstRecords, roles, boxes);
        contentGuesses(roles, samples, boxes);
    }
    const ColumnChoiceFault fault = columnChoiceFault(roles, kind, boxes, fieldWidths);
    // Tag stays at 1 on this return and the next, which readList takes as a cancelled choice.
    if (fault.rule == 12) {
        // The columns are all there, but one of them would be overwritten: say which.
        platform::warning(columnChoiceMessage(fault, boxes));
        return;
    }
    if (fault.rule != 0) {
        const QString narrow = narrowFieldText(fault, roles, browsed ? browsed->columnNames() : QStringList(),
                                               fieldWidths, handOver.path);
        // A narrow field gets its own message because new headings, which the general message
        // advises, would not widen it.
        platform::warning(narrow.isEmpty() ? unidentifiedColumnsMessage(fault.rule, handOver.path, boxes) : narrow);
        return;
    }
    // What is handed over is the result of storeColumnChoice, not the roles as matched. Tag is set
    // after it, so an exception while storing does not look like an accepted choice.
    handOver.roles = storeColumnChoice(handOver.mailing, handOver.settings, roles, kind, names, addColumns);
    handOver.Tag = 1000;
}

QString narrowFieldMessage(const ColumnHandOver& handOver)
{
    // Field widths matter for dBase tables alone; other kinds go straight to the question about
    // the columns.
    if (handOver.listType != kindDBase)
        return {};
    try {
        const std::unique_ptr<BrowsedList> browsed =
            openBrowsedList(handOver.listType, handOver.mailing.list.encoding, handOver.path, handOver.fieldCount,
                            handOver.reading);
        const std::vector<int> widths = browsed->fieldWidths();
        const QStringList names = browsed->columnNames();
        const RoleBoxes boxes = roleBoxesFromSettings(handOver.mailing, handOver.settings, handOver.listType);
        const ColumnRoles roles = nameMatches(headerNamesOf(names), rememberedNames(handOver.settings), boxes);
        return narrowFieldText(columnChoiceFault(roles, handOver.listType, boxes, widths), roles, names, widths,
                               handOver.path);
    } catch (const ListReadError&) {
        // A table that cannot be browsed here counts as having no narrow field, and the caller
        // goes on to ask about the columns.
        return {};
    }
}

QString fileReader(jobdata::Mailing& mailing, jobdata::Context& context, const ListRequest& request)
{
    // Declared outside the try block because the last handler names the file in its message. It is
    // still empty if choosing the file was what failed.
    QString path;
    int recordCount = 0;
    try {
        path = chooseListFile(mailing, context.settings, request);
        if (!path.isEmpty())
            recordCount = readList(mailing, context, path, request);
    } catch (const ListReadError& e) {
        platform::warning(e.message());
        // -1 marks a failure that may have left part of the list in memory, unlike 0 for a refusal
        // or a cancelled dialog, which needs no clearing of the piece table.
        recordCount = -1;
    } catch (const platform::ConversionError& e) {
        platform::warning(QString::fromUtf8(e.what()));
        recordCount = -1;
    } catch (const platform::FileError& e) {
        platform::warning(QString::fromUtf8(e.what()));
        recordCount = -1;
    } catch (const std::exception&) {
        // The handlers above show the message their exception carries. This last one has no text
        // meant for the user, so it falls back to the general could-not-read message.
        platform::warning(couldNotReadMessage(path));
        recordCount = -1;
    }
    if (recordCount < 0) {
        // A failure part way: nothing of the list stays behind.
        mailing.pieces.clear();
        // The piece table is emptied as a whole, including pieces loaded before this list, so the
        // list's kind goes with it.
        mailing.list.type.clear();
        jobdata::setStageActive(jobdata::Stage::ReadingFile, false);
    }
    if (recordCount <= 0) {
        // Refusals, cancelled dialogs and failures all end here, and the empty path tells the
        // caller that no list was read. After a success the workbook stays open, since its rows
        // are still needed when the output is written.
        releaseWorkbook();
        path.clear();
        jobdata::undimMainMenu();
    }
    setArrowCursor();
    return path;
}

} // namespace listio
