/*
 * Drives the column selection dialog and the rules behind it the way a user and the list reader
 * do. The fixture either fills the dialog's Memo1 and calls FormShow itself, or lets the file
 * reader open the dialog modally while a queued action plays the user. In both cases roles are
 * guessed from column names, remembered names or contents, then changed in the boxes, checked by
 * the Finish button, and on success written to Memo1 and the statement settings. Tag carries the
 * outcome, and 1000 means the choice was accepted. Window size, scrolling, help and unattended
 * runs are covered at the end.
 */
#include "listiotest.h"

#include "app/help.h"
#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "listio/columnchoice.h"
#include "listio/columniddialog.h"
#include "forms/widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <functional>
#include <map>

using listio::ColumnHandOver;
using listio::ColumnRoles;
using listio::Role;
using listio::TColumnIDDlog;
using listiotest::ListTest;

namespace {


// ---- the messages, as the user reads them ----

const QString namesMessage = QStringLiteral(
    "Zelmoro cannot proceed until you tell it which field or fields contain:\r"
    "first names and last names, in separate columns; or,\r"
    "full names, in a single column; or,\r"
    "organization (company) names.\r\r"
    "If your file has first names in one column and last names in another, select those columns from the"
    " drop-down lists next to \"First Name:\" and \"Last Name:\".\r\r"
    "If your file has full names in a single column, select that column from the drop-down list next to"
    " \"Full Name:\".\r\r"
    "If your file has a column for organization (company) names, select that column from the drop-down list"
    " next to \"Organization:\".");
// The messages are compared whole, so a changed word or line break in the dialog fails a case
// here. A paragraph ends in two carriage returns.
const QString addressMessage = QStringLiteral(
    "Zelmoro cannot proceed until you tell it which column or columns in your mailing list file contain"
    " addresses.\r\r"
    "If your file has the addresses in a single column, select that column from the drop-down list next to"
    " \"Address Line 1:\".\r\r"
    "If your file has the addresses in two columns, select those columns from the drop-down lists next to"
    " \"Address Line 1:\" and \"Address Line 2:\".");
const QString serialMessage = QStringLiteral(
    "On the Mailing Categories screen, you indicated that you would provide a serial number for each parcel,"
    " rather than having Zelmoro create the serial numbers.\r\r"
    "Zelmoro cannot proceed until you tell it which column in your mailing list file contains the serial"
    " numbers.\r\r"
    "Select that column from the drop-down list next to \"Serial #s:\".\r\r"
    "If you would rather have Zelmoro create the serial numbers, you can cancel, then change your setting on"
    " the Mail Categories screen (the first screen in the Preparation Wizard).");
// The label is a parameter because the column is asked for in one of two boxes: "Tracking #s:"
// when results go to a separate file, "USPS Tracking #s:" when they go back into the list.
QString previousTrackingMessage(const char* label)
{
    return QStringLiteral(
               "On the Mailing Categories screen, you indicated that you want to use the previous tracking"
               " number for each parcel, rather than having Zelmoro create new tracking numbers.\r\r"
               "Zelmoro cannot proceed until you tell it which column in your mailing list file contains the"
               " tracking numbers.\r\r"
               "Select that column from the drop-down list next to \"")
           + QString::fromLatin1(label)
           + QStringLiteral("\".\r\r"
                            "If you would rather have Zelmoro create new tracking numbers, you can cancel,"
                            " then change your setting on the Mail Categories screen (the first screen in"
                            " the Preparation Wizard).");
}
// Must stay above cityMessage and stateMessage, which are built from it: constants of one source
// file are initialised in the order they are written.
const QString cityStateAdvice = QStringLiteral(
    "If your file has the city names in one column and the state abbreviations in another, select those"
    " columns from the drop-down lists next to \"City:\" and \"State:\".\r\r"
    "If your file has the city and state together in a single column (like \"City, ST\"), select that column"
    " from the drop-down list next to \"City, State:\".");
const QString cityMessage = QStringLiteral("Zelmoro cannot proceed until you tell it which column in your"
                                           " mailing list file contains city names.\r\r")
                            + cityStateAdvice;
const QString stateMessage = QStringLiteral("Zelmoro cannot proceed until you tell it which column in your"
                                            " mailing list file contains state abbreviations.\r\r")
                             + cityStateAdvice;
const QString zipMessage = QStringLiteral(
    "Zelmoro cannot proceed until you tell it which column or columns in your mailing list file contain zip"
    " codes.\r\r"
    "If your file has the zip codes in a single column, select that column from the drop-down list next to"
    " \"Entire Zip Code:\".\r\r"
    "If your file has the first five digits in one column and the last four digits in another, select those"
    " columns from the drop-down lists next to \"First Five Digits:\" and \"Last Four Digits:\".");
const QString orderAndSequenceMessage = QStringLiteral(
    "Zelmoro cannot proceed because the column you chose for sequence number information is also your order"
    " information column.\r\r"
    "Zelmoro would erase the information in your order information column when it saves the sequence number"
    " information there.\r\r"
    "Select a different column from the drop-down list next to \"Sequence #s:\", or clear that selection.");
// Comes first when an automatic opening cannot settle the columns; the message for the particular
// rule follows it.
const QString automaticFailedMessage = QStringLiteral(
    "It looks like the name(s) of one or more of the columns in your mailing list file may have changed."
    " Zelmoro needs your help figuring out which columns to use. You can do this after you click OK on"
    " this message.\r\rThis is unusual when Zelmoro is running as part of another application, so you"
    " should check with your IT person about why this is happening.");

// ---- a dBase table, byte for byte ----

struct DbfField {
    const char* name;
    // Goes into a single byte of the field descriptor, so it must not exceed 255.
    int width;
};

// A dBase III table of character fields. headerPadding: bytes between the descriptors' terminator
// and the first record, as some writers leave them (the header length word counts them).
QByteArray dbaseTable(const std::vector<DbfField>& fields, const std::vector<std::vector<QByteArray>>& records,
                      int headerPadding = 0)
{
    // Starts at 1 for the deletion mark that leads every dBase record.
    int recordLength = 1;
    for (const DbfField& f : fields)
        recordLength += f.width;
    // One 32-byte block for the table and one for each field, then the terminator and the padding.
    // Seven fields with 263 bytes of padding make 32 x 8 + 1 + 263 = 520, stored low byte first as
    // 8 and 2.
    const int headerLength = 32 * (int(fields.size()) + 1) + 1 + headerPadding;
    QByteArray out(32, '\0');
    out[0] = 0x03;
    out[1] = 118;
    out[2] = 5;
    out[3] = 1;
    const int count = int(records.size());
    // The record count takes four bytes, lowest first, whatever the byte order of the machine.
    for (int i = 0; i < 4; ++i)
        out[4 + i] = char((count >> (8 * i)) & 0xFF);
    out[8] = char(headerLength & 0xFF);
    out[9] = char(headerLength >> 8);
    out[10] = char(recordLength & 0xFF);
    out[11] = char(recordLength >> 8);
    for (const DbfField& f : fields) {
        QByteArray d(32, '\0');
        const QByteArray name(f.name);
        // A name has at most ten characters, so the eleventh byte stays zero and ends it.
        for (int i = 0; i < name.size() && i < 10; ++i)
            d[i] = name[i];
        d[11] = 'C';
        d[16] = char(f.width);
        out += d;
    }
    out += '\r';
    out += QByteArray(headerPadding, '\0');
    for (const auto& record : records) {
        // A blank in the first byte marks a live record.
        out += ' ';
        for (size_t i = 0; i < fields.size(); ++i) {
            // A record with too few values gets blank fields. Cutting and padding keep each record
            // at exactly recordLength, without which every later record would be read out of step.
            QByteArray value = i < record.size() ? record[i] : QByteArray();
            value = value.left(fields[i].width);
            value += QByteArray(fields[i].width - value.size(), ' ');
            out += value;
        }
    }
    // The end-of-file mark that closes a dBase file.
    out += char(0x1A);
    return out;
}

// Counts how often each role box was disabled: a box pointed at flashes three times.
class BlinkCounter : public QObject {
public:
    // Watches all role boxes, not just the expected one, so that a flash on the wrong box shows as
    // well. Qt drops the filter when the counter is destroyed, which lets a case build one inside
    // a loop.
    explicit BlinkCounter(TColumnIDDlog& dialog)
    {
        for (int r = 0; r < listio::roleCount; ++r)
            dialog.roleBox(Role(r))->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The event comes for switching off and for switching on; counting only the first gives
        // one per flash.
        if (event->type() == QEvent::EnabledChange) {
            auto* box = static_cast<QWidget*>(watched);
            if (!box->isEnabled())
                ++counts[box->objectName()];
        }
        // False lets the event go on to the box, which would otherwise not react to it.
        return false;
    }
    // The boxes that flashed, with their number of flashes.
    std::map<QString, int> counts;
};

// Gives each test a fresh dialog beside the empty list state of ListTest. The tests act on the
// dialog directly, or hand it to the reader through columnDialog.
class ColumnDialog : public ListTest {
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        savedBlink = platform::timings().blinkMs;
        // A refusal flashes a box three times; one millisecond each keeps the many refusals here
        // quick.
        platform::timings().blinkMs = 1;
        dialog = std::make_unique<TColumnIDDlog>();
    }

