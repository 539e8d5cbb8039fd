// The facsimile pages: a box wherever a dialog field stands (and none for fields the page's price
// category does not have), the captions and the facsimile mark, the same drawing on a screen
// picture and in a printed PDF read back with pdftotext.
#include "printing/printingtest.h"
#include "statements/facsimile.h"
#include "statements/statementforms.h"
#include "testsupport.h"

#include <QDir>
#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using statements::FacsimilePage;
using statements::StatementForm;

// The outlines and texts a page draws at one device unit per page unit.
struct Drawn {
    // Being a set, this drops drawing order and merges boxes drawn twice at the same place. The
    // text key lets a field be looked up by its four numbers.
    QSet<QString> rects;   // "x y w h"
    // Kept in drawing order, because the title check looks at the first text.
    QStringList texts;
};

// The target rectangle is exactly the page's size in page units, so the recorded coordinates can
// be compared with the field table without scaling. Calls that are neither rectangles nor texts
// are dropped.
Drawn drawnAtPageScale(FacsimilePage page)
{
    printing::RecordingCanvas canvas({}, {90, 90});
    canvas.beginDocument(QStringLiteral("page"));
    statements::drawFacsimile(canvas, page, QRect(0, 0, statements::pageWidth, statements::pageHeight));
    Drawn d;
    for (const printing::RecordedCall& c : canvas.calls()) {
        if (c.kind == printing::RecordedCall::Rect)
            d.rects.insert(QStringLiteral("%1 %2 %3 %4").arg(c.rect.x()).arg(c.rect.y()).arg(c.rect.width()).arg(c.rect.height()));
        else if (c.kind == printing::RecordedCall::Text)
            d.texts.append(c.text);
    }
    return d;
}

// The format must stay identical to the one used for Drawn::rects. The match is exact, so a box
// one unit off counts as missing.
QString rectText(const statements::FieldSpec& f)
{
    return QStringLiteral("%1 %2 %3 %4").arg(f.x).arg(f.y).arg(f.w).arg(f.h);
}

