/*
 * Lets the user pick, name or delete a saved setup in one modal window that serves both retrieving
 * and saving. choose sets the mode before the window is shown, and each showing then resets the
 * texts, the visible fields and the grid for that mode. OK or a double click stores a path in
 * m_result and ends with 1, after which the caller reads the path. Click handling and name checks
 * go by m_names, the copy of the grid's rows, so the two must change together.
 */
#include "app/custselectdlog.h"

#include "app/mainwindow.h"
#include "app/shell.h"
#include "forms/widgets.h"
#include "jobdata/settings.h"
#include "jobdata/runstate.h"
#include "platform/platform.h"
#include "platform/prompts.h"
#include "statements/setups.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace app {

namespace {

const QColor chooserColour(0xF0, 0xF0, 0xE8);
const QColor midnightBlue(0x19, 0x19, 0x70);

} // namespace

TCustSelectDlog::TCustSelectDlog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CustSelectDlog"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    setFixedSize(487, 315);
    forms::fillBackground(this, chooserColour);

    Label9 = forms::textLabel(this, QString(), QRect(155, 8, 320, 22), forms::robotoFont(13, true), midnightBlue);
    Label9->setObjectName(QStringLiteral("Label9"));
    header = forms::textLabel(this, QString(), QRect(28, 35, 440, 20), forms::robotoFont(10), midnightBlue);
    header->setObjectName(QStringLiteral("header"));

    TablesGrid = new QTableWidget(this);
    TablesGrid->setObjectName(QStringLiteral("TablesGrid"));
    TablesGrid->setGeometry(120, 70, 255, 150);
    TablesGrid->setColumnCount(1);
    TablesGrid->horizontalHeader()->hide();
    TablesGrid->verticalHeader()->hide();
    TablesGrid->horizontalHeader()->setStretchLastSection(true);
    TablesGrid->verticalHeader()->setDefaultSectionSize(21);
    TablesGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    TablesGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    TablesGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TablesGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TablesGrid->setFont(forms::robotoFont(10));
    TablesGrid->setStyleSheet(QStringLiteral("QTableWidget { background: white; color: #191970; }"));
    connect(TablesGrid, &QTableWidget::cellClicked, this, [this](int row, int) { TablesGridCellClick(row); });
    connect(TablesGrid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { TablesGridCellDblClick(row); });

    mailerLabel = forms::textLabel(this, QStringLiteral("Save setup as:"), QRect(28, 237, 90, 18), forms::robotoFont(10),
                                   midnightBlue);
    mailerLabel->setObjectName(QStringLiteral("mailerLabel"));
    forms::keepAltKeysOutOfFields();
    saveName = new QLineEdit(this);
    saveName->setObjectName(QStringLiteral("saveName"));
    saveName->setGeometry(120, 235, 255, 22);
    saveName->setFont(forms::robotoFont(10));

    CancelBtn = forms::pushButton(this, QStringLiteral("CancelBtn"), QStringLiteral("&Cancel"), QRect(201, 280, 85, 27));
    okBtn = forms::pushButton(this, QStringLiteral("okBtn"), QStringLiteral("&OK"), QRect(326, 280, 85, 27));
    // Callers take only 1 as a choice, so 2 means cancelled, as does the 0 with which QDialog ends
    // on Escape.
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });
    deleteBtn = forms::pushButton(this, QStringLiteral("deleteBtn"), QStringLiteral("&Delete"), QRect(76, 280, 85, 27));
    connect(okBtn, &QPushButton::clicked, this, &TCustSelectDlog::okBtnClick);
    connect(deleteBtn, &QPushButton::clicked, this, &TCustSelectDlog::deleteBtnClick);
}

void TCustSelectDlog::showEvent(QShowEvent* event)
{
    // The same dialog object is used again for later choices, so its state is reset at each
    // showing and not in the constructor.
    QDialog::showEvent(event);
    FormShow();
}

void TCustSelectDlog::FormShow()
{
    if (QMainWindow* main = mainWindow())
        forms::placeOver(this, main->geometry(), 2);
    saveName->clear();
    m_result.clear();
    const bool retrieve = Tag == Retrieve;
    setWindowTitle(retrieve ? QStringLiteral("Retrieve Mailer") : QStringLiteral("Save Mailer"));
    Label9->setText(retrieve ? QStringLiteral("Retrieve Mailer Statement Setup")
                             : QStringLiteral("Save Mailer Statement Setup"));
    // The longer retrieve heading starts further left; both positions replace the one given in the
    // constructor.
    Label9->move(retrieve ? 137 : 148, 8);
    header->setText(retrieve ? QStringLiteral("Select the mailer statement setup to load:")
                             : QStringLiteral("Select a setup from this list, or add a new mailer setup below:"));
    saveName->setVisible(!retrieve);
    mailerLabel->setVisible(!retrieve);

    fillGrid();
    okBtn->setDefault(true);
    okBtn->setAutoDefault(true);
    if (retrieve)
        TablesGrid->setFocus();
    else
        saveName->setFocus();
}

void TCustSelectDlog::fillGrid()
{
    // The grid shows exactly the setups there are now, none selected.
    m_names = statements::setupNames();
    TablesGrid->clearSelection();
    TablesGrid->setRowCount(int(m_names.size()));
    for (int row = 0; row < m_names.size(); ++row)
        TablesGrid->setItem(row, 0, new QTableWidgetItem(m_names.at(row)));
    TablesGrid->setCurrentItem(nullptr);
    deleteBtn->setEnabled(!m_names.isEmpty());
}