    void TearDown() override
    {
        // The dialog goes first, while the mailing, the settings and the prompts it was given
        // still exist.
        dialog.reset();
        platform::timings().blinkMs = savedBlink;
        platform::setUrlOpener(nullptr);
        ListTest::TearDown();
    }

    // Opens the dialog on a list as the reader would, without waiting for the user (the test is the
    // user).
    void open(const QString& path, const QString& kind, int records, int columns, int tag = 1)
    {
        // Memo1 is the hand-over between reader and dialog: kind, path, record count, column count
        // and a fixed word, then one column number for each role. Role r therefore stands at index
        // 5 + r, and -1 means it has no column.
        dialog->Memo1 = QStringList{kind, path, QString::number(records), QString::number(columns),
                                    QStringLiteral("sort")};
        for (int r = 0; r < listio::roleCount; ++r)
            dialog->Memo1.append(QStringLiteral("-1"));
        // 1 opens the dialog for a user, 2 opens it for an automatic run that fills no drop-downs.
        dialog->Tag = tag;
        dialog->mailing = &mailing;
        dialog->settings = &context.settings;
        // Called directly, so the window itself is not shown. Tests that use open() ask isHidden()
        // about the boxes, as isVisible() is false for a child of a window that is not on screen.
        dialog->FormShow();
    }

    QComboBox* box(Role role) const { return dialog->roleBox(role); }

    // The user picks a column in a role's box.
    void choose(Role role, int column)
    {
        QComboBox* b = box(role);
        b->setCurrentIndex(column);
        // Setting the index from code does not send activated, which Qt keeps for a choice by the
        // user. Without this line the dialog would not learn of the choice.
        emit b->activated(column);
    }

    QStringList items(Role role) const
    {
        QStringList out;
        for (int i = 0; i < box(role)->count(); ++i)
            out.append(box(role)->itemText(i));
        return out;
    }

    // The role columns the boxes show, "role=column" for each role that has one.
    std::string shown() const
    {
        // In the order of the Role values, since the loop uses one index for both. A new role
        // needs its name at the same place here.
        static const char* const names[listio::roleCount] = {
            "firstName", "lastName", "fullName", "company", "address", "address2", "serialread",
            "OrderInfo", "city", "state", "citystate", "zip", "zip5", "zip4", "dp", "tracking", "sort",
            "tray", "bundle"};
        std::string out;
        for (int r = 0; r < listio::roleCount; ++r) {
            const int index = box(Role(r))->currentIndex();
            // Every use also checks that the box and the dialog's stored role agree, so a box
            // changed without its role fails even where the text looks right.
            EXPECT_EQ(index, dialog->roles().column[size_t(r)]) << names[r];
            if (index >= 0)
                out += std::string(out.empty() ? "" : " ") + names[r] + "=" + std::to_string(index);
        }
        return out;
    }

    template <typename T>
    T* child(const char* name) const
    {
        T* widget = dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Runs `act` as the user once the reader has shown the dialog modally; a dialog still open
    // afterwards is closed with Cancel.
    void whenShown(std::function<void()> act)
    {
        // Has to be queued before the read starts, because the read does not return while the
        // modal dialog is open. The timer fires once the dialog's own event loop runs, and it
        // serves one opening only.
        QTimer::singleShot(0, dialog.get(), [this, act] {
            EXPECT_TRUE(dialog->isVisible());
            ++shownCount;
            act();
            // If the action leaves the dialog open, as after a refusal, the read would otherwise
            // wait for a user for ever.
            if (dialog->isVisible())
                dialog->CancelBtn->click();
        });
    }

    QString readFromCommandLine(const QString& path, const QString& word)
    {
        // Prepares the pieces for a new list, as a test may read several lists into the same
        // mailing. The read then returns the path of the list, or an empty string when it was
        // cancelled or refused.
        mailing.pieces.readSetUp();
        return listio::fileReader(mailing, context, {QStringLiteral("sort"), path, word.toUpper(), {}, columnDialog});
    }

    std::unique_ptr<TColumnIDDlog> dialog;
    int savedBlink = 200;
    // Lets a test tell how often the reader really opened the dialog; an action that never ran
    // would otherwise pass unnoticed.
    int shownCount = 0;
};

// None of the headings is a keyword, so city, state and ZIP code can only come from the contents,
// while name and address are left for the user to choose.
const QByteArray fiveColumns = "WHO,STREET,TOWN,PROV,POSTAL ZONE\n"
                               "ANN LEE,1 MAIN ST,CHICAGO,IL,60601\n"
                               "BO DIAZ,2 OAK AVE,CHICAGO,IL,60602\n"
                               "CY FOX,3 ELM RD,EVANSTON,IL,60201\n";

} // namespace