TEST(Facsimile, EveryFieldOfTheDialogHasItsBoxOnPageOne)
{
    struct Case {
        FacsimilePage page;
        StatementForm form;
        bool nonprofit;
        const char* title;
    };
    // Form 3602 appears twice with a different nonprofit flag, since the flag decides which of its
    // fields are shown at start and so which boxes its two pages must have.
    const Case cases[] = {
        {FacsimilePage::Marketing1Regular, StatementForm::PS3602, false, "PS Form 3602"},
        {FacsimilePage::Marketing1Nonprofit, StatementForm::PS3602, true, "PS Form 3602"},
        {FacsimilePage::FirstClass1, StatementForm::PS3600, false, "PS Form 3600"},
        {FacsimilePage::PackageServices1, StatementForm::PS3605, false, "PS Form 3605"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(statements::pictureName(c.page).toStdString());
        const Drawn d = drawnAtPageScale(c.page);
        int boxes = 0;
        // The "version" condition stands outside the parentheses, so that field must have no box
        // even if one of the other three conditions holds.
        for (const statements::FieldSpec& f : statements::formFields(c.form)) {
            // The boxes the print marks itself are on the page whatever the prices, and so is the
            // SSF transaction number, which every statement prints (the dialogs hide it).
            const bool expected = (statements::shownAtStart(f, c.nonprofit) || statements::markedByProgram(f)
                                   || QLatin1String(f.name) == QLatin1String("ssf"))
                                  && QLatin1String(f.name) != QLatin1String("version");
            // Comparing the two truth values tests both directions: a missing box fails, and so
            // does a box drawn for a field that should have none.
            EXPECT_EQ(d.rects.contains(rectText(f)), expected) << f.name;
            boxes += expected;
        }
        // Guards against an empty pass: if the form had few or no fields, or nearly all were
        // expected to be absent, the loop above would prove little.
        EXPECT_GT(boxes, 40);
        EXPECT_TRUE(d.texts.contains(QStringLiteral("FACSIMILE")));
        EXPECT_TRUE(d.texts.first().startsWith(QLatin1String(c.title)));
        EXPECT_TRUE(d.texts.contains(QStringLiteral("Permit no."))) << d.texts.join(u'|').toStdString();
    }
    // Only the nonprofit page asks for the nonprofit numbers.
    EXPECT_TRUE(drawnAtPageScale(FacsimilePage::Marketing1Nonprofit).texts.contains(QStringLiteral("Nonprofit no.")));
    EXPECT_FALSE(drawnAtPageScale(FacsimilePage::Marketing1Regular).texts.contains(QStringLiteral("Nonprofit no.")));
}

// Goes from name to page and back, so two names leading to the same page would fail on the way
// back.
TEST(Facsimile, PicturesNamesLeadToTheirPages)
{
    for (const char* name : {"3602r_p1", "3602n_p1", "3600fcm_p1", "3605_p1", "3602r_p10", "3602n_p10", "3602n_p11",
                             "3602n_p12", "3600fcm_p4", "3605_p4", "3605_p8", "3602r_p11", "3602n_p13", "3605_p9",
                             "3600fcm_p6"}) {
        const auto page = statements::facsimilePageNamed(QString::fromLatin1(name));
        // Stops the test here when the name is unknown, because the next line dereferences the
        // optional.
        ASSERT_TRUE(page.has_value()) << name;
        EXPECT_EQ(statements::pictureName(*page), QLatin1String(name));
    }
    // A name built like the others but belonging to no page must give an empty optional, not a
    // neighbouring page.
    EXPECT_FALSE(statements::facsimilePageNamed(QStringLiteral("3602r_p2")));
    EXPECT_EQ(statements::firstPage(StatementForm::PS3602, true), FacsimilePage::Marketing1Nonprofit);
    EXPECT_EQ(statements::firstPage(StatementForm::PS3605, true), FacsimilePage::PackageServices1);
}

// Font, fill and stroke are set to distinctive values before the drawing, so drawFacsimile has to
// put back whatever it changes. When it starts using another piece of canvas state, set and check
// that here too.
TEST(Facsimile, TheDrawingLeavesTheCanvasAsItWas)
{
    printing::RecordingCanvas canvas({}, {300, 300});
    canvas.beginDocument(QStringLiteral("page"));
    canvas.setFont(QStringLiteral("Arial"), 13, printing::Bold);
    canvas.setFillColor(Qt::blue);
    const printing::Stroke stroke{Qt::red, 2.0, Qt::DashLine};
    canvas.setStroke(stroke);
    // The size is 577 by 751 points at 300 to the inch: 577 * 300 / 72 is about 2404, and 751 *
    // 300 / 72 about 3129.
    statements::drawFacsimile(canvas, FacsimilePage::FirstClassPartC, QRect(300, 300, 2404, 3129));
    EXPECT_EQ(canvas.fontFamily(), QStringLiteral("Arial"));
    EXPECT_EQ(canvas.fontSize(), 13);
    EXPECT_EQ(canvas.fontStyle(), printing::Bold);
    EXPECT_EQ(canvas.fillColor(), QColor(Qt::blue));
    EXPECT_EQ(canvas.stroke(), stroke);
}

// Every page printed as the statement print places its pictures (577 by 751 points from one point
// in), read back: each page has its form, its part and the facsimile mark.
TEST(Facsimile, PrintedPagesReadBackWithTheirTitles)
{
    // Starts from a fresh home, as the test later expects to find exactly one PDF in the canvas's
    // folder.
    testsupport::TempHome home;
    QDir().mkpath(home.path() + QStringLiteral("/Documents"));
    printing::PrinterCanvas canvas(printing::saveAsPdfName());
    printing::PageSetup setup;
    setup.fullPage = true;
    canvas.setPageSetup(setup);
    canvas.selectResolution({300, 300});
    // Device units per point, about 4.17.
    const double scale = 300 / 72.0;
    // A QRect made from two points includes both corners. Here they are (4, 4) and (2404, 3129),
    // so the target is 2401 wide and 3126 high.
    const QRect target(QPoint(int(std::lround(scale)), int(std::lround(scale))),
                       QPoint(int(std::lround(577 * scale)), int(std::lround(751 * scale))));
    // The position in this list is also the page's position in the PDF. The words are searched for
    // in that page's text only, so a page printed out of order is noticed.
    const QList<QPair<FacsimilePage, QStringList>> pages = {
        {FacsimilePage::Marketing1Regular, {"PS Form 3602", "Regular prices", "Permit imprint"}},
        {FacsimilePage::FirstClass1, {"PS Form 3600", "First-Class Package Service", "Parcels"}},
        {FacsimilePage::PackageServices1, {"PS Form 3605", "Hold For Pickup pieces"}},
        {FacsimilePage::BoundPrintedPartA, {"Part A: Bound Printed Matter", "Line 88", "Total of part A"}},
        {FacsimilePage::FirstClassPartS, {"Part S: Extra services", "Line 31"}},
    };
    canvas.beginDocument(QStringLiteral("Facsimile pages"));
    // beginDocument already opens the first page, so newPage comes only between pages. One call
    // too many would add a page and break the page count below.
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0)
            canvas.newPage();
        statements::drawFacsimile(canvas, pages[i].first, target);
    }
    // The document has to be ended before the PDF is looked for and read.
    canvas.endDocument();
    const QStringList pdfs = QDir(canvas.pdfFolder()).entryList({QStringLiteral("*.pdf")});
    ASSERT_EQ(pdfs.size(), 1);
    const QString pdf = canvas.pdfFolder() + u'/' + pdfs.first();
    EXPECT_EQ(printingtest::pdfPages(pdf), int(pages.size()));
    // pdftotext ends each page with a form feed, so five pages split into six strings, the last
    // one empty.
    const QStringList text = printingtest::pdfLayoutText(pdf).split(u'\f');
    for (int i = 0; i < pages.size(); ++i) {
        // value() gives an empty string when a page is missing, which then fails the checks
        // instead of reading past the list. simplified() reduces the runs of spaces and line
        // breaks of the layout text to single spaces, so that phrases can match.
        const QString page = text.value(i).simplified();
        EXPECT_TRUE(page.contains(QStringLiteral("FACSIMILE"))) << i;
        for (const QString& words : pages[i].second)
            EXPECT_TRUE(page.contains(words)) << i << " " << words.toStdString();
    }
    // The variable holds the path to copy the PDF to, for looking at it by eye. QFile::copy does
    // not overwrite, so an earlier copy at that path stays as it is.
    if (qEnvironmentVariableIsSet("ZELMORO_KEEP_FACSIMILE"))
        QFile::copy(pdf, qEnvironmentVariable("ZELMORO_KEEP_FACSIMILE"));
}

