#pragma once
// The tag card of a container, drawn on tag sheets and as the picture of the container in the
// mail preparation instructions, and the container paragraph of the instructions around it.
#include "jobdata/context.h"
#include "jobdata/mailing.h"
#include "printing/printing.h"

#include <QString>
#include <vector>

namespace reports {

enum class TagOutline {
    None,    // tag sheets without cutting boxes
    Dashed,  // tag sheets with cutting boxes
    Solid,   // the picture in the instructions
};

// Draws the card of container i with its top-left corner at (x, y) in device units, when the page
// is drawn. pieceSeq, the number of the container's first piece, moves on by its pieces in any case.
void drawTagCard(const jobdata::Mailing& mailing, const jobdata::Context& context, printing::Printout& out, int i,
                 int x, int y, int& pieceSeq, TagOutline outline);

// The paragraph of container i in the instructions, from curY on: what to make up, the tag
// picture with how to label the container, its entry and presort discounts, and what it holds.
// Starts a new page when the paragraph does not fit (or each container on its own page when the
// preferences say so). Returns "none" when the container's pieces are not bundled (its ZIP codes
// follow directly), otherwise "bundle". Leaves curX and curY where the listing goes on. packages
// are the container's packages (jobdata::tableMembers).
QString containerParagraph(const jobdata::Mailing& mailing, const jobdata::Context& context, printing::Printout& out,
                           int i, const std::vector<int>& packages, int& curX, int& curY, int& pieceSeq);

// The presort discount of a container's packages: the one price level they share, or "Various".
QString presortDiscountWord(const jobdata::JobTables& tables, const std::vector<int>& packages);

} // namespace reports