TEST(ColumnChoice, AWrittenColumnIsNobodyElses)
{
    // Starts from a choice that passes every rule: the five needed roles each take the column with
    // their own number, such as address 4 and zip 11. Columns from 20 up are therefore free, and
    // each case adds just what it is about.
    auto with = [](std::initializer_list<std::pair<Role, int>> set) {
        ColumnRoles roles;
        for (Role r : {Role::fullName, Role::address, Role::city, Role::state, Role::zip})
            roles[r] = int(r);
        for (const auto& [role, column] : set)
            roles[role] = column;
        return roles;
    };
    struct Case {
        const char* what;
        ColumnRoles roles;
        int rule;
        Role box;
        Role other;
    };
    // Rule 0 means that nothing is wrong. For rule 12 the box is the output role to be changed and
    // the other is the role whose column would be written over. When two outputs clash, the
    // sequence numbers are the ones pointed at.
    const Case cases[] = {
        {"sequence numbers over the order numbers", with({{Role::OrderInfo, 20}, {Role::sort, 20}}), 12, Role::sort,
         Role::OrderInfo},
        {"tracking numbers over the addresses", with({{Role::tracking, int(Role::address)}}), 12, Role::tracking,
         Role::address},
        {"sack numbers over the sequence numbers", with({{Role::sort, 21}, {Role::tray, 21}}), 12, Role::sort,
         Role::tray},
        {"bundle numbers over the ZIP codes", with({{Role::bundle, int(Role::zip)}}), 12, Role::bundle, Role::zip},
        {"output columns of their own", with({{Role::tracking, 20}, {Role::sort, 21}, {Role::tray, 22}}), 0,
         Role::firstName, Role::firstName},
        // Two input roles reading one column overwrite nothing.
        {"one column read twice", with({{Role::address2, int(Role::address)}}), 0, Role::firstName,
         Role::firstName},
        // A missing column is reported first.
        {"missing city", with({{Role::city, -1}, {Role::OrderInfo, 20}, {Role::sort, 20}}), 4, Role::city,
         Role::firstName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const listio::ColumnChoiceFault fault =
            listio::columnChoiceFault(c.roles, listio::kindAsciiMerge, listio::RoleBoxes());
        EXPECT_EQ(fault.rule, c.rule);
        EXPECT_EQ(listio::columnChoiceProblem(c.roles, listio::kindAsciiMerge, listio::RoleBoxes()), c.rule);
        // The box is compared only when there is a fault, and the other role only for rule 12, the
        // rule about two roles on one column.
        if (c.rule != 0) {
            EXPECT_EQ(int(fault.box), int(c.box));
        }
        if (c.rule == 12) {
            EXPECT_EQ(int(fault.other), int(c.other));
        }
    }
    // Built by hand so that the wording is checked apart from the rule that finds the fault.
    listio::ColumnChoiceFault twoOutputs{12, Role::sort, Role::tray};
    EXPECT_EQ(listio::columnChoiceMessage(twoOutputs, listio::RoleBoxes()),
              QStringLiteral("Zelmoro cannot proceed because the column you chose for sequence number information is"
                             " also your sack column.\r\r"
                             "Zelmoro would erase the information in your sack column when it saves the sequence"
                             " number information there.\r\r"
                             "Select a different column from the drop-down list next to \"Sequence #s:\", or clear"
                             " that selection."));
}

TEST_F(ColumnDialog, OpensOnTheGuessedRoles)
{
    const QString path = testsupport::fixture(QStringLiteral("lists/customers.csv"));
    open(path, listio::kindAsciiMerge, 5, 10);

    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Zelmoro Version 3.1.1 - Updated Nov. 2018 - Column Selection"));
    // FormShow takes the 1 that open() put there and leaves 0, no answer yet, so an old answer
    // cannot be taken for a new one.
    EXPECT_EQ(dialog->Tag, 0);
    EXPECT_EQ(dialog->fileTypeLabel->text(),
              QStringLiteral("You opened: customers.csv. It's a comma-separated file, with 5 records."));
    EXPECT_EQ(dialog->CurrentRecordLabel->text(), QStringLiteral("Column Names"));
    EXPECT_FALSE(dialog->prevRecordbtn->isEnabled());
    EXPECT_TRUE(dialog->nextRecordBtn->isEnabled());
    // Every box offers the columns by their names, and shows the column guessed for its role; the
    // "ORDER" heading goes to the order numbers and, by its keyword, to the sequence numbers too.
    EXPECT_EQ(items(Role::zip), (QStringList{"First Name", "Last Name", "Company", "Address", "Address 2", "City",
                                             "State", "Zip", "Order", "Phone"}));
    EXPECT_EQ(shown(), "firstName=0 lastName=1 company=2 address=3 OrderInfo=8 city=5 state=6 zip=7 sort=8");
    EXPECT_EQ(box(Role::firstName)->currentText(), QStringLiteral("First Name"));
    EXPECT_EQ(box(Role::sort)->currentText(), QStringLiteral("Order"));
    // The default settings: sort information goes into the list, no serial numbers are read.
    EXPECT_TRUE(box(Role::serialread)->isHidden());
    // The panel of the output columns shows because results go into the list by default. Within it
    // the tracking mark and the bundle box stay hidden, since they depend on other settings.
    EXPECT_FALSE(dialog->Panel3->isHidden());
    EXPECT_FALSE(box(Role::sort)->isHidden());
    EXPECT_TRUE(dialog->trackingRequired->isHidden());
    EXPECT_TRUE(box(Role::bundle)->isHidden());
    EXPECT_FALSE(dialog->addColumns->isHidden());
    EXPECT_FALSE(dialog->addColumns->isChecked());
    // Nothing is stored by opening.
    EXPECT_TRUE(shownTexts().isEmpty());
    EXPECT_FALSE(QFile::exists(context.settings.statementList.path()));

    // A file name that does not fit is cut.
    const QString longName =
        writeList(QStringLiteral("a mailing list with a very long name, longer than the label.txt"), fiveColumns);
    // The first 43 characters of the name stay, up to "longe", and the points and a full stop
    // follow.
    open(longName, listio::kindAsciiMerge, 3, 5);
    EXPECT_EQ(dialog->fileTypeLabel->text(),
              QStringLiteral("You opened: a mailing list with a very long name, longe... . It's a"
                             " comma-separated file, with 3 records."));
}

TEST_F(ColumnDialog, BrowsingAListWithColumnNames)
{
    open(writeList(QStringLiteral("list.txt"), fiveColumns), listio::kindAsciiMerge, 3, 5);
    // No column name is a keyword: the places come from the contents of the first records.
    const std::string guessed = shown();
    // Kept as the reference for the rest of the test: moving between records changes the texts in
    // the boxes but must not move a selection.
    EXPECT_EQ(guessed, "city=2 state=3 zip=4");

    dialog->nextRecordBtn->click();
    EXPECT_EQ(dialog->CurrentRecordLabel->text(), QStringLiteral("Record 1"));
    EXPECT_EQ(items(Role::fullName), (QStringList{"ANN LEE", "1 MAIN ST", "CHICAGO", "IL", "60601"}));
    EXPECT_TRUE(dialog->prevRecordbtn->isEnabled());
    dialog->nextRecordBtn->click();
    dialog->nextRecordBtn->click();
    EXPECT_EQ(dialog->CurrentRecordLabel->text(), QStringLiteral("Record 3"));
    EXPECT_EQ(box(Role::zip)->currentText(), QStringLiteral("60201"));
    EXPECT_FALSE(dialog->nextRecordBtn->isEnabled());
    // The button is disabled at this point, and a click on a disabled button does nothing in Qt,
    // so the record stays 3.
    dialog->nextRecordBtn->click();   // nothing beyond the last record
    EXPECT_EQ(dialog->recordShown(), 3);
    // Browsing changes no role.
    EXPECT_EQ(shown(), guessed);

    dialog->prevRecordbtn->click();
    EXPECT_EQ(dialog->CurrentRecordLabel->text(), QStringLiteral("Record 2"));
    EXPECT_EQ(box(Role::zip)->currentText(), QStringLiteral("60602"));
    EXPECT_TRUE(dialog->nextRecordBtn->isEnabled());
    // Two steps lead from record 2 past record 1 to the column names, which such a list shows
    // before its first record.
    dialog->prevRecordbtn->click();
    dialog->prevRecordbtn->click();
    EXPECT_EQ(dialog->CurrentRecordLabel->text(), QStringLiteral("Column Names"));
    EXPECT_EQ(items(Role::address), (QStringList{"WHO", "STREET", "TOWN", "PROV", "POSTAL ZONE"}));
    EXPECT_FALSE(dialog->prevRecordbtn->isEnabled());
    EXPECT_EQ(shown(), guessed);
}

TEST_F(ColumnDialog, BrowsingAListWithoutColumnNames)
{
    const QByteArray bytes = "ANN LEE,1 MAIN ST,CHICAGO,IL,60601\n"
                             "BO DIAZ,2 OAK AVE,CHICAGO,IL,60602\n"
                             "CY FOX,3 ELM RD,EVANSTON,IL,60201\n";
    // This kind has no heading row, so the first line is already record 1 and all three lines
    // count as records.
    open(writeList(QStringLiteral("plain.csv"), bytes), listio::kindAsciiComma, 3, 5);
    EXPECT_EQ(dialog->CurrentRecordLabel->text(), QStringLiteral("Record 1"));
    EXPECT_FALSE(dialog->prevRecordbtn->isEnabled());
    EXPECT_TRUE(dialog->nextRecordBtn->isEnabled());
    EXPECT_EQ(items(Role::zip), (QStringList{"ANN LEE", "1 MAIN ST", "CHICAGO", "IL", "60601"}));
    // No names to match: the contents give the places.
    EXPECT_EQ(shown(), "city=2 state=3 zip=4");
    // After the guesses have read the first records, the next record is still record 2.
    dialog->nextRecordBtn->click();
    EXPECT_EQ(dialog->CurrentRecordLabel->text(), QStringLiteral("Record 2"));
    EXPECT_EQ(box(Role::zip)->currentText(), QStringLiteral("60602"));
    dialog->prevRecordbtn->click();
    EXPECT_EQ(dialog->CurrentRecordLabel->text(), QStringLiteral("Record 1"));
    EXPECT_FALSE(dialog->prevRecordbtn->isEnabled());
    dialog->prevRecordbtn->click();   // record 1 is the first row of such a list
    EXPECT_EQ(dialog->recordShown(), 1);

    // A list of one record: nowhere to go.
    open(writeList(QStringLiteral("one.csv"), "JOHN SMITH,1 MAIN ST,CHICAGO,IL,60601"), listio::kindAsciiComma,
         1, 5);
    // The single line has no line break at its end and must still be read as a record.
    EXPECT_EQ(dialog->CurrentRecordLabel->text(), QStringLiteral("Record 1"));
    EXPECT_FALSE(dialog->prevRecordbtn->isEnabled());
    EXPECT_FALSE(dialog->nextRecordBtn->isEnabled());
}

TEST_F(ColumnDialog, ABDaseTableIsBrowsedByItsFieldWidths)
{
    // The table's header is longer than its descriptors: the records start where the header says.
    const QByteArray table =
        dbaseTable({{"NAME", 20}, {"ADDRESS", 25}, {"CITY", 15}, {"STATE", 2}, {"ZIP", 10}, {"TRACKING", 20},
                    {"SORT", 5}},
                   {{"ANN LEE", "1 MAIN ST", "CHICAGO", "IL", "60601"},
                    {"BO DIAZ", "2 OAK AVE", "CHICAGO", "IL", "60602"},
                    {"A NAME LONGER THAN ITS FIELD", "3 ELM RD", "EVANSTON", "IL", "60201"}},
                   263);
    const QString path = writeList(QStringLiteral("list.dbf"), table);
    // Makes the tracking column one the writer fills, which is what brings in the check of its
    // width further down.
    jobdata::mailtype::serialSource.set(context.settings, QStringLiteral("1"));   // earlier tracking numbers, written back
    open(path, listio::kindDBase, 3, 7);

    EXPECT_EQ(dialog->fileTypeLabel->text(), QStringLiteral("You opened: list.dbf. It's a dBase file, with 3 records."));
    EXPECT_EQ(dialog->CurrentRecordLabel->text(), QStringLiteral("Column Names"));
    const QStringList names{"NAME", "ADDRESS", "CITY", "STATE", "ZIP", "TRACKING", "SORT"};
    EXPECT_EQ(items(Role::fullName), names);
    // The widths come from the field descriptors and have two uses: cutting records into cells,
    // and checking that an output column can hold what is written.
    EXPECT_EQ(dialog->fieldWidths(), (std::vector<int>{20, 25, 15, 2, 10, 20, 5}));
    EXPECT_EQ(shown(), "fullName=0 address=1 city=2 state=3 zip=4 tracking=5 sort=6");

    dialog->nextRecordBtn->click();
    // The padding is kept, so the cell is 20 characters long, 7 of the name and 13 blanks.
    EXPECT_EQ(items(Role::fullName).value(0), QStringLiteral("ANN LEE             "));   // as wide as its field
    EXPECT_EQ(items(Role::fullName).value(4), QStringLiteral("60601     "));
    dialog->nextRecordBtn->click();
    dialog->nextRecordBtn->click();
    // The name was cut to 20 characters when the table was built. The next cells show that the cut
    // did not shift the fields after it.
    EXPECT_EQ(items(Role::fullName).value(0), QStringLiteral("A NAME LONGER THAN I"));
    EXPECT_EQ(items(Role::fullName).value(2), QStringLiteral("EVANSTON       "));
    dialog->prevRecordbtn->click();
    dialog->prevRecordbtn->click();
    dialog->prevRecordbtn->click();
    EXPECT_EQ(dialog->CurrentRecordLabel->text(), QStringLiteral("Column Names"));
    EXPECT_EQ(items(Role::fullName), names);

    // The output fields must be wide enough for what the writer puts into them.
    BlinkCounter blinks(*dialog);
    // The tracking field has 20 characters, and a tracking number without its ZIP part has 22. The
    // sequence field of 5 is too short as well, but one refusal names one fault, and tracking
    // comes first.
    dialog->okBtn->click();
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("The column you chose for the tracking numbers is too short."
                                                       " It must be able to hold at least 22 characters.")});
    EXPECT_EQ(blinks.counts, (std::map<QString, int>{{QStringLiteral("tracking"), 3}}));
    EXPECT_NE(dialog->Tag, 1000);

    // A tracking field wide enough, a sequence field one character short, then wide enough.
    for (int sortWidth : {5, 6}) {
        // Both passes write the same file name, and open() reads the table again, so the widths
        // checked are those of the new table.
        SCOPED_TRACE(sortWidth);
        const QByteArray wider = dbaseTable(
            {{"NAME", 20}, {"ADDRESS", 25}, {"CITY", 15}, {"STATE", 2}, {"ZIP", 10}, {"TRACKING", 22},
             {"SORT", sortWidth}},
            {{"ANN LEE", "1 MAIN ST", "CHICAGO", "IL", "60601"}});
        open(writeList(QStringLiteral("wider.dbf"), wider), listio::kindDBase, 1, 7);
        // Opening may show messages of its own; clearing here leaves just what the Finish button
        // brings up.
        prompts().clear();
        blinks.counts.clear();
        dialog->okBtn->click();
        if (sortWidth == 5) {
            EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("The column you chose for the sequence numbers is"
                                                               " too short. It must be able to hold at least 6"
                                                               " characters.")});
            EXPECT_EQ(blinks.counts, (std::map<QString, int>{{QStringLiteral("sort"), 3}}));
        } else {
            EXPECT_TRUE(shownTexts().isEmpty());
            EXPECT_TRUE(blinks.counts.empty());
            EXPECT_EQ(dialog->Tag, 1000);
            // Saved under the heading of the chosen column rather than its number, so that the
            // next list may have its columns in another order.
            EXPECT_EQ(platform::readTextLines(context.settings.statementList.path()).value(76), QStringLiteral("TRACKING"));
        }
    }
}