// What the dialog shows of page one: one device unit per page unit is one screen pixel, so a
// text's pixel size is its points at 90 to the inch. Every text is readable there, and none
// touches another text or a box.
TEST(Facsimile, TheFirstPagesTextsAreReadableAndClearOfEachOtherAndOfTheBoxes)
{
    // At 90 pixels to the inch this is 7.2 points: text of 8 points makes 10 pixels and passes,
    // text of 7 points falls short.
    constexpr double smallestPixels = 9;
    const QRect pageRect(0, 0, statements::pageWidth, statements::pageHeight);
    for (const FacsimilePage page : {FacsimilePage::Marketing1Regular, FacsimilePage::Marketing1Nonprofit,
                                     FacsimilePage::FirstClass1, FacsimilePage::PackageServices1}) {
        SCOPED_TRACE(statements::pictureName(page).toStdString());
        printing::RecordingCanvas canvas({}, {90, 90});
        canvas.beginDocument(QStringLiteral("page"));
        statements::drawFacsimile(canvas, page, pageRect);
        std::vector<printing::RecordedCall> texts;
        std::vector<QRect> boxes;
        for (const printing::RecordedCall& c : canvas.calls()) {
            if (c.kind == printing::RecordedCall::Text)
                texts.push_back(c);
            else if (c.kind == printing::RecordedCall::Rect)
                boxes.push_back(c.rect);
        }
        // Without enough texts the loops below would find no faults and the test would pass on an
        // almost empty page.
        ASSERT_GT(texts.size(), 40u);
        const auto where = [](const QRect& r) {
            return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        };
        // Faults are gathered and reported together, so one run shows every collision on the page
        // with its coordinates.
        QStringList faults;
        for (size_t i = 0; i < texts.size(); ++i) {
            const printing::RecordedCall& t = texts[i];
            const QString name = u'"' + t.text + u'"' + where(t.rect);
            // The small allowance keeps a size that is exactly at the limit from failing through
            // rounding.
            if (t.fontSize * 90 / 72 < smallestPixels - 0.01)
                faults << name + QStringLiteral(" is %1 pixels").arg(t.fontSize * 90 / 72);
            if (!pageRect.contains(t.rect))
                faults << name + QStringLiteral(" leaves the page");
            // Starting after i compares each pair once and never a text with itself.
            for (size_t j = i + 1; j < texts.size(); ++j) {
                // Rectangles intersect only when they share a pixel: one ending at x 99 and one
                // starting at x 100 are clear of each other.
                if (t.rect.intersects(texts[j].rect))
                    faults << name + QStringLiteral(" touches \"") + texts[j].text + u'"' + where(texts[j].rect);
            }
            // A text lying wholly inside a box intersects it too, so this forbids captions within
            // boxes as well as across their lines. Every recorded rectangle counts, not only those
            // of dialog fields.
            for (const QRect& b : boxes) {
                if (t.rect.intersects(b))
                    faults << name + QStringLiteral(" touches the box ") + where(b);
            }
        }
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    }
}

