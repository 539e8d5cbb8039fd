#pragma once
// The column identification dialog: the user sees the values of one record of the mailing list at a
// time in one drop-down box per role, beside the columns the program guessed, corrects them, and on
// "Finish" the choice is checked and remembered. Without the user (command-line runs, the USPS test
// run) it opens unseen, takes what the column names give, and comes up only when that fails.
#include "listio/browsedlist.h"
#include "listio/columns.h"
#include "listio/listreader.h"

#include <QDialog>
#include <QStringList>
#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace listio {

// The most columns a role's drop-down offers.
constexpr int maxOfferedColumns = 1000;

class TColumnIDDlog : public QDialog {
    Q_OBJECT
public:
    explicit TColumnIDDlog(QWidget* parent = nullptr);
    ~TColumnIDDlog() override;

    // The size of the dialog's content, in points.
    static constexpr int formWidth = 975;
    static constexpr int formHeight = 720;
    // The band at the foot of the form that holds the buttons (at buttonOffset below its top). A
    // work area keeps room for the window's frame besides (forms::assumedFrame): a 1366x768 screen
    // shows the whole form with its title bar and border.
    static constexpr int buttonBandHeight = 40;
    static constexpr int buttonOffset = 6;

    // The hand-over lines, never shown: 0 the list kind, 1 its path, 2 the record count, 3 the column
    // count, 4 the reader's mode word, 5 to 23 the column of each role in role order ("-1": none).
    // Lines 5 to 23 are rewritten only when a choice passes the check.
    QStringList Memo1;
    // The mode and outcome of one opening: 1 to be shown to the user (0 once shown), 2 identified
    // without the user, -2 when that failed, 1000 when the user's choice passed and is stored.
    int Tag = 0;
    // The mailing whose list is shown, the settings that decide the boxes and remember the choice,
    // and what its opening has read of the list (none: the list is read afresh); handed over with
    // Memo1.
    jobdata::Mailing* mailing = nullptr;
    jobdata::Settings* settings = nullptr;
    ListReadScope* reading = nullptr;

    // One opening for the list reader: fills Memo1 from the hand-over, runs the dialog as the
    // hand-over's Tag asks (modal at 1, unseen at 2) and gives back the Tag and, when the choice
    // stands, the columns.
    void runHandOver(ColumnHandOver& handOver);

    // Every opening: reads Memo1, shows the first row, sets the boxes by the settings, guesses the
    // columns; at Tag 2 checks the guess without messages.
    void FormShow();
    // Whatever closes the dialog: lets go of the list.
    void FormClose();
    // On a screen whose work area is lower than the dialog and its title bar, the window is 50
    // points lower than the work area: the content scrolls inside a box above the buttons, which
    // stay in view at the window's foot.
    void fitToWorkArea(int workAreaHeight);

    // The check of the chosen columns; on success the choice is handed back and remembered.
    bool okExit(bool showMessages);
    // The field widths of the dBase table shown (empty for other kinds), which the check measures by.
    const std::vector<int>& fieldWidths() const { return m_fieldWidths; }
    // Points at a box: disables and enables it three times.
    void blinkdropdown(QComboBox* box);

    // The buttons and boxes' handlers.
    void OKBtnClick();
    void ClearBtnClick();
    void HelpBtnClick();
    void nextRecordBtnClick();
    void prevRecordbtnClick();
    void roleChange(Role role);       // the user chose a column in the role's box
    void roleClearClick(Role role);   // the clear image beside the role's box
    void ClearDupSelection(int tag, int column);
    void fieldWarning(int tag, int clearedTag);
    void serialReadShow(bool show);
    void bundleShow(bool show);

    // What the dialog holds while it is open.
    const ColumnRoles& roles() const { return m_roles; }
    const RoleBoxes& roleBoxes() const { return m_boxes; }
    const QStringList& columnItems() const { return m_columnItems; }
    const QStringList& headerNames() const { return m_headerNames; }
    int recordShown() const { return m_record; }
    QComboBox* roleBox(Role role) const { return m_roleBoxes[size_t(role)]; }

    // The controls, named as elsewhere in the program.
    QScrollArea* VertScrollBox1 = nullptr;
    QWidget* outerScrollBarRect = nullptr;
    QLabel* fileTypeLabel = nullptr;
    QLabel* CurrentRecordLabel = nullptr;
    QPushButton* prevRecordbtn = nullptr;
    QPushButton* nextRecordBtn = nullptr;
    QPushButton* okBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* ClearBtn = nullptr;
    QPushButton* HelpBtn = nullptr;
    QCheckBox* addColumns = nullptr;
    QWidget* Panel3 = nullptr;
    QLabel* serialreadlabel = nullptr;
    QLabel* serialReadRequired = nullptr;
    QLabel* trackingRequired = nullptr;
    QLabel* BundleLabel = nullptr;

protected:
    void done(int result) override;

private:
    // The form top to bottom: heading, the record on display, the input columns in three groups,
    // the output columns and the buttons.
    void buildContent(QWidget* content);
    void buildHeading(QWidget* content);
    void buildRecordPanel(QWidget* content);
    void buildInputPanel(QWidget* content);
    void buildNamesGroup(QWidget* inputPanel);
    void buildAddressGroup(QWidget* inputPanel);
    void buildPlacesGroup(QWidget* inputPanel);
    void buildOutputPanel(QWidget* content);
    void buildButtons(QWidget* content);
    // A group of input columns with its required star and title, and a role row in it.
    QWidget* inputGroup(QWidget* inputPanel, const QString& name, QRect geometry, const char* starName,
                        const QString& title);
    void addInputRow(QWidget* group, Role role, const QString& label, int y);
    void addRoleRow(QWidget* parent, Role role, const QString& label, int y, int labelWidth, int boxX,
                    int boxWidth);
    void centreOverParent();
    void showRecord(int n);
    void fillBoxes();
    void setRole(Role role, int column);   // the role and its box's selection
    void placeSerialBox(bool asTracking);
    bool startsAtFirstRecord() const;

    QString m_kind;
    QString m_path;
    int m_recordCount = 0;
    int m_columnCount = 0;
    QString m_mode;
    int m_record = 0;
    ColumnRoles m_roles;
    RoleBoxes m_boxes;
    QStringList m_columnItems;
    QStringList m_headerNames;
    std::unique_ptr<BrowsedList> m_list;
    std::vector<int> m_fieldWidths;   // of a dBase table: what the check measures its fields by
    QWidget* m_content = nullptr;
    std::array<QComboBox*, roleCount> m_roleBoxes{};
    std::array<QToolButton*, roleCount> m_clearImages{};
    std::array<QLabel*, roleCount> m_labels{};
};

// Makes the dialog as a window of the main window (it lives as long as the main window) and returns
// the column identification a list read opens it through (ListRequest::columnDialog) for every list
// that needs a person to choose. In an unattended run no window is made: the columns are
// identified from their names alone.
ColumnDialog createColumnIDDlog(QWidget* mainWindow);
// The column identification that opens the dialog while it exists (without one, or once it is
// gone, the columns are identified without it).
ColumnDialog columnDialogOf(TColumnIDDlog* dialog);

} // namespace listio