TEST_F(ColumnDialog, EveryRuleOfTheCheckRefusesAndPointsAtItsBox)
{
    // Ten columns that nothing is guessed for.
    QByteArray bytes = "C0,C1,C2,C3,C4,C5,C6,C7,C8,C9\n";
    // Single letters look like no name, city, state or ZIP code, and headings such as C0 are no
    // keywords. Every case thus starts with nothing chosen.
    for (int i = 0; i < 3; ++i)
        bytes += "a,b,c,d,e,f,g,h,i,j\n";
    const QString path = writeList(QStringLiteral("blank.txt"), bytes);

    struct Case {
        const char* what;
        const char* serialSource;   // mailtype line 10
        const char* sortInfo;       // prefs line 6
        std::vector<std::pair<Role, int>> chosen;
        QString message;
        const char* box;
    };
    // The places that most cases need; a case leaves one out to break one rule, which keeps the
    // others from answering first.
    const std::vector<std::pair<Role, int>> places{{Role::address, 1}, {Role::city, 2}, {Role::state, 3},
                                                   {Role::zip, 4}};
    // Builds a choice from a full name in column 0, the places not listed in `without`, and the
    // extra roles.
    auto with = [&](std::vector<std::pair<Role, int>> extra, std::vector<Role> without = {}) {
        std::vector<std::pair<Role, int>> out{{Role::fullName, 0}};
        for (const auto& p : places)
            if (std::find(without.begin(), without.end(), p.first) == without.end())
                out.push_back(p);
        out.insert(out.end(), extra.begin(), extra.end());
        return out;
    };
    // The order of the checks is part of what is tested: where several columns are missing, the
    // ZIP rule answers first. If only one half of a name is given, the box of the other half
    // flashes. Serial source 2 asks for serial numbers, 1 for earlier tracking numbers, and for
    // the latter the second setting decides which box is meant.
    const std::vector<Case> cases{
        {"nothing chosen: the zip rule first", "0", "0", {}, zipMessage, "zip"},
        {"names missing", "0", "0", {{Role::zip, 4}}, namesMessage, "firstName"},
        {"first name alone", "0", "0", {{Role::firstName, 0}, {Role::address, 1}, {Role::city, 2},
                                        {Role::state, 3}, {Role::zip, 4}}, namesMessage, "lastName"},
        {"last name alone", "0", "0", {{Role::lastName, 0}, {Role::address, 1}, {Role::city, 2},
                                       {Role::state, 3}, {Role::zip, 4}}, namesMessage, "firstName"},
        {"no address", "0", "0", with({}, {Role::address}), addressMessage, "address"},
        {"no serial column", "2", "0", with({}), serialMessage, "serialread"},
        {"no earlier tracking column (serial box)", "1", "2", with({}),
         previousTrackingMessage("Tracking #s:"), "serialread"},
        {"no city", "0", "0", with({}, {Role::city}), cityMessage, "city"},
        {"no state", "0", "0", with({}, {Role::state}), stateMessage, "state"},
        {"first five digits alone", "0", "0", with({{Role::zip5, 4}}, {Role::zip}), zipMessage, "zip"},
        {"the zip rule before the address rule", "0", "0", with({}, {Role::zip, Role::address}), zipMessage, "zip"},
        {"no earlier tracking column", "1", "0", with({}), previousTrackingMessage("USPS Tracking #s:"),
         "tracking"},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        jobdata::mailtype::serialSource.set(context.settings, QString::fromLatin1(c.serialSource));
        jobdata::prefs::saveResults.set(context.settings, QString::fromLatin1(c.sortInfo));
        // The same dialog is opened again for each case, and the check that nothing is shown
        // proves that no choice of the case before has survived.
        open(path, listio::kindAsciiMerge, 3, 10);
        ASSERT_EQ(shown(), "");
        for (const auto& [role, column] : c.chosen)
            choose(role, column);
        prompts().clear();
        BlinkCounter blinks(*dialog);
        dialog->okBtn->click();
        EXPECT_EQ(shownTexts(), QStringList{c.message});
        // The map is compared whole: the right box flashes three times and no other box flashes at
        // all.
        EXPECT_EQ(blinks.counts, (std::map<QString, int>{{QString::fromLatin1(c.box), 3}}));
        // The box has to end up enabled, or the user could not mend the choice that was refused.
        EXPECT_TRUE(child<QComboBox>(c.box)->isEnabled());
        EXPECT_EQ(dialog->Tag, 0);
        // A refused choice must not reach the settings, where it would be proposed for the next
        // list.
        EXPECT_FALSE(QFile::exists(context.settings.statementList.path()));
    }
}