// The caption of a group of boxes stands above all of them, clear of the line of any box's own
// caption, so that a reader takes it for the title of the whole group.
TEST(Facsimile, GroupCaptionsStandAboveAllTheirBoxes)
{
    struct Group {
        const char* caption;
        QStringList fields;
    };
    // One list serves all the forms: names that a form does not have are passed over when its
    // boxes are looked up.
    const Group groups[] = {
        {"Processing category", {"cat_market", "cat_mach", "cat_irreg", "cat_parcel"}},
        {"Type of postage", {"postage_imprint", "postage_precancel", "postage_meter"}},
    };
    struct Page {
        FacsimilePage page;
        StatementForm form;
    };
    const Page pages[] = {{FacsimilePage::Marketing1Regular, StatementForm::PS3602},
                          {FacsimilePage::Marketing1Nonprofit, StatementForm::PS3602},
                          {FacsimilePage::FirstClass1, StatementForm::PS3600},
                          {FacsimilePage::PackageServices1, StatementForm::PS3605}};
    for (const Page& p : pages) {
        SCOPED_TRACE(statements::pictureName(p.page).toStdString());
        printing::RecordingCanvas canvas({}, {90, 90});
        canvas.beginDocument(QStringLiteral("page"));
        statements::drawFacsimile(canvas, p.page, QRect(0, 0, statements::pageWidth, statements::pageHeight));
        std::vector<printing::RecordedCall> texts;
        for (const printing::RecordedCall& c : canvas.calls())
            if (c.kind == printing::RecordedCall::Text)
                texts.push_back(c);
        for (const Group& g : groups) {
            // The pointers refer to the form's own field specs; nothing is copied or owned here.
            std::vector<const statements::FieldSpec*> boxes;
            for (const QString& name : g.fields)
                if (const statements::FieldSpec* f = statements::findField(p.form, name))
                    boxes.push_back(f);
            const auto caption = std::find_if(texts.begin(), texts.end(), [&](const printing::RecordedCall& c) {
                return c.text == QLatin1String(g.caption);
            });
            // A group is checked only where the page has both its caption and at least one of its
            // boxes.
            if (boxes.empty() || caption == texts.end())
                continue;
            const QRect at = caption->rect;
            for (const statements::FieldSpec* f : boxes) {
                // QRect::bottom() is the last row inside the rectangle, y + height - 1. A caption
                // at y 100 with height 12 ends at 111, so a box at y 111 is still accepted and one
                // at 110 is not.
                EXPECT_LE(at.bottom(), f->y) << g.caption << " stands below the box " << f->name;
                // The box's own caption, to its right, is on another line than the group's.
                const QString own = QString::fromUtf8(f->caption);
                // The caption is recognised by its words and by starting right of the box's left
                // edge, so the same words further left are ignored. The two texts share a line
                // when their rows overlap: rows 100 to 111 clash with a text starting at 111, not
                // with one starting at 112.
                for (const printing::RecordedCall& t : texts) {
                    if (t.text == own && t.rect.left() > f->x) {
                        EXPECT_FALSE(t.rect.top() <= at.bottom() && at.top() <= t.rect.bottom())
                            << g.caption << " stands on the line of \"" << own.toStdString() << "\"";
                    }
                }
            }
        }
    }
}

} // namespace