void TCustSelectDlog::deleteBtnClick()
{
    const QString name = selectedName();
    if (name.isEmpty()) {
        platform::information(QStringLiteral("Please select the setup to delete."));
        return;
    }
    if (platform::question(QStringLiteral("Do you want to delete the mailer setup named ") + name
                               + QStringLiteral("? It cannot be brought back."),
                           platform::PromptButtons::YesNo, platform::PromptDefault::Neutral)
        != platform::Answer::Yes)
        return;
    const QString path = statements::setupPath(name);
    // A failed delete is reported only if the file is still there. If it vanished in the meantime,
    // the code goes on as after a successful delete.
    if (!statements::deleteSetup(path) && QFileInfo::exists(path)) {
        platform::warning(QStringLiteral("Sorry, Zelmoro could not delete the setup named ") + name
                          + QStringLiteral(". Please check that its file in the mailers folder can be changed."));
        return;
    }
    // A deleted setup no longer takes the column names of the next list.
    if (m_settings && m_settings->currentSetupFile == path)
        m_settings->currentSetupFile.clear();
    // A click on the row had copied the deleted name into this field, where OK in save mode would
    // take it up again.
    saveName->clear();
    fillGrid();
}

QString TCustSelectDlog::selectedName() const
{
    // Single selection over one column gives at most one item; an empty name tells the callers
    // that no row is selected.
    const QList<QTableWidgetItem*> items = TablesGrid->selectedItems();
    return items.isEmpty() ? QString() : items.first()->text();
}

void TCustSelectDlog::resultFileName(const QString& name)
{
    // This must come before done(1), so that resultPath() is ready when exec returns.
    m_result = statements::setupPath(name);
}

bool TCustSelectDlog::replaceAsked(const QString& name)
{
    return platform::information(QStringLiteral("A mailer setup named ") + name
                                     + QStringLiteral(" already exists. Do you want to replace that setup?"),
                                 platform::PromptButtons::OKCancel, platform::PromptDefault::Neutral)
           == platform::Answer::Ok;
}

void TCustSelectDlog::okBtnClick()
{
    if (Tag == Retrieve) {
        const QString name = selectedName();
        // OK without a selected row does nothing and leaves the chooser open.
        if (name.isEmpty())
            return;
        resultFileName(name);
        done(1);
        return;
    }
    const QString name = saveName->text();
    const QString problem = statements::setupNameProblem(name, m_names);
    if (!problem.isEmpty()) {
        // The wording picks the prompt: a text that starts with Sorry is shown as a warning, any
        // other as information. Rewording the messages of setupNameProblem can therefore change
        // the prompt here.
        if (problem.startsWith(QStringLiteral("Sorry")))
            platform::warning(problem);
        else
            platform::information(problem);
        blinkField(saveName);
        return;
    }
    // The file may be there without the grid knowing (made meanwhile): ask whenever it is.
    // Names compare exactly: one that differs only in letter case is a setup of its own.
    const bool exists = m_names.contains(name) || QFileInfo::exists(statements::setupPath(name));
    // Declining keeps the chooser open with the typed name in place, so the user can alter it.
    if (exists && !replaceAsked(name))
        return;
    resultFileName(name);
    done(1);
}

void TCustSelectDlog::TablesGridCellClick(int row)
{
    if (row < 0 || row >= m_names.size())
        return;
    TablesGrid->selectRow(row);
    // In save mode a click offers the row's name for replacing or editing. In retrieve mode the
    // field is hidden and its text is not used.
    if (!m_names.at(row).isEmpty())
        saveName->setText(m_names.at(row));
}

void TCustSelectDlog::TablesGridCellDblClick(int row)
{
    if (row < 0 || row >= m_names.size() || m_names.at(row).isEmpty())
        return;
    const QString name = m_names.at(row);
    if (Tag == Retrieve) {
        // okBtnClick takes the name from the selection, so the row has to be selected first.
        TablesGrid->selectRow(row);
        okBtnClick();
        return;
    }
    // The row is a setup already listed, so the checks okBtnClick makes on a typed name are
    // skipped and only the question about replacing remains.
    if (!replaceAsked(name))
        return;
    resultFileName(name);
    done(1);
}

void TCustSelectDlog::blinkField(QLineEdit* field)
{
    // The guard becomes null if the field is destroyed during the flash, and the selection is made
    // only when flashField returns true. A name of 12 characters is selected whole, one of 80 only
    // up to its 50th.
    QPointer<QLineEdit> guard(field);
    if (forms::flashField(field))
        guard->setSelection(0, std::min<int>(50, int(guard->text().size())));
}

int TCustSelectDlog::choose(jobdata::Settings& settings, Mode mode)
{
    // FormShow reads Tag to set up the window, so it must be set before exec.
    Tag = mode;
    // FormShow clears this too, but the unattended way out below never shows the window and would
    // otherwise leave the path of an earlier choice.
    m_result.clear();
    m_settings = &settings;
    // Drops the pointer on every way out, so the reused dialog does not hold on to settings that
    // may be gone by the next call.
    const auto shown = qScopeGuard([this] { m_settings = nullptr; });
    if (platform::answerWindow(mode == Retrieve ? QStringLiteral("Retrieve Mailer") : QStringLiteral("Save Mailer"),
                               mode == Retrieve ? QStringLiteral("Retrieve Mailer Statement Setup")
                                                : QStringLiteral("Save Mailer Statement Setup")))
        return 0;
    return exec();
}

TCustSelectDlog& custSelectDlog()
{
    // The main window, when there is one, is the dialog's parent and deletes it along with itself.
    // The QPointer then becomes null, and the next call makes a new dialog instead of returning a
    // dangling one.
    static QPointer<TCustSelectDlog> dialog;
    if (!dialog)
        dialog = new TCustSelectDlog(mainWindow());
    return *dialog;
}

} // namespace app