TEST_F(ColumnDialog, ChoosingOneRoleClearsTheRolesItExcludes)
{
    open(writeList(QStringLiteral("list.txt"), fiveColumns), listio::kindAsciiMerge, 3, 5);
    choose(Role::address, 1);
    choose(Role::fullName, 0);
    choose(Role::firstName, 0);   // one column, one role: the full name goes
    EXPECT_EQ(dialog->roles()[Role::fullName], -1);
    choose(Role::lastName, 1);    // and the address loses its column without a word
    EXPECT_EQ(dialog->roles()[Role::address], -1);
    // The full name takes column 0 from the first name and also clears the last name, though that
    // one uses column 1: a full name and its parts exclude each other.
    choose(Role::fullName, 0);
    EXPECT_EQ(shown(), "fullName=0 city=2 state=3 zip=4");
    // A joint city and state column clears both single boxes, state included, although state used
    // column 3.
    choose(Role::citystate, 2);
    EXPECT_EQ(shown(), "fullName=0 citystate=2 zip=4");
    // Going back to city drops the joint column but does not bring the state back; a cleared role
    // stays empty until it is chosen again.
    choose(Role::city, 2);
    EXPECT_EQ(shown(), "fullName=0 city=2 zip=4");
    choose(Role::zip5, 4);
    choose(Role::zip4, 3);
    EXPECT_EQ(shown(), "fullName=0 city=2 zip5=4 zip4=3");
    // The whole ZIP code clears both of its parts, the last four digits in column 3 as well.
    choose(Role::zip, 4);
    EXPECT_EQ(shown(), "fullName=0 city=2 zip=4");
    EXPECT_TRUE(shownTexts().isEmpty());

    // An output box takes an input box's column: a warning names both.
    choose(Role::tray, 2);
    EXPECT_EQ(shown(), "fullName=0 zip=4 tray=2");
    EXPECT_EQ(shownTexts(),
              QStringList{QStringLiteral(
                  "Be careful. You may have just told Zelmoro to put sack information into your city column.\r\r"
                  "The sack column is a special column you add to your data file, not the city column.\r\r"
                  "If you are not sure what columns to use, please see the step-by-step topic on Using Zelmoro"
                  " with comma-separated or tab-separated files in the Instructions/Help menu.")});
    // The other way round, nothing is said.
    prompts().clear();
    // An input box takes the column back from an output box, after which nothing would be
    // overwritten and no warning is due.
    choose(Role::city, 2);
    EXPECT_EQ(shown(), "fullName=0 city=2 zip=4");
    // The sequence numbers get column 1 and lose it again to the sack numbers on the next line, so
    // one column never serves two outputs.
    choose(Role::sort, 1);
    choose(Role::tray, 1);        // one output box to another: silent too
    EXPECT_EQ(shown(), "fullName=0 city=2 zip=4 tray=1");
    EXPECT_TRUE(shownTexts().isEmpty());

    // The clear images and "Clear All Selections".
    child<QToolButton>("cityClear")->click();
    EXPECT_EQ(shown(), "fullName=0 zip=4 tray=1");
    dialog->ClearBtn->click();
    EXPECT_EQ(shown(), "");
}

TEST_F(ColumnDialog, TheBoxesFollowTheSettings)
{
    const QString path = writeList(QStringLiteral("list.txt"), fiveColumns);
    // Earlier tracking numbers with a separate output file: the serial box asks for them.
    jobdata::mailtype::serialSource.set(context.settings, QStringLiteral("1"));
    // With 2 the results go to a separate file and the list gets no output columns. The whole
    // panel goes, and the earlier tracking numbers are asked for in the serial box instead.
    jobdata::prefs::saveResults.set(context.settings, QStringLiteral("2"));
    open(path, listio::kindAsciiMerge, 3, 5);
    EXPECT_TRUE(dialog->Panel3->isHidden());
    EXPECT_FALSE(box(Role::serialread)->isHidden());
    EXPECT_EQ(dialog->serialreadlabel->text(), QStringLiteral("Tracking #s:"));
    EXPECT_FALSE(dialog->serialReadRequired->isHidden());
    // For the longer label the box, its mark and its clear button each stand 10 points further
    // right than for serial numbers: 91, 81 and 209 against 81, 71 and 199.
    EXPECT_EQ(box(Role::serialread)->x(), 91);
    EXPECT_EQ(dialog->serialReadRequired->x(), 81);
    EXPECT_EQ(child<QToolButton>("serialReadClear")->x(), 209);

    // Serial numbers from the list: the box at its own place.
    jobdata::mailtype::serialSource.set(context.settings, QStringLiteral("2"));
    // With 1 the results go into the list in its own order, so the panel stays while the sequence
    // and sack boxes have nothing to take.
    jobdata::prefs::saveResults.set(context.settings, QStringLiteral("1"));
    open(path, listio::kindAsciiMerge, 3, 5);
    EXPECT_EQ(dialog->serialreadlabel->text(), QStringLiteral("Serial #s:"));
    EXPECT_EQ(box(Role::serialread)->x(), 81);
    EXPECT_EQ(dialog->serialReadRequired->x(), 71);
    EXPECT_EQ(child<QToolButton>("serialReadClear")->x(), 199);
    EXPECT_FALSE(dialog->Panel3->isHidden());
    EXPECT_TRUE(box(Role::sort)->isHidden());   // list order: no sequence or sack numbers
    EXPECT_TRUE(box(Role::tray)->isHidden());
    EXPECT_TRUE(dialog->trackingRequired->isHidden());

    // Bound Printed Matter irregular parcels sorted into the list by sack: the bundle box, below 160 oz.
    jobdata::mailtype::serialSource.set(context.settings, QStringLiteral("0"));
    jobdata::prefs::saveResults.set(context.settings, QStringLiteral("0"));
    mailing.category.mailCategory = jobdata::Category::BoundPrintedIrregular;
    // Just below the limit. At 160 the box is gone, so the limit itself no longer counts as light
    // enough.
    jobdata::mailtype::pieceWeight.set(context.settings, QStringLiteral("159.99"));
    open(path, listio::kindAsciiMerge, 3, 5);
    EXPECT_FALSE(box(Role::bundle)->isHidden());
    EXPECT_FALSE(dialog->BundleLabel->isHidden());
    EXPECT_TRUE(box(Role::serialread)->isHidden());
    jobdata::mailtype::pieceWeight.set(context.settings, QStringLiteral("160"));
    open(path, listio::kindAsciiMerge, 3, 5);
    EXPECT_TRUE(box(Role::bundle)->isHidden());
    EXPECT_TRUE(dialog->BundleLabel->isHidden());
    // Put back so that the last part of the test runs without the category's own rules.
    mailing.category.mailCategory = jobdata::Category::NotSet;

    // The tick box is for text lists.
    jobdata::statement::addSortColumns.set(context.settings, QStringLiteral("t"));
    open(path, listio::kindAsciiMerge, 3, 5);
    EXPECT_TRUE(dialog->addColumns->isChecked());
    EXPECT_FALSE(dialog->addColumns->isHidden());
}

TEST_F(ColumnDialog, EarlierTrackingNumbersNamedInTheSerialBoxAreHandedBackAsTracking)
{
    jobdata::mailtype::serialSource.set(context.settings, QStringLiteral("1"));
    jobdata::prefs::saveResults.set(context.settings, QStringLiteral("2"));
    const QByteArray bytes = "NAME,ADDRESS,CITY,STATE,ZIP,PREVIOUS\n"
                             "ANN LEE,1 MAIN ST,CHICAGO,IL,60601,9400100000000000000001\n";
    open(writeList(QStringLiteral("list.txt"), bytes), listio::kindAsciiMerge, 1, 6);
    // The heading PREVIOUS is no keyword, so the column has to be chosen by hand.
    choose(Role::serialread, 5);
    dialog->okBtn->click();
    EXPECT_TRUE(shownTexts().isEmpty());
    EXPECT_EQ(dialog->Tag, 1000);
    // The choice moves on leaving: index 20 of Memo1, the tracking role, holds column 5, and index
    // 11, the serial role, is -1. The reader then finds tracking numbers in one place, whichever
    // box asked for them.
    EXPECT_EQ(dialog->Memo1.value(5 + int(Role::tracking)), QStringLiteral("5"));
    EXPECT_EQ(dialog->Memo1.value(5 + int(Role::serialread)), QStringLiteral("-1"));
    const QStringList saved = platform::readTextLines(context.settings.statementList.path());
    // The saved names follow the same order from index 61 on: 61 + 15 is the tracking column and
    // 61 + 6 the serial column. Index 80, after the last role, holds the tick of the box for
    // adding columns.
    EXPECT_EQ(saved.value(76), QStringLiteral("PREVIOUS"));
    EXPECT_EQ(saved.value(67), QString());
    EXPECT_EQ(saved.value(80), QStringLiteral("f"));
}

