// Placing the columns of the front page's tables by the widths of their texts.
#include "reports/tablecolumns.h"

#include <algorithm>

namespace reports {

namespace {

// The width of a text up to and including its decimal point (of an empty text when it has none).
int leadWidth(printing::Canvas& canvas, const QString& text)
{
    const qsizetype point = text.indexOf(u'.');
    return canvas.RndTextWidth(point < 0 ? QString() : text.left(point + 1));
}

bool shown(const TableColumn& c)
{
    for (const QString& h : c.headers)
        if (!h.isEmpty())
            return true;
    return !c.texts.isEmpty();
}

// How far the column reaches either side of its x at the canvas's current size.
void measure(printing::Canvas& canvas, TableColumn& c)
{
    int textBefore = 0;
    int textAfter = 0;
    for (const QString& t : c.texts) {
        const int width = canvas.RndTextWidth(t);
        switch (c.align) {
        case ColumnAlign::Left:
            textAfter = std::max(textAfter, width);
            break;
        case ColumnAlign::Right:
            textBefore = std::max(textBefore, width);
            break;
        case ColumnAlign::Decimal: {
            const int lead = leadWidth(canvas, t);
            textBefore = std::max(textBefore, lead);
            textAfter = std::max(textAfter, width - lead);
            break;
        }
        }
    }
    int headerWidth = 0;
    for (const QString& h : c.headers)
        headerWidth = std::max(headerWidth, canvas.RndTextWidth(h));
    if (c.align == ColumnAlign::Left) {
        c.before = 0;
        c.after = std::max(textAfter, headerWidth);
    } else {
        // Headers end where the widest text ends.
        c.after = textAfter;
        c.before = std::max(textBefore, headerWidth - textAfter);
    }
}

// Places one table's columns at the canvas's current size; true when they keep apart and inside.
bool place(const printing::Printout& out, printing::Canvas& canvas, std::vector<TableColumn>& table, int left,
           int right)
{
    std::vector<TableColumn*> cols;
    for (TableColumn& c : table) {
        measure(canvas, c);
        c.x = out.dx(c.designX);
        if (shown(c))
            cols.push_back(&c);
    }
    if (cols.empty())
        return true;
    const int gap = out.dx(columnGap);
    // Left to right: a column moves right only as far as its left neighbour's texts need.
    cols.front()->x = std::max(cols.front()->x, left + cols.front()->before);
    for (size_t i = 1; i < cols.size(); ++i)
        cols[i]->x = std::max(cols[i]->x, cols[i - 1]->x + cols[i - 1]->after + gap + cols[i]->before);
    // Right to left: what runs past the right margin moves back, pushing its neighbours along.
    cols.back()->x = std::min(cols.back()->x, right - cols.back()->after);
    for (size_t i = cols.size() - 1; i-- > 0;)
        cols[i]->x = std::min(cols[i]->x, cols[i + 1]->x - cols[i + 1]->before - gap - cols[i]->after);
    if (cols.front()->x - cols.front()->before < left)
        return false;
    for (size_t i = 1; i < cols.size(); ++i)
        if (cols[i]->x - cols[i]->before < cols[i - 1]->x + cols[i - 1]->after + gap)
            return false;
    return true;
}

} // namespace

double placeColumns(const printing::Printout& out, printing::Canvas& canvas, std::vector<std::vector<TableColumn>*> tables,
                    double left, double right, double maxSize, double minSize)
{
    const auto placeAll = [&] {
        bool fits = true;
        for (std::vector<TableColumn>* t : tables)
            fits = place(out, canvas, *t, out.dx(left), out.dx(right)) && fits;
        return fits;
    };
    for (double size = maxSize; size >= minSize; size -= 0.5) {
        canvas.setFontSize(size);
        if (placeAll())
            return size;
    }
    canvas.setFontSize(minSize);
    placeAll();
    return minSize;
}

int columnTextX(printing::Canvas& canvas, const TableColumn& column, const QString& text)
{
    switch (column.align) {
    case ColumnAlign::Left:
        return column.x;
    case ColumnAlign::Right:
        return column.x - canvas.RndTextWidth(text);
    case ColumnAlign::Decimal:
        return column.x - leadWidth(canvas, text);
    }
    return column.x;
}

int columnHeaderX(printing::Canvas& canvas, const TableColumn& column, const QString& header)
{
    if (column.align == ColumnAlign::Left)
        return column.x;
    return column.x + column.after - canvas.RndTextWidth(header);
}

void shrinkToFit(printing::Canvas& canvas, const QStringList& texts, int room, double minSize)
{
    printing::shrinkToWidth(canvas, texts, room, minSize);
}

} // namespace reports
