#pragma once
// What the six price dialogs share: a read-only window of the built-in prices, its content in a
// scrolling box, a heading, rounded panels of captioned cells and the buttons at the bottom. Each
// cell shows one entry of one price table; the cells are filled every time the dialog is shown,
// and a cell whose entry is empty is not shown at all, leaving a gap in its row.
#include "jobdata/pricetables.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <vector>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace app {

// The text that stands in the commercial half of the Marketing Mail dialogs where nonprofit
// mailers see their prices for other parcels.
QString otherParcelsText();

class TPriceDlog : public QDialog {
    Q_OBJECT
public:
    // The window's client area, in points.
    static constexpr int clientWidth = 975;
    static constexpr int clientHeight = 630;
    // The content inside the box: narrower by the scroll bar, so that the bar never covers a cell.
    static constexpr int contentWidth = 962;

    // The results of the paging buttons of the two Marketing Mail dialogs.
    static constexpr int heavierResult = 1;
    static constexpr int lighterResult = 4;

    ~TPriceDlog() override;

    // Whether the dialog shows the entries of `prices`.
    bool shows(const jobdata::PriceTables& prices) const { return &prices == &m_prices; }

    // Every showing: centres the dialog on the main window, sets the caption and fills the cells.
    void FormShow();
    void CancelBtnClick();
    // On a screen whose work area is lower than the dialog, the window is 50 points lower than the
    // work area; content higher than the window scrolls in a box above a band that holds the
    // buttons.
    void fitToWorkArea(int workAreaHeight);
    static constexpr int buttonBandHeight = 46;

    QScrollArea* VertScrollBox1 = nullptr;
    QWidget* outerScrollBarRect = nullptr;
    QLabel* Heading = nullptr;
    QPushButton* CancelBtn = nullptr;

    // The cells' size and spacing.
    static constexpr int cellWidth = 50;
    static constexpr int cellHeight = 20;
    static constexpr int columnPitch = 54;
    static constexpr int rowPitch = 24;
    static constexpr int captionHeight = 18;

protected:
    // The title over the commercial (block 0) or nonprofit (block 1) half of the Marketing Mail
    // dialogs at the given top; the commercial one is returned (named "Subheading"), else null.
    QLabel* mailerHalfTitle(int block, int top);
    // The dialog shows entries of `prices`; it keeps a reference to them.
    TPriceDlog(const jobdata::PriceTables& prices, const QString& formName, const QString& heading, QWidget* parent);

    const jobdata::PriceTables& prices() const { return m_prices; }

    void showEvent(QShowEvent* event) override;

    QWidget* content() const { return m_content; }

    // A rounded panel with its title at the top left.
    QFrame* pricePanel(QWidget* parent, const QString& name, const QString& title, QRect geometry);
    // A fixed caption in the panel's text colour.
    QLabel* caption(QWidget* parent, const QString& text, QRect geometry, Qt::Alignment align = Qt::AlignCenter,
                    bool bold = false, bool wrap = false);
    // One cell showing entry `entry` of `table`. Its name joins the texts it stands under and
    // beside, "<half>|<part>|<row caption>|<column caption>", so each cell can be found by what the
    // user reads around it.
    QLineEdit* cell(QWidget* parent, QRect geometry, const jobdata::PriceTable& table, int entry,
                    const QString& half, const QString& part, const QString& row, const QString& column);
    // Row captions, right-aligned in a column of the given width, one per row from y on.
    void rowCaptions(QWidget* parent, int x, int y, int width, const QStringList& rows);
    // Column captions at y and under them one row of cells per row caption. An empty column
    // caption leaves its place empty; entryOf(row, column) gives the table entry of each cell, or
    // -1 where the column has no cell in that row. Without column captions the cells start at y and
    // every column has cells.
    void cellGrid(QWidget* parent, int x, int y, const QString& half, const QString& part, const QStringList& rows,
                  const QStringList& columns, const jobdata::PriceTable& table,
                  const std::function<int(int, int)>& entryOf, bool columnCaptions = true);
    // A captioned single cell: the caption right-aligned (wrapped over `lines` lines), ending just
    // before the cell, which stands level with the caption's middle.
    void captionedCell(QWidget* parent, int x, int y, int captionWidth, const QString& text,
                       const jobdata::PriceTable& table, int entry, const QString& half, const QString& part,
                       int lines = 1);
    // A button in the row at the bottom of the content.
    QPushButton* bottomButton(const QString& name, const QString& text, int x, int y);
    // Ends the building: the content takes its height and the window fits the screen.
    void finishContent(int height);

private:
    struct BottomButton {
        QPushButton* button;
        int y;   // its place in the content
    };
    std::vector<BottomButton> m_bottomButtons;
    struct Cell {
        QLineEdit* edit;
        const jobdata::PriceTable* table;
        int entry;
    };
    const jobdata::PriceTables& m_prices;
    QWidget* m_content = nullptr;
    std::vector<Cell> m_cells;
};

} // namespace app