TEST_F(ColumnDialog, AChoiceThatStandsIsSavedAndGuessedForTheNextList)
{
    // From here on the reader opens this very dialog, so the test sees what a user sees during a
    // read.
    columnDialog = listio::columnDialogOf(dialog.get());
    const QString first = writeList(QStringLiteral("first.txt"), fiveColumns);
    ASSERT_TRUE(platform::makeFolder(platform::folders().setupsFolder, true));
    // Names a setup in use, so that the accepted columns should be stored in that file as well as
    // in the statement settings.
    context.settings.currentSetupFile = platform::folders().setupsFolder + QStringLiteral("acme.dat");

    whenShown([this] {
        // WHO and STREET are no keywords; the contents gave the places.
        EXPECT_EQ(shown(), "city=2 state=3 zip=4");
        choose(Role::fullName, 0);
        choose(Role::address, 1);
        dialog->addColumns->setChecked(true);
        dialog->okBtn->click();
    });
    EXPECT_EQ(readFromCommandLine(first, QStringLiteral("GO")), first);
    EXPECT_EQ(shownCount, 1);
    EXPECT_TRUE(shownTexts().isEmpty());
    // The roles have reached the mailing through Memo1, and the pieces were read by them. The
    // pieces count from 1, so value(3) is the last of the three.
    EXPECT_EQ(mailing.TColumnRoles[Role::fullName], 0);
    EXPECT_EQ(mailing.TColumnRoles[Role::address], 1);
    EXPECT_EQ(mailing.TColumnRoles[Role::zip], 4);
    EXPECT_EQ(mailing.pieces.pieceCount, 3);
    EXPECT_EQ(mailing.pieces.pieceCity.value(3), QStringLiteral("EVANSTON IL"));
    // The names are remembered, in statement.dat and in the setup in use, which is then forgotten.
    const QStringList saved = platform::readTextLines(context.settings.statementList.path());
    EXPECT_EQ(saved.mid(61, 20),
              (QStringList{"", "", "WHO", "", "STREET", "", "", "", "TOWN", "PROV", "", "POSTAL ZONE", "", "", "", "",
                           "", "", "", "t"}));
    const QString setup = platform::folders().setupsFolder + QStringLiteral("acme.dat");
    EXPECT_EQ(platform::readTextLines(setup), saved);
    EXPECT_TRUE(context.settings.currentSetupFile.isEmpty());

    // The next list has the same columns in another order: the dialog opens on them.
    const QString second = writeList(QStringLiteral("second.txt"),
                                     "POSTAL ZONE,PROV,WHO,TOWN,STREET\n60601,IL,ANN LEE,CHICAGO,1 MAIN ST\n");
    // The same five headings in another order open with all five roles filled in, name and address
    // included, which the contents alone had not given.
    whenShown([this] {
        EXPECT_EQ(shown(), "fullName=2 address=4 city=3 state=1 zip=0");
        EXPECT_TRUE(dialog->addColumns->isChecked());
        dialog->addColumns->setChecked(false);
        dialog->okBtn->click();
    });
    prompts().clear();
    EXPECT_EQ(readFromCommandLine(second, QStringLiteral("GO")), second);
    EXPECT_EQ(shownCount, 2);
    EXPECT_EQ(mailing.TColumnRoles[Role::fullName], 2);
    EXPECT_EQ(mailing.TColumnRoles[Role::zip], 0);
    // The statement now says f, while the setup keeps its t: it was forgotten after the first
    // read, so the second choice does not reach it.
    EXPECT_EQ(platform::readTextLines(context.settings.statementList.path()).value(80), QStringLiteral("f"));
    // The setup file was used once.
    EXPECT_EQ(platform::readTextLines(setup), saved);
}

TEST_F(ColumnDialog, CancelCancelsTheJob)
{
    columnDialog = listio::columnDialogOf(dialog.get());
    const QString path = writeList(QStringLiteral("list.txt"), fiveColumns);
    whenShown([this] {
        choose(Role::fullName, 0);
        choose(Role::address, 1);
        dialog->CancelBtn->click();
    });
    // An empty path tells the caller that no list was read, although the roles chosen before the
    // click would have passed the check.
    EXPECT_EQ(readFromCommandLine(path, QStringLiteral("GO")), QString());
    EXPECT_EQ(shownCount, 1);
    EXPECT_TRUE(shownTexts().isEmpty());
    EXPECT_EQ(mailing.pieces.pieceCount, 0);
    // The main menu, dimmed for the read, has to come back after a cancelled job, or the user
    // could not start another.
    EXPECT_EQ(progress.undims, 1);
    EXPECT_FALSE(QFile::exists(context.settings.statementList.path()));

    // The window's close box is a Cancel too.
    whenShown([this] { dialog->close(); });
    EXPECT_EQ(readFromCommandLine(path, QStringLiteral("GO")), QString());
    EXPECT_EQ(shownCount, 2);
    EXPECT_EQ(mailing.pieces.pieceCount, 0);
}

TEST_F(ColumnDialog, AnAutomaticOpeningIsNeverSeen)
{
    columnDialog = listio::columnDialogOf(dialog.get());
    // Counts show events rather than asking at the end whether the window is visible: a window
    // that flashed up and closed again would be hidden by then.
    struct ShowCounter : QObject {
        int shows = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Show)
                ++shows;
            return false;
        }
    } counter;
    dialog->installEventFilter(&counter);
    const QString path = writeList(QStringLiteral("list.txt"),
                                   "NAME,ADDRESS,CITY,STATE,ZIP\nANN LEE,1 MAIN ST,CHICAGO,IL,60601\n");
    // The word NOSTOP asks for a run without questions. The headings name every needed column, so
    // the guess passes the check and the dialog need not appear.
    EXPECT_EQ(readFromCommandLine(path, QStringLiteral("NOSTOP")), path);
    EXPECT_EQ(counter.shows, 0);
    EXPECT_TRUE(shownTexts().isEmpty());
    // Stays 2, not 1000: no one pressed Finish, and the reader takes the roles all the same.
    EXPECT_EQ(dialog->Tag, 2);
    EXPECT_EQ(mailing.TColumnRoles[Role::fullName], 0);
    EXPECT_EQ(mailing.TColumnRoles[Role::zip], 4);
    // After the five lines of the hand-over come the 19 roles in order: full name 0, address 1,
    // city 2, state 3, ZIP code 4, and -1 for those without a column.
    EXPECT_EQ(dialog->Memo1.mid(5), (QStringList{"-1", "-1", "0", "-1", "1", "-1", "-1", "-1", "2", "3", "-1",
                                                 "4", "-1", "-1", "-1", "-1", "-1", "-1", "-1"}));
    // An automatic choice is remembered like one made by hand; 61 + 11 is the line of the ZIP
    // column.
    EXPECT_EQ(platform::readTextLines(context.settings.statementList.path()).value(72), QStringLiteral("ZIP"));
}

