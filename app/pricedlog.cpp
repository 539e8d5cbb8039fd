/*
 * Builds and shows a read-only price window. A derived constructor places panels, captions and
 * cells on the content widget, adds its bottom buttons and ends with finishContent, which puts the
 * content into the scroll box and fits the window to the screen. Building a cell records just
 * which table entry it stands for; the texts are read from the tables on each showing, in
 * FormShow. The recorded buttons let fitToWorkArea move them between the content and a band at the
 * window's foot.
 */
#include "app/pricedlog.h"

#include "app/mainwindow.h"
#include "app/shell.h"
#include "forms/forms.h"
#include "forms/widgets.h"
#include "jobdata/runstate.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>

#include <algorithm>

namespace app {

namespace {

// The selectors go by object name: "content" and "VertScrollBox1" must match the names set in the
// constructor, and qt_scrollarea_viewport is the name Qt itself gives a scroll area's viewport.
// Renaming one of them silently loses the background colour.
const QString dialogStyle = QStringLiteral(
    "QWidget#content, QScrollArea#VertScrollBox1 > QWidget#qt_scrollarea_viewport { background-color: #0F5A72; }"
    "QPushButton { background-color: #0B4A5E; color: white; border: 1px solid #0A3F50; border-radius: 5px;"
    " padding: 3px 10px; }"
    "QPushButton:hover, QPushButton:focus { background-color: #E9853C; }"
    "QLineEdit { background-color: white; color: #0A3F50; border: 1px solid #A9BAC0; border-radius: 2px;"
    " padding: 0 2px; }");

} // namespace

QString otherParcelsText()
{
    return QStringLiteral("For other parcels, commercial mailers may not use Marketing Mail. Consider Parcel Select "
                          "Lightweight or First Class Package Service instead.");
}

TPriceDlog::TPriceDlog(const jobdata::PriceTables& prices, const QString& formName, const QString& heading,
                       QWidget* parent)
    : QDialog(parent), m_prices(prices)
{
    setObjectName(formName);
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setStyleSheet(dialogStyle);
    forms::fillBackground(this, forms::windowColour);

    outerScrollBarRect = forms::makeScrollBarRect(this);
    outerScrollBarRect->setObjectName(QStringLiteral("outerScrollBarRect"));
    VertScrollBox1 = forms::makeScrollBox(this);
    VertScrollBox1->setObjectName(QStringLiteral("VertScrollBox1"));
    // Made without a parent: it belongs to nobody until finishContent hands it to the scroll box,
    // so a derived constructor has to end with that call.
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("content"));
    m_content->setAttribute(Qt::WA_StyledBackground);

    Heading = forms::textLabel(m_content, heading, QRect(24, 12, 900, 34), forms::robotoFont(18, true), Qt::white);
    Heading->setObjectName(QStringLiteral("Heading"));
}

TPriceDlog::~TPriceDlog() = default;

QFrame* TPriceDlog::pricePanel(QWidget* parent, const QString& name, const QString& title, QRect geometry)
{
    QFrame* frame = forms::panel(parent, name, geometry);
    forms::textLabel(frame, title, QRect(12, 6, geometry.width() - 24, 22), forms::robotoFont(11, true),
                     forms::darkText)
        ->setObjectName(name + QStringLiteral("Title"));
    return frame;
}

QLabel* TPriceDlog::caption(QWidget* parent, const QString& text, QRect geometry, Qt::Alignment align, bool bold,
                            bool wrap)
{
    QLabel* label = forms::textLabel(parent, text, geometry, forms::robotoFont(9, bold), forms::darkText, wrap);
    label->setAlignment(align);
    return label;
}

QLineEdit* TPriceDlog::cell(QWidget* parent, QRect geometry, const jobdata::PriceTable& table, int entry,
                            const QString& half, const QString& part, const QString& row, const QString& column)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringList{half, part, row, column}.join(QLatin1Char('|')));
    edit->setGeometry(geometry);
    edit->setFont(forms::robotoFont(9));
    // Read-only, without focus and transparent to the mouse, the edit serves as a framed label:
    // the user can neither tab into it nor click or select its text.
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setAttribute(Qt::WA_TransparentForMouseEvents);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The address of the table is kept, not its contents, so the table has to live as long as the
    // dialog. The edit stays empty until FormShow fills it.
    m_cells.push_back({edit, &table, entry});
    return edit;
}

void TPriceDlog::rowCaptions(QWidget* parent, int x, int y, int width, const QStringList& rows)
{
    // Uses the same rowPitch as cellGrid, so the captions stand level with the cells if y is the
    // top of the first cell row, not of the column captions. From y = 68 the rows start at 68, 92
    // and 116.
    for (int r = 0; r < rows.size(); ++r)
        caption(parent, rows[r], QRect(x, y + r * rowPitch, width, cellHeight), Qt::AlignRight | Qt::AlignVCenter);
}

void TPriceDlog::cellGrid(QWidget* parent, int x, int y, const QString& half, const QString& part,
                          const QStringList& rows, const QStringList& columns, const jobdata::PriceTable& table,
                          const std::function<int(int, int)>& entryOf, bool columnCaptions)
{
    // From here on y is the top of the first cell row, and the captions are placed back above it.
    if (columnCaptions)
        y += captionHeight;
    for (int c = 0; c < columns.size(); ++c) {
        // Skipping the column leaves a gap and does not close it up, since the position comes from
        // c. Without column captions an empty text is no reason to skip.
        if (columnCaptions && columns[c].isEmpty())
            continue;
        const int left = x + c * columnPitch;
        if (columnCaptions)
            caption(parent, columns[c], QRect(left - 2, y - captionHeight, cellWidth + 4, captionHeight),
                    Qt::AlignCenter);
        for (int r = 0; r < rows.size(); ++r) {
            const int entry = entryOf(r, c);
            if (entry >= 0)
                cell(parent, QRect(left, y + r * rowPitch, cellWidth, cellHeight), table, entry,
                     half, part, rows[r], columns[c]);
        }
    }
}

