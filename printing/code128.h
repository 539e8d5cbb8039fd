#pragma once
// Code 128 in code set C (two digits per symbol character), as the container barcode of the tags
// and, with FNC1 characters (GS1-128), the tracking barcode of the shipping labels.
//
// A symbol character is named by a token: "00" to "99" for the values 0 to 99, "H0" to "H6" for
// 100 to 106 ("H2" FNC1, "H5" start C, "H6" stop). Its width pattern gives the widths in modules
// of its elements, bar first, alternating bar and space.
#include "printing/canvas.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace printing {

// The width pattern of a token: six digits for the values 0 to 105, seven for the stop; empty for
// the start codes A and B ("H3", "H4") and anything that names no symbol character.
QString charset128C(const QString& token);
// The token of a value 0 to 106 ("07", "H2"); the value of a token (-1 when it names none).
QString code128Token(int value);
int code128Value(const QString& token);

// The check value of a symbol: (start + Σ value_k × k) mod 103 over the symbol characters after
// the start, k counted from 1.
int code128CheckValue(const std::vector<int>& valuesFromStart);

// The tokens of a code set C symbol for a text of digits of even length: start C, the digit pairs,
// the check character and the stop. Throws std::invalid_argument for other texts.
QStringList code128CTokens(const QString& digits);
// The tokens of a GS1-128 symbol: start C, then each element string (digits of even length, its
// application identifier first) after an FNC1, the check character and the stop. Throws
// std::invalid_argument for an element string that is not digits of even length.
QStringList gs1128Tokens(const QStringList& elementStrings);

// The modules of a symbol, '1' for a bar module and '0' for a space module (no quiet zone).
QString code128Modules(const QStringList& tokens);

// Draws the container barcode of the tags: the code set C symbol of digits with its top-left
// corner at (x, y), 52 points high, bar by bar in near black (#111111) with the tags' widths (bars
// drawn narrower than their modules: 0.8 of 1, 1.9 of 2; narrow spaces wider: 1.1, or 1.2 after a
// bar of 3 or 4), each step rounded to device units on its own. The fill colour is black
// afterwards. Returns the x after the symbol. Throws std::invalid_argument as code128CTokens.
int code128(Canvas& canvas, const PrintScale& scale, const QString& digits, int x, int y);
// One bar of the tags' barcode at (x, y): width digit "1" to "4"; returns the x after it. Any
// other text draws nothing and does not move.
int drawBar(Canvas& canvas, const PrintScale& scale, const QString& width, int x, int y);

// Draws a symbol with every module exactly moduleDots wide (the shipping label's barcode) on a
// white ground: its top-left corner at (left, top), height dots high. Returns the width drawn.
int drawCode128Modules(Canvas& canvas, const QStringList& tokens, int left, int top, int moduleDots,
                       int height);

} // namespace printing