TEST_F(ColumnDialog, AnOrderColumnIsNotOverwrittenBySequenceNumbers)
{
    // "ORDER" is a keyword of the order numbers and of the sequence numbers, which the list writer
    // writes: taken for both, the sequence numbers would replace the order numbers.
    columnDialog = listio::columnDialogOf(dialog.get());
    const QString path = writeList(QStringLiteral("orders.txt"),
                                   "NAME,ADDRESS,CITY,STATE,ZIP,ORDER\nANN LEE,1 MAIN ST,CHICAGO,IL,60601,A-17\n");
    whenShown([this] {
        EXPECT_EQ(shown(), "fullName=0 address=1 OrderInfo=5 city=2 state=3 zip=4 sort=5");
        BlinkCounter blinks(*dialog);
        dialog->okBtn->click();
        // Only the sequence box flashes. The order numbers are data to be kept, so the output is
        // what has to move.
        EXPECT_EQ(blinks.counts, (std::map<QString, int>{{QStringLiteral("sort"), 3}}));
        EXPECT_TRUE(dialog->isVisible());
        // Clearing the sequence box is enough for the second click to pass, as the message says.
        child<QToolButton>("sortClear")->click();
        dialog->okBtn->click();
    });
    // Unattended, the proposal is refused and the user is asked.
    EXPECT_EQ(readFromCommandLine(path, QStringLiteral("NOSTOP")), path);
    EXPECT_EQ(shownCount, 1);
    // The first message comes from the automatic attempt, the second from the first click on
    // Finish. The second click adds none.
    EXPECT_EQ(shownTexts(), (QStringList{automaticFailedMessage, orderAndSequenceMessage}));
    EXPECT_EQ(mailing.TColumnRoles[Role::OrderInfo], 5);
    EXPECT_EQ(mailing.TColumnRoles[Role::sort], -1);
    EXPECT_EQ(platform::readTextLines(context.settings.statementList.path()).value(77), QString());

    // Without the dialog the list is refused with the same words.
    columnDialog = listio::columnDialogOf(nullptr);
    prompts().clear();
    // The choice just saved left the sequence line empty. With the lines of both roles set to -1
    // the ORDER heading is proposed for both again, and the clash comes back.
    context.settings.statementList.setLine(jobdata::columnNameLine(16), QStringLiteral("-1"));
    context.settings.statementList.setLine(jobdata::columnNameLine(7), QStringLiteral("-1"));
    EXPECT_EQ(readFromCommandLine(path, QStringLiteral("NOSTOP")), QString());
    EXPECT_EQ(shownTexts(), (QStringList{automaticFailedMessage, orderAndSequenceMessage}));
    EXPECT_EQ(mailing.pieces.pieceCount, 0);
}

TEST_F(ColumnDialog, HelpOpensTheColumnsPage)
{
    QUrl opened;
    // The opener only notes the address, so no browser starts. It refers to a local variable, and
    // TearDown takes it out again before another test could call it.
    platform::setUrlOpener([&](const QUrl& url) { opened = url; });
    dialog->HelpBtn->click();
    EXPECT_EQ(opened, QUrl::fromLocalFile(platform::folders().helpFolder + QStringLiteral("fields.html")));
}

TEST_F(ColumnDialog, TheColumnsHelpNamesTheButtonsAndBoxesTheWindowHas)
{
    const QString help = QString::fromUtf8(testsupport::readFile(QStringLiteral(ZELMORO_SHARE_DIR "/help/fields.html")));
    ASSERT_FALSE(help.isEmpty());
    // The texts are taken from the live buttons, so renaming a button without changing the help
    // page fails here.
    for (const QString& text : {dialog->prevRecordbtn->text(), dialog->nextRecordBtn->text(), dialog->okBtn->text()})
        EXPECT_TRUE(help.contains(QStringLiteral("<b>") + text + QStringLiteral("</b>"))) << text.toStdString();
    for (const char* label : {"Entire Zip Code", "First 5 Digits", "Last 4 Digits", "City, State"})
        EXPECT_TRUE(help.contains(QLatin1String(label))) << label;
    // Nothing the window does not have: no arrows to browse with, no column of city, state and ZIP.
    EXPECT_FALSE(help.contains(QStringLiteral("arrow"), Qt::CaseInsensitive));
    EXPECT_FALSE(help.contains(QStringLiteral("city-state-ZIP"), Qt::CaseInsensitive));
}

TEST_F(ColumnDialog, AListOfMoreThan200ColumnsIsNotGuessedFromItsContents)
{
    QStringList header;
    QStringList record;
    // Column 0 looks like a ZIP code and every other cell is an x, so a guess from the contents
    // would choose column 0.
    for (int c = 0; c < 201; ++c) {
        header.append(QStringLiteral("F%1").arg(c));
        record.append(c == 0 ? QStringLiteral("60601") : QStringLiteral("x"));
    }
    // Sits beside the column that holds the ZIP codes, which makes the result tell its source: 1
    // comes from the heading, 0 would come from the contents.
    header[1] = QStringLiteral("ZIP");
    const QByteArray bytes = (header.join(u',') + u'\n' + record.join(u',') + u'\n' + record.join(u',') + u'\n').toUtf8();
    // 201 is the first count above the limit. The warning does not stop the dialog, and the boxes
    // still offer all 201 columns.
    open(writeList(QStringLiteral("wide.txt"), bytes), listio::kindAsciiMerge, 2, 201);
    EXPECT_EQ(shownTexts(),
              QStringList{QStringLiteral(
                  "Zelmoro has detected that your mailing list file has more than 200 columns.\r\r"
                  "Zelmoro can process this file, but this may indicate that there are columns with unintended"
                  " data that are making your file appear much larger than it should be.\r\r"
                  "Unless you know that you have more than 200 items of information for each record in your"
                  " mailing list, you may want to look at your list to see if there are any columns with data"
                  " that should be empty.")});
    // The header names are matched; the first column's ZIP codes are not guessed.
    EXPECT_EQ(shown(), "zip=1");
    EXPECT_EQ(box(Role::zip)->count(), 201);
}

TEST_F(ColumnDialog, ADropDownOffersNoMoreColumnsThanAPersonCanChooseFrom)
{
    QStringList header;
    for (int c = 0; c < 1500; ++c)
        header.append(QStringLiteral("F%1").arg(c));
    header[1] = QStringLiteral("ZIP");
    // The heading row doubles as the only record, since the contents do not matter here.
    const QString path = writeList(QStringLiteral("wider.txt"), (header.join(u',') + u'\n' + header.join(u',') + u'\n').toUtf8());
    open(path, listio::kindAsciiMerge, 1, 1500);
    EXPECT_EQ(shownTexts().size(), 1);   // the warning about more than 200 columns
    EXPECT_EQ(shown(), "zip=1");
    // The list of 1500 columns is cut to the limit, but the columns offered keep their own
    // numbers: item 999 is still F999.
    EXPECT_EQ(box(Role::zip)->count(), listio::maxOfferedColumns);
    EXPECT_EQ(box(Role::firstName)->itemText(999), QStringLiteral("F999"));

    // Opened without the user, the dialog matches the names and fills no drop-down.
    dialog = std::make_unique<TColumnIDDlog>();
    prompts().clear();
    // Tag 2 also leaves out the warning about the many columns, as nobody would read it.
    open(path, listio::kindAsciiMerge, 1, 1500, 2);
    EXPECT_TRUE(shownTexts().isEmpty());
    EXPECT_EQ(dialog->roles()[Role::zip], 1);
    for (int r = 0; r < listio::roleCount; ++r)
        EXPECT_EQ(box(Role(r))->count(), 0) << r;
}

TEST_F(ColumnDialog, OnAScreenTooLowTheContentScrolls)
{
    dialog->fitToWorkArea(600);
    // The window keeps 50 below the height of the work area, and the scrolling box gives up the
    // band for the buttons as well.
    EXPECT_EQ(dialog->height(), 550);
    // The buttons keep a band of their own at the window's foot, below the scrolling box.
    EXPECT_EQ(dialog->VertScrollBox1->height(), 550 - TColumnIDDlog::buttonBandHeight);
    EXPECT_FALSE(dialog->outerScrollBarRect->isHidden());
    EXPECT_EQ(dialog->outerScrollBarRect->height(), 550 - TColumnIDDlog::buttonBandHeight);
    // A higher work area brings back the full height, so fitting has to undo an earlier, smaller
    // fit.
    dialog->fitToWorkArea(900);
    EXPECT_EQ(dialog->height(), TColumnIDDlog::formHeight);
    EXPECT_TRUE(dialog->outerScrollBarRect->isHidden());
}

TEST_F(ColumnDialog, OnScreensDownTo1280By720TheWindowFitsWithFinishAndCancelInView)
{
    // The work areas of 1280x720 and 1366x768 screens, bare and with a panel, and a large screen.
    for (int workArea : {720, 692, 768, 740, 1080}) {
        SCOPED_TRACE(workArea);
        dialog->fitToWorkArea(workArea);
        dialog->show();
        // The window and a title bar stand on the screen.
        EXPECT_LE(dialog->height() + 30, workArea);
        EXPECT_LE(dialog->width(), 1280);
        for (QPushButton* button : {dialog->okBtn, dialog->CancelBtn, dialog->HelpBtn}) {
            SCOPED_TRACE(button->text().toStdString());
            EXPECT_TRUE(button->isVisible());
            // Whole inside the window, and not in the part of the content scrolled out of view.
            const QRect inWindow(button->mapTo(dialog.get(), QPoint(0, 0)), button->size());
            EXPECT_TRUE(dialog->rect().contains(inWindow)) << inWindow.y() << " of " << dialog->height();
            const QRect box(dialog->VertScrollBox1->mapTo(dialog.get(), QPoint(0, 0)),
                            dialog->VertScrollBox1->viewport()->size());
            // A button in the band belongs to the dialog itself and cannot scroll away. One still
            // in the form has to lie inside the visible part of the scrolling box.
            EXPECT_TRUE(button->parentWidget() == dialog.get() || box.contains(inWindow));
        }
        dialog->hide();
    }
    // Enter finishes whatever has the focus.
    EXPECT_TRUE(dialog->okBtn->isDefault());
    EXPECT_EQ(dialog->okBtn->text(), QStringLiteral("Finish"));
}