void TPriceDlog::captionedCell(QWidget* parent, int x, int y, int captionWidth, const QString& text,
                               const jobdata::PriceTable& table, int entry, const QString& half, const QString& part,
                               int lines)
{
    // Allows 16 points a line plus 4. Three lines give 52, so the 20-point cell is set (52 - 20) /
    // 2 = 16 points down, level with the caption's middle; one line gives 20 and no offset.
    const int height = lines * 16 + 4;
    caption(parent, text, QRect(x, y, captionWidth, std::max(height, cellHeight)), Qt::AlignRight | Qt::AlignVCenter,
            false, lines > 1);
    cell(parent, QRect(x + captionWidth + 6, y + std::max(height - cellHeight, 0) / 2, cellWidth, cellHeight), table,
         entry, half, part, text, QString());
}

QPushButton* TPriceDlog::bottomButton(const QString& name, const QString& text, int x, int y)
{
    QPushButton* button = forms::pushButton(m_content, name, text, QRect(x, y, 100, 30));
    // Keeps the y within the content, because fitToWorkArea may move the button to the foot of the
    // window and needs this value to put it back.
    m_bottomButtons.push_back({button, y});
    return button;
}

void TPriceDlog::finishContent(int height)
{
    // The size is set before the fitting below, which compares the content's height with the
    // window's. Buttons added after this call would miss that placing.
    m_content->setFixedSize(contentWidth, height);
    VertScrollBox1->setWidget(m_content);
    // Making the form: a screen too low for it gets the scrolling box.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen, 50 above the client height is passed, so that the 50 points kept free of
    // the work area still leave the full window height.
    fitToWorkArea(screen ? screen->availableGeometry().height() : clientHeight + 50);
}

void TPriceDlog::fitToWorkArea(int workAreaHeight)
{
    // Content that fits the client area has nothing to scroll: no bar then.
    const bool contentFits = m_content->height() <= clientHeight;
    forms::fitToWorkArea({this, VertScrollBox1, outerScrollBarRect, clientWidth, clientHeight, 0,
                          contentFits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded},
                         workAreaHeight);
    // Content that scrolls has its buttons in a band at the window's foot, below the box, so that
    // the way out is always in view; content that shows whole keeps them in their place in it.
    const bool scrolls = m_content->height() > height();
    // In a window 630 high the box gets 630 - 46 = 584, and a button 30 high is centred in the
    // band at 584 + (46 - 30) / 2 = 592.
    const int boxHeight = scrolls ? height() - buttonBandHeight : height();
    for (const BottomButton& b : m_bottomButtons) {
        QWidget* holder = scrolls ? static_cast<QWidget*>(this) : m_content;
        // Moves a button only when its holder changes, so the fitting can be repeated for another
        // height, in either direction.
        if (b.button->parentWidget() != holder)
            b.button->setParent(holder);
        b.button->move(b.button->x(), scrolls ? boxHeight + (buttonBandHeight - b.button->height()) / 2 : b.y);
        // Qt hides a widget when its parent is changed, so it has to be shown again.
        b.button->show();
    }
    VertScrollBox1->setGeometry(0, 0, clientWidth, boxHeight);
    outerScrollBarRect->setGeometry(outerScrollBarRect->x(), 0, outerScrollBarRect->width(), boxHeight);
}

void TPriceDlog::showEvent(QShowEvent* event)
{
    // Comes before the base handler: the move in FormShow marks the dialog as placed, and QDialog
    // then leaves its position alone. Without a main window there is no move, and QDialog places
    // the dialog itself.
    FormShow();
    QDialog::showEvent(event);
}

void TPriceDlog::FormShow()
{
    if (const QWidget* main = mainWindow()) {
        const QRect area = main->geometry();
        // For a main window at left 100 and 1200 wide, a dialog 975 wide goes to 100 + 600 - 487 =
        // 213.
        move(area.left() + area.width() / 2 - width() / 2, area.top() + area.height() / 2 - height() / 2);
    }
    setWindowTitle(jobdata::programTitle + QStringLiteral(" - Postage Prices"));
    for (const Cell& c : m_cells) {
        const QString& text = jobdata::priceEntry(*c.table, c.entry);
        c.edit->setText(text);
        // Set both ways, so a cell hidden at an earlier showing comes back once its entry has a
        // text.
        c.edit->setVisible(!text.isEmpty());
    }
}

void TPriceDlog::CancelBtnClick()
{
    // Closes with result 0, which differs from both paging results and so ends the Marketing Mail
    // command.
    reject();
}

QLabel* TPriceDlog::mailerHalfTitle(int block, int top)
{
    QLabel* title = forms::textLabel(content(),
                                     block == 0 ? QStringLiteral("Commercial Mailers")
                                                : QStringLiteral("Authorized Nonprofit Mailers"),
                                     QRect(24, top, 600, 26), forms::robotoFont(14, true), Qt::white);
    // The label is made for both halves and belongs to the content; null here is no failure. It
    // keeps the caller from taking the second title for the one named "Subheading".
    if (block != 0)
        return nullptr;
    title->setObjectName(QStringLiteral("Subheading"));
    return title;
}

} // namespace app