// Every opening starts at the top of the form, in the same place, whole on the screen with its
// title bar; the form was left scrolled to its foot the time before. (The title bar is the window
// manager's: run under one to see it.)
TEST_F(ColumnDialog, EveryOpeningStartsAtTheTopInTheSamePlace)
{
    // The window it opens over stands at the top of the screen, lower than the form.
    QWidget owner;
    owner.setGeometry(0, 0, 975, 300);
    owner.show();
    // The flags are passed again because setParent without them turns a window into a plain child
    // widget, drawn inside its parent.
    dialog->setParent(&owner, dialog->windowFlags());
    columnDialog = listio::columnDialogOf(dialog.get());
    const QString path = writeList(QStringLiteral("list.txt"), fiveColumns);
    std::vector<QRect> places;
    std::vector<QRect> frames;   // with the title bar
    std::vector<int> scrolled;
    for (int opening = 0; opening < 3; ++opening) {
        // Capturing the local vectors by reference is possible because the action runs inside the
        // read that follows, in the same round of the loop.
        whenShown([&] {
            places.push_back(dialog->geometry());
            frames.push_back(dialog->frameGeometry());
            QScrollBar* bar = dialog->VertScrollBox1->verticalScrollBar();
            scrolled.push_back(bar->value());
            // Leaves the form at its foot with the focus on Finish, the state that the next
            // opening has to undo.
            bar->setValue(bar->maximum());
            dialog->okBtn->setFocus();
        });
        // The action does not finish the dialog, so whenShown cancels it and the read returns an
        // empty path each time.
        EXPECT_EQ(readFromCommandLine(path, QStringLiteral("GO")), QString());
    }
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(scrolled, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(places[1], places[0]);
    EXPECT_EQ(places[2], places[0]);
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    for (const QRect& frame : frames) {
        EXPECT_GE(frame.top(), work.top());
        EXPECT_LE(frame.bottom(), work.bottom());
    }
    // Taken out of the owner before the owner is destroyed at the end of the test. A parent
    // deletes its children, and the fixture's pointer would then delete the dialog a second time.
    dialog->setParent(nullptr, dialog->windowFlags());
}

// On 1280x720 and 1366x768 screens, bare and with a panel, the window stands whole on the screen
// with its title bar and its border below (it once stood 6 to 8 points below the screen's foot),
// over the middle of the window it opens from.
TEST_F(ColumnDialog, OnScreensOf720And768TheWindowAndItsFrameStandOnTheScreen)
{
    // Bare screens of both sizes, one with a panel of 28 at the top (28 + 692 = 720) and one with
    // 28 taken at the foot (768 - 28 = 740).
    const QRect workAreas[] = {{0, 0, 1280, 720}, {0, 0, 1366, 768}, {0, 28, 1280, 692}, {0, 0, 1366, 740}};
    for (const QRect& work : workAreas) {
        SCOPED_TRACE(work.height());
        dialog->fitToWorkArea(work.height());
        // The main window it opens over stands as high as the screen.
        const QRect owner(work.left() + 100, work.top() + 30, 975, work.height() - 40);
        // The owner reaches almost from top to foot, so a window centred on it without regard to
        // the work area could run over an edge.
        forms::placeWindowOver(dialog.get(), owner, work);
        // The frame is worked out from the room kept for it, which needs no window manager to draw
        // one.
        const QRect frame = dialog->geometry().marginsAdded(forms::frameRoom(dialog.get()));
        EXPECT_TRUE(work.contains(frame)) << frame.top() << " to " << frame.bottom() << " on " << work.top()
                                          << " to " << work.bottom();
        // Sideways there is room enough, so the window stays centred on its owner.
        EXPECT_EQ(dialog->geometry().center().x(), owner.center().x());
    }
}

// A 1366x768 screen shows the whole form and its title bar: no scroll bar, the buttons in the form.
TEST_F(ColumnDialog, ThePlainScreenOf1366By768ShowsTheWholeFormWithoutAScrollBar)
{
    dialog->fitToWorkArea(768);
    EXPECT_EQ(dialog->height(), TColumnIDDlog::formHeight);
    EXPECT_EQ(dialog->VertScrollBox1->height(), TColumnIDDlog::formHeight);
    EXPECT_EQ(dialog->VertScrollBox1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_TRUE(dialog->outerScrollBarRect->isHidden());
    // With the full height no band is split off, and the button sits inside the form, not directly
    // in the dialog.
    EXPECT_NE(dialog->okBtn->parentWidget(), dialog.get());
}

TEST_F(ColumnDialog, Screenshots)
{
    // Drawn with a real list open; the pictures are kept when ZELMORO_SCREENSHOTS names a folder.
    const QString folder = qEnvironmentVariable("ZELMORO_SCREENSHOTS");
    auto draw = [&](const char* name) {
        open(testsupport::fixture(QStringLiteral("lists/customers.csv")), listio::kindAsciiMerge, 5, 10);
        dialog->nextRecordBtn->click();
        // High enough for the whole form on any test machine, so the picture does not depend on
        // the real screen.
        dialog->fitToWorkArea(2000);
        dialog->show();
        const QPixmap picture = dialog->grab();
        dialog->hide();
        // A grabbed picture is measured in device pixels, so at a ratio of 2 it is twice the
        // form's size each way. This is checked even when no folder is named and nothing is saved.
        EXPECT_EQ(picture.size(),
                  QSize(TColumnIDDlog::formWidth, TColumnIDDlog::formHeight) * picture.devicePixelRatio());
        if (!folder.isEmpty()) {
            EXPECT_TRUE(picture.save(folder + QStringLiteral("/") + QString::fromLatin1(name)));
        }
    };
    draw("columnid.png");
    // Earlier tracking numbers read from the list, sort information in a separate file.
    jobdata::mailtype::serialSource.set(context.settings, QStringLiteral("1"));
    jobdata::prefs::saveResults.set(context.settings, QStringLiteral("2"));
    draw("columnid-tracking.png");
}

TEST_F(ColumnDialog, AnUnattendedRunBuildsNoColumnWindow)
{
    prompts().setUnattended(true);
    // Counts the column dialogs among all widgets of the program, shown or not, since a window
    // that is built but hidden would count against an unattended run too.
    const auto columnWindows = [] {
        int windows = 0;
        for (QWidget* w : QApplication::allWidgets())
            windows += qobject_cast<TColumnIDDlog*>(w) != nullptr;
        return windows;
    };
    // The fixture has already built a dialog, so the number is compared with this one and not with
    // zero.
    const int before = columnWindows();
    QWidget mainWindow;
    columnDialog = listio::createColumnIDDlog(&mainWindow);
    EXPECT_EQ(columnWindows(), before);

    // Columns known by their names: the list is read.
    const QString named = writeList(QStringLiteral("named.txt"),
                                    "NAME,ADDRESS,CITY,STATE,ZIP\nANN LEE,1 MAIN ST,CHICAGO,IL,60601\n");
    // Headings that are keywords need no window; the read goes through and says nothing.
    EXPECT_EQ(readFromCommandLine(named, QStringLiteral("NOSTOP")), named);
    EXPECT_EQ(mailing.TColumnRoles[Role::zip], 4);
    EXPECT_TRUE(shownTexts().isEmpty());

    // Columns nobody could tell: refused in words, as no one is there to choose them.
    const QString path = writeList(QStringLiteral("list.txt"), fiveColumns);
    prompts().clear();
    // GO would normally ask the user. Without one the read has to end with a message, not wait for
    // an answer.
    EXPECT_EQ(readFromCommandLine(path, QStringLiteral("GO")), QString());
    EXPECT_EQ(shownTexts(),
              QStringList{QStringLiteral("Sorry, Zelmoro could not tell the columns of ") + path
                          + QStringLiteral(" from their names, and no one is at the screen to choose them. The"
                                           " mailing was not prepared.")});
    // Counted again after the failed read, because that is when a dialog would have been built on
    // demand.
    EXPECT_EQ(columnWindows(), before);
}
