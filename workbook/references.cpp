/*
 * Rewrites the cell references in formula text when rows of a sheet change places or a formula is
 * shifted, and judges whether a formula's result would depend on the order of those rows. Follower
 * scans the text once, copies what does not change, asks RowMove::rangeAfter where a reference
 * into the moved rows goes, and can leave the pieces it met as tokens and flags in a RowPlaces.
 * RowPlaces::dependence turns those tokens into a tree of calls and lets CallJudge walk it, or
 * falls back on the flags alone, so a formula must have been read before it is judged. The tree
 * points into the token list, which must not change while the tree is in use. The functions at the
 * end apply the same rewriting to plain lists of ranges and convert text between XML and plain
 * form.
 */
#include "workbook/references.h"

#include "workbook/workbook.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace workbook {

namespace {

// Tests ASCII letters only, so the bytes of a UTF-8 name are not taken for column letters,
// whatever the locale.
bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Characters of a name, a function, a number or a reference as a formula writes them.
bool isWordChar(char c)
{
    // The cast is needed because char may be signed: bytes from 0x80 up belong to UTF-8 sequences
    // and must stay inside the word.
    return isLetter(c) || isDigit(c) || c == '_' || c == '.' || c == '$' || c == '\\' || c == '?'
           || static_cast<unsigned char>(c) >= 0x80;
}

// One end of a reference: "$B$12", "B12", "$B" (of a column range), "12" (of a row range).
struct End {
    // Which halves were written. A column range has no row and a row range has no column, and the
    // flag has to be tested before the number is used.
    bool hasColumn = false, hasRow = false;
    bool columnFixed = false, rowFixed = false;
    // Both count from 1; 0 stands for a half that was not written.
    int column = 0, row = 0;
};

// Takes the whole word or nothing: "$B$12" gives column 2 and row 12, both fixed. On false, end
// may be partly filled and must not be used.
bool parseEnd(QByteArrayView word, End& end)
{
    qsizetype i = 0;
    const qsizetype n = word.size();
    end = End();
    if (i < n && word[i] == '$') {
        end.columnFixed = true;
        ++i;
    }
    const qsizetype lettersBegin = i;
    int column = 0;
    // The limit of three letters keeps column small. In "ABCD1" the fourth letter is left
    // standing, so the test for the end of the word below fails and the word is a name.
    while (i < n && isLetter(word[i]) && i - lettersBegin < 3) {
        // Clearing bit 0x20 turns a small letter into its capital. The letters count in base 26
        // from A = 1, so "AB" is 1 * 26 + 2 = 28.
        column = column * 26 + ((word[i] & ~0x20) - 'A' + 1);
        ++i;
    }
    if (i > lettersBegin) {
        if (column > maxColumns)
            return false;
        end.hasColumn = true;
        end.column = column;
    } else if (end.columnFixed) {
        // "$12": a fixed row of a row range
        end.columnFixed = false;
        // The "$" was first taken for the column's; without letters after it, it belongs to the
        // row.
        end.rowFixed = true;
    }
    if (i < n && word[i] == '$') {
        // Refuses "$$12", whose first "$" has already been given to the row, and a "$" that
        // follows no column.
        if (end.rowFixed || !end.hasColumn)
            return false;
        end.rowFixed = true;
        ++i;
    }
    const qsizetype digitsBegin = i;
    qint64 row = 0;
    // Eight digits at most, so that row cannot overflow before it is compared with maxRows; a
    // ninth digit stays unread and the word is refused.
    while (i < n && isDigit(word[i]) && i - digitsBegin < 8) {
        row = row * 10 + (word[i] - '0');
        ++i;
    }
    if (i != n)
        return false;
    if (i > digitsBegin) {
        if (row < 1 || row > maxRows)
            return false;
        end.hasRow = true;
        end.row = int(row);
    } else if (end.rowFixed) {
        // A "$" with no row number after it, as in "$B$" or a lone "$".
        return false;
    }
    return end.hasColumn || end.hasRow;
}

// The reverse of the sum in parseEnd, with the last letter found first. 28 gives (28 - 1) % 26 =
// 1, "B", and leaves 27 / 26 = 1, "A"; the second loop turns them round to "AB". Taking 1 off
// before dividing is what makes 26 come out as "Z" and not as "A" and a zero digit.
void appendColumn(QByteArray& out, int column)
{
    char letters[4];
    int n = 0;
    for (; column > 0 && n < 4; column = (column - 1) / 26)
        letters[n++] = char('A' + (column - 1) % 26);
    while (n > 0)
        out += letters[--n];
}

// Writes back what parseEnd read, with each "$" in its place. Column letters come out as capitals
// even where the formula had small ones.
void appendEnd(QByteArray& out, const End& end)
{
    if (end.hasColumn) {
        if (end.columnFixed)
            out += '$';
        appendColumn(out, end.column);
    }
    if (end.hasRow) {
        if (end.rowFixed)
            out += '$';
        out += QByteArray::number(end.row);
    }
}

// Returns at itself when no word starts there, including at the end of the text; reference uses
// this to notice that a sheet name is followed by something else.
qsizetype wordEnd(QByteArrayView text, qsizetype at)
{
    while (at < text.size() && isWordChar(text[at]))
        ++at;
    return at;
}

// A sheet name, quoted ('My List') or not, as a formula writes it before "!".
QString sheetNameOf(QByteArrayView qualifier)
{
    // Expects the closing quote as the last character, which quotedEnd ensures for the qualifiers
    // run passes on. A quote within the name is written twice, so 'It''s' becomes It's.
    if (qualifier.size() >= 2 && qualifier.front() == '\'') {
        QByteArray name = qualifier.sliced(1, qualifier.size() - 2).toByteArray();
        name.replace("''", "'");
        return QString::fromUtf8(name);
    }
    return QString::fromUtf8(qualifier);
}

// One pass from left to right, in which each branch appends what it takes and moves i past it. It
// keeps a view of the text and references to the context and the output, so all three must outlive
// it. When run returns false the output holds only the beginning of the formula and is not to be
// used.
class Follower {
public:
    Follower(QByteArrayView text, const FollowContext& context, QByteArray& out)
        : m_text(text), m_context(context), m_out(out)
    {
    }

    bool run()
    {
        m_out.clear();
        // A few bytes to spare, since a row number can gain digits when its row moves, as from 9
        // to 10.
        m_out.reserve(m_text.size() + 8);
        if (m_context.places) {
            // Only the tokens start afresh. The flags in places are left as they are, so they add
            // up when several formulas are read into the same one.
            m_context.places->tokens.clear();
            m_context.places->readByCalls = true;
        }
        qsizetype i = 0;
        const qsizetype n = m_text.size();
        while (i < n) {
            const char c = m_text[i];
            if (c == '"') {
                const qsizetype end = stringEnd(i);
                // Text in double quotes is copied whole, so that "A1" written as a string is not
                // taken for a reference.
                addToken(FormulaToken::Literal, m_text.sliced(i, end - i));
                m_out += m_text.sliced(i, end - i);
                i = end;
            } else if (c == '[') {
                // An outside workbook ("[1]Sheet1!A1") or a table's columns ("Table1[Zip]"):
                // nothing of the moved sheet.
                const qsizetype end = bracketEnd(i);
                m_out += m_text.sliced(i, end - i);
                i = end;
                bool outsideBook = false;
                // A sheet name and "!" right behind the bracket tell an outside workbook from a
                // table. In "[1]Sheet1!A1" the word ends at "!", so A1 is read as belonging to no
                // sheet of this workbook; a relative A1 is still shifted along with the formula.
                if (c == '[' && i < n && (isWordChar(m_text[i]) || m_text[i] == '\'')) {
                    const qsizetype q = m_text[i] == '\'' ? quotedEnd(i) : wordEnd(m_text, i);
                    if (q < n && m_text[q] == '!') {
                        outsideBook = true;
                        m_out += m_text.sliced(i, q + 1 - i);
                        i = q + 1;
                        if (!reference(i, QString(), true))
                            return false;
                    }
                }
                if (!outsideBook)
                    structured();
            } else if (c == '\'') {
                // A workbook given inside the quotes, as in '[1]My List'!A1, stays part of the
                // sheet name, so it does not compare equal to a sheet called My List.
                const qsizetype end = quotedEnd(i);
                if (end >= n || m_text[end] != '!') {
                    m_out += m_text.sliced(i, end - i);
                    i = end;
                    continue;
                }
                const QByteArrayView qualifier = m_text.sliced(i, end - i);
                m_out += m_text.sliced(i, end + 1 - i);
                i = end + 1;
                if (!qualified(i, qualifier))
                    return false;
            } else if (isWordChar(c)) {
                // What follows the word decides its kind, and the order matters: "!" makes it a
                // sheet name, "(" a function, and only then may it be a reference. Without the
                // test for "(", LOG10( would be read as the cell in column LOG, row 10.
                const qsizetype end = wordEnd(m_text, i);
                if (end < n && m_text[end] == '!') {
                    const QByteArrayView qualifier = m_text.sliced(i, end - i);
                    m_out += m_text.sliced(i, end + 1 - i);
                    i = end + 1;
                    if (!qualified(i, qualifier))
                        return false;
                } else if (end < n && m_text[end] == '(') {
                    m_out += m_text.sliced(i, end - i); // a function's name
                    // Sets the flags that RowPlaces::dependence uses when it cannot judge by
                    // calls; the token added next serves the judgement by calls.
                    if (m_context.places)
                        m_context.places->noteFunction(m_text.sliced(i, end - i));
                    addToken(FormulaToken::Function, m_text.sliced(i, end - i));
                    i = end;
                } else if (!reference(i, m_context.ownSheet, false)) {
                    return false;
                }
            } else {
                // One character at a time, so "<=" gives two Operator tokens. Blanks give none but
                // are still copied to the output.
                punctuation(c);
                m_out += c;
                ++i;
            }
        }
        return true;
    }

private:
    // Records a piece for the later judgement, and does nothing when the caller only wants the
    // text rewritten.
    void addToken(FormulaToken::Kind kind, QByteArrayView text = {})
    {
        if (!m_context.places)
            return;
        FormulaToken token;
        token.kind = kind;
        // Functions and names are compared by their text later, so they are put in capitals here.
        // Only ASCII letters change; the bytes of other letters stay as written. Literals keep
        // their case and their quotes.
        token.text = kind == FormulaToken::Function || kind == FormulaToken::Name ? text.toByteArray().toUpper()
                                                                                  : text.toByteArray();
        m_context.places->tokens.push_back(std::move(token));
    }
    void punctuation(char c)
    {
        switch (c) {
        case '(': addToken(FormulaToken::Open); break;
        case ')': addToken(FormulaToken::Close); break;
        case ',': addToken(FormulaToken::Separator); break;
        // Inside "{ }" a semicolon separates the rows of a constant array; outside it separates
        // arguments, as a comma does.
        case ';': addToken(m_arrayDepth > 0 ? FormulaToken::Operator : FormulaToken::Separator, ";"); break;
        case '{':
            ++m_arrayDepth;
            addToken(FormulaToken::ArrayOpen);
            break;
        case '}':
            // A stray "}" must not take the depth below zero, or the next "{" would not count as
            // open and its semicolons would split arguments.
            m_arrayDepth = std::max(0, m_arrayDepth - 1);
            addToken(FormulaToken::ArrayClose);
            break;
        case ' ':
        case '\n':
        case '\r':
        case '\t': break;
        // The view points at the parameter c, which lasts long enough because addToken copies the
        // bytes.
        default: addToken(FormulaToken::Operator, QByteArrayView(&c, 1));
        }
    }
    // A table's columns ("Table1[Zip]", "[@Zip]"): the name before them, if any, is the table's.
    void structured()
    {
        if (!m_context.places)
            return;
        std::vector<FormulaToken>& tokens = m_context.places->tokens;
        // For "Table1[Zip]" the word Table1 was recorded as a Name just before; turning that token
        // into Structured keeps one piece for the whole. For "[@Zip]" there is no such name, and a
        // token without text is added.
        if (!tokens.empty() && tokens.back().kind == FormulaToken::Name) {
            tokens.back().kind = FormulaToken::Structured;
            return;
        }
        addToken(FormulaToken::Structured);
    }

    // Returns the position after the closing quote. A doubled quote is part of the string, so
    // "a""b" is one literal; a string that is not closed runs to the end of the text.
    qsizetype stringEnd(qsizetype at) const
    {
        qsizetype i = at + 1;
        while (i < m_text.size()) {
            if (m_text[i] == '"') {
                if (i + 1 < m_text.size() && m_text[i + 1] == '"') {
                    i += 2;
                    continue;
                }
                return i + 1;
            }
            ++i;
        }
        return i;
    }
    // The same search for single quotes. A name that is never closed gives the text's size, which
    // callers must compare before reading the character there.
    qsizetype quotedEnd(qsizetype at) const
    {
        qsizetype i = at + 1;
        while (i < m_text.size()) {
            if (m_text[i] == '\'') {
                if (i + 1 < m_text.size() && m_text[i + 1] == '\'') {
                    i += 2;
                    continue;
                }
                return i + 1;
            }
            ++i;
        }
        return i;
    }
    // Counts nested brackets, so that "Table1[[#All],[Zip]]" ends at the last "]" and not at the
    // first.
    qsizetype bracketEnd(qsizetype at) const
    {
        int depth = 0;
        qsizetype i = at;
        while (i < m_text.size()) {
            // The escaped character is stepped over together with its quote, so a bracket in a
            // column's name does not change the depth.
            if (m_text[i] == '\'' && i + 1 < m_text.size()) { // a table column escapes with '
                i += 2;
                continue;
            }
            if (m_text[i] == '[')
                ++depth;
            else if (m_text[i] == ']' && --depth == 0)
                return i + 1;
            ++i;
        }
        return i;
    }

    // A reference after a sheet name and "!".
    bool qualified(qsizetype& i, QByteArrayView qualifier)
    {
        const QString sheet = sheetNameOf(qualifier);
        // A reference through several sheets ("Jan:Dec!B2") may pass through the moved one: its
        // rows cannot be told apart there.
        if (sheet.contains(u':') && m_context.move)
            return false;
        return reference(i, sheet, true);
    }

    bool pointsIntoMovedSheet(const QString& sheet) const
    {
        // A move without rows counts as no move, which lets references be copied exactly as
        // written. Sheet names are compared without regard to case.
        return m_context.move && !m_context.move->isEmpty()
               && sheet.compare(m_context.movedSheet, Qt::CaseInsensitive) == 0;
    }

    // Only ends without "$" follow the formula, as when a cell is copied. The result may lie
    // outside the sheet, so inSheet has to be asked before it is written.
    void shift(End& end) const
    {
        if (end.hasColumn && !end.columnFixed)
            end.column += m_context.columnShift;
        if (end.hasRow && !end.rowFixed)
            end.row += m_context.rowShift;
    }
    // A half that is not there cannot be out of bounds, so "B:C" is tested by its columns alone.
    static bool inSheet(const End& end)
    {
        return (!end.hasColumn || (end.column >= 1 && end.column <= maxColumns))
               && (!end.hasRow || (end.row >= 1 && end.row <= maxRows));
    }

    // The word at i: a reference (or range) into sheet, followed and appended; any other word
    // (a name, a number, TRUE) appended as it is. required: a sheet name came before it.
    bool reference(qsizetype& i, const QString& sheet, bool required)
    {
        const qsizetype n = m_text.size();
        // Two ends are found for the word: one stops at the first character no reference can hold,
        // the other at the end of the word. They differ for a name such as "A1_total" (2 and 8
        // characters on), which therefore is not read as cell A1.
        qsizetype end = i;
        while (end < n && (isLetter(m_text[end]) || isDigit(m_text[end]) || m_text[end] == '$'))
            ++end;
        const qsizetype wordStop = wordEnd(m_text, i);
        End first, second;
        bool range = false;
        qsizetype stop = end;
        const bool firstParsed = end == wordStop && end > i && parseEnd(m_text.sliced(i, end - i), first);
        if (firstParsed && end < n && m_text[end] == ':') {
            const qsizetype secondEnd = wordEnd(m_text, end + 1);
            // Both ends must have the same halves: "B2:C9", "B:C" and "2:9" are ranges. In "B2:C"
            // only B2 is taken, and the colon goes on to punctuation.
            if (secondEnd > end + 1 && parseEnd(m_text.sliced(end + 1, secondEnd - end - 1), second)
                && second.hasColumn == first.hasColumn && second.hasRow == first.hasRow) {
                range = true;
                stop = secondEnd;
            }
        }
        // A lone "B" is a name and a lone "12" a number; only in a range do they stand for a whole
        // column or row.
        const bool isReference = firstParsed && (range || (first.hasColumn && first.hasRow));
        if (!isReference) {
            // After "Sheet1!" comes "#", which is no word character: nothing is taken, i stays
            // where it is, and run copies "#REF!" piece by piece.
            if (required && wordStop == i)
                return true; // "#REF!" and the like follow some sheet names
            const QByteArrayView word = m_text.sliced(i, wordStop - i);
            const bool literal = word.isEmpty() || isDigit(word.front()) || word.front() == '.'
                                 || word.compare("TRUE", Qt::CaseInsensitive) == 0
                                 || word.compare("FALSE", Qt::CaseInsensitive) == 0;
            addToken(literal ? FormulaToken::Literal : FormulaToken::Name, word);
            m_out += word;
            i = wordStop;
            return true;
        }
        // A single cell is handled from here on as a range whose two ends are the same.
        if (!range)
            second = first;
        const bool shifted = m_context.rowShift != 0 || m_context.columnShift != 0;
        // Whole columns hold the same rows in whatever order, so without a row there is nothing to
        // follow.
        const bool moved = pointsIntoMovedSheet(sheet) && first.hasRow;
        if (m_context.places) {
            // The token describes the reference as it stands after the shift. Copies are used
            // because first and second are still needed unshifted.
            End a = first, b = second;
            shift(a);
            shift(b);
            FormulaToken token;
            token.kind = FormulaToken::Reference;
            // The smaller number goes first even if the formula says "B9:B2"; 0 marks a half that
            // is missing.
            token.r1 = first.hasRow ? std::min(a.row, b.row) : 0;
            token.r2 = first.hasRow ? std::max(a.row, b.row) : 0;
            token.c1 = first.hasColumn ? std::min(a.column, b.column) : 0;
            token.c2 = first.hasColumn ? std::max(a.column, b.column) : 0;
            if (pointsIntoMovedSheet(sheet)) {
                RowPlaces& places = *m_context.places;
                // noteRows sets flags meant for the whole formula. To learn what this one
                // reference adds, they are saved and cleared before the call, read into the token
                // after it, and then joined with what earlier references had set.
                const bool range = places.movedRange, row = places.movedRow;
                places.movedRange = places.movedRow = false;
                places.noteRows(*m_context.move, token.r1, token.r2);
                token.movedSheet = true;
                token.movedRange = places.movedRange;
                token.movedRow = places.movedRow;
                places.movedRange = places.movedRange || range;
                places.movedRow = places.movedRow || row;
            }
            m_context.places->tokens.push_back(token);
        }
        if (!shifted && !moved) {
            // Copied as written and not built anew, so an unaffected reference keeps its small
            // letters and other details.
            m_out += m_text.sliced(i, stop - i);
            i = stop;
            return true;
        }
        if (shifted) {
            shift(first);
            shift(second);
            // One reference pushed off the sheet fails the whole formula: a relative A1 shifted up
            // by one row would need row 0.
            if (!inSheet(first) || !inSheet(second))
                return false;
        }
        if (moved) {
            // Each row of a conditional format or validation evaluates a relative reference from
            // itself: one into its own row goes with it, one into another row would not.
            const bool relative = m_context.ownRow && (!first.rowFixed || !second.rowFixed);
            // The rows compared are those after the shift. With ownRow 5, B5 is written out
            // unchanged, B6 makes the formula fail, and $B$6 is followed like any other reference.
            const bool ownRow = relative && first.row == m_context.ownRow && second.row == m_context.ownRow;
            if (relative && !ownRow)
                return false;
            if (!ownRow) {
                // rangeAfter needs the smaller row first. The branches below give the new rows
                // back in the order in which the formula had them, so "B9:B2" stays upside down.
                int r1 = std::min(first.row, second.row), r2 = std::max(first.row, second.row);
                if (!m_context.move->rangeAfter(r1, r2))
                    return false;
                if (first.row <= second.row) {
                    first.row = r1;
                    second.row = r2;
                } else {
                    first.row = r2;
                    second.row = r1;
                }
            }
        }
        appendEnd(m_out, first);
        if (range) {
            m_out += ':';
            appendEnd(m_out, second);
        }
        i = stop;
        return true;
    }

    QByteArrayView m_text;
    const FollowContext& m_context;
    QByteArray& m_out;
    int m_arrayDepth = 0;
};

// Lookups count as depending on order here, because without the calls their keys cannot be
// examined. Functions that pair rows leave no mark, nor do those that need no care.
void note(RowPlaces& places, FunctionOrder order)
{
    switch (order) {
    case FunctionOrder::Order:
    case FunctionOrder::Lookup: places.byOrder = true; break;
    case FunctionOrder::OwnRow: places.byOwnRow = true; break;
    case FunctionOrder::Steps: places.bySteps = true; break;
    case FunctionOrder::Text: places.byText = true; break;
    case FunctionOrder::Unknown: places.byUnknown = true; break;
    case FunctionOrder::Pairs:
    case FunctionOrder::None: break;
    }
}

// A formula read as calls with their arguments, each argument a run of pieces.
struct Node;
using Expression = std::vector<Node>;
// The tokens are borrowed from the list the reader was given. Expression is named while Node is
// still incomplete, which std::vector allows as long as Node is complete before the vector is
// used.
struct Node {
    const FormulaToken* token = nullptr; // a piece; for a call, its function; null for a group "( )"
    bool call = false, array = false;    // a call or group (with args), a list of constants "{ }"
    std::vector<Expression> args;
};

// Reads by recursion: expression and arguments call each other and share m_at, one level for each
// open parenthesis. Operators are merely pieces in a row without precedence, as the judge asks
// only what an argument holds. SUM(A1,B2)+1 becomes three nodes: the call with two arguments, "+"
// and 1.
class CallReader {
public:
    explicit CallReader(const std::vector<FormulaToken>& tokens) : m_tokens(tokens) {}
    Expression read()
    {
        Expression all;
        while (m_at < m_tokens.size()) {
            Expression part = expression();
            all.insert(all.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
            // expression stops before such a token without taking it, so this step is what keeps
            // the loop from standing still.
            if (m_at < m_tokens.size()) // a stray ")" or "," at the top
                ++m_at;
        }
        return all;
    }

private:
    // Pieces up to the "," or ")" that ends an argument (not taken).
    Expression expression()
    {
        Expression out;
        while (m_at < m_tokens.size()) {
            const FormulaToken& t = m_tokens[m_at];
            if (t.kind == FormulaToken::Close || t.kind == FormulaToken::Separator)
                break;
            ++m_at;
            Node node;
            node.token = &t;
            if (t.kind == FormulaToken::Function || t.kind == FormulaToken::Open) {
                if (t.kind == FormulaToken::Function) {
                    node.call = true;
                    // The "(" belongs to the call; left in place, it would be read as a group
                    // inside the first argument.
                    if (m_at < m_tokens.size() && m_tokens[m_at].kind == FormulaToken::Open)
                        ++m_at;
                } else {
                    node.token = nullptr;
                }
                node.args = arguments();
            } else if (t.kind == FormulaToken::ArrayOpen) {
                node.array = true;
                // The constants are skipped, since only the fact that a list stands here matters
                // to the judge. The index advances in the condition, which is why the body is
                // empty.
                while (m_at < m_tokens.size() && m_tokens[m_at++].kind != FormulaToken::ArrayClose) {
                }
            } else if (t.kind == FormulaToken::ArrayClose) {
                continue;
            }
            out.push_back(std::move(node));
        }
        return out;
    }
    // The arguments after "(" up to its ")" (taken); a call without any has none.
    std::vector<Expression> arguments()
    {
        std::vector<Expression> args;
        if (m_at < m_tokens.size() && m_tokens[m_at].kind == FormulaToken::Close) {
            ++m_at;
            return args;
        }
        // An argument left out still gets an empty expression, so "(,)" yields two. The judge
        // finds arguments by their position and would otherwise read the wrong one.
        while (m_at < m_tokens.size()) {
            args.push_back(expression());
            if (m_at >= m_tokens.size())
                break;
            const FormulaToken::Kind k = m_tokens[m_at++].kind;
            if (k == FormulaToken::Close)
                break;
        }
        return args;
    }

    const std::vector<FormulaToken>& m_tokens;
    std::size_t m_at = 0;
};

// An .xls formula read as calls: its tokens stand each after what it acts on, a function after its
// arguments. False for tokens that do not make one formula.
class PostfixReader {
public:
    // Keeps a stack of finished expressions. A value pushes one, while an operator or a function
    // replaces what it acts on with the joined result, giving the same shape that CallReader
    // builds.
    explicit PostfixReader(const std::vector<FormulaToken>& tokens) : m_tokens(tokens) {}
    bool read(Expression& out)
    {
        std::vector<Expression> stack;
        for (const FormulaToken& t : m_tokens) {
            Node node;
            node.token = &t;
            switch (t.kind) {
            case FormulaToken::Function: {
                // More arguments than values on the stack would reach before its beginning; such
                // tokens are refused.
                if (t.arguments < 0 || std::size_t(t.arguments) > stack.size())
                    return false;
                node.call = true;
                // The last values on the stack are the arguments, already in their written order
                // because the first was pushed first.
                node.args.assign(std::make_move_iterator(stack.end() - t.arguments),
                                 std::make_move_iterator(stack.end()));
                stack.resize(stack.size() - std::size_t(t.arguments));
                stack.push_back({std::move(node)});
                break;
            }
            case FormulaToken::Operator: {
                // An operator between two values takes two from the stack and puts itself in the
                // middle: A1 B1 + becomes A1, +, B1. With one operand it goes in front, which is
                // the order in which number expects a minus sign.
                if (stack.size() < (t.unary ? 1u : 2u))
                    return false;
                Expression right = std::move(stack.back());
                stack.pop_back();
                Expression joined;
                if (!t.unary) {
                    joined = std::move(stack.back());
                    stack.pop_back();
                }
                joined.push_back(std::move(node));
                joined.insert(joined.end(), std::make_move_iterator(right.begin()),
                              std::make_move_iterator(right.end()));
                stack.push_back(std::move(joined));
                break;
            }
            case FormulaToken::Open: { // parentheses round what comes before
                if (stack.empty())
                    return false;
                node.token = nullptr;
                node.args.push_back(std::move(stack.back()));
                stack.back() = {std::move(node)};
                break;
            }
            case FormulaToken::Separator: // an argument left out
                // An empty expression holds the argument's place, as in CallReader.
                stack.emplace_back();
                break;
            case FormulaToken::ArrayOpen:
                node.array = true;
                stack.push_back({std::move(node)});
                break;
            default: stack.push_back({std::move(node)});
            }
        }
        // Anything but a single result, including no tokens at all, is not one formula;
        // RowPlaces::dependence then goes by the flags.
        if (stack.size() != 1)
            return false;
        out = std::move(stack.front());
        return true;
    }

private:
    const std::vector<FormulaToken>& m_tokens;
};

// Keeps the first reason found and does not rank them: RepeatedKey followed by Order stays
// RepeatedKey.
OrderDependence worse(OrderDependence a, OrderDependence b)
{
    return a != OrderDependence::None ? a : b;
}

// Judges each call of a formula by its own arguments.
class CallJudge {
public:
    // standsInMovedRows says that the formula's own cell is among the rows being moved, so that
    // its own row number changes with them.
    CallJudge(const RowPlaces& places, bool standsInMovedRows) : m_places(places), m_stands(standsInMovedRows) {}

    OrderDependence judge(const Expression& e) const
    {
        OrderDependence why = OrderDependence::None;
        for (const Node& n : e)
            why = worse(why, judgeNode(n));
        return why;
    }

private:
    OrderDependence judgeNode(const Node& n) const
    {
        // This has to come before the function's name is read, because a group has no token. A
        // plain piece has no arguments and gives None.
        if (!n.call) {
            OrderDependence why = OrderDependence::None;
            for (const Expression& a : n.args)
                why = worse(why, judge(a));
            return why;
        }
        const FunctionOrder order = functionOrder(n.token->text);
        OrderDependence why = OrderDependence::None;
        const auto argsHold = [&](bool (CallJudge::*test)(const Expression&) const) {
            return std::any_of(n.args.begin(), n.args.end(), [&](const Expression& a) { return (this->*test)(a); });
        };
        // A row's own number that picks other cells by their place.
        if (m_stands && order != FunctionOrder::None && order != FunctionOrder::Pairs && order != FunctionOrder::OwnRow
            && argsHold(&CallJudge::holdsOwnRowNumber))
            why = OrderDependence::Order;
        // Unknown and Text functions are refused whatever they are given, while Order functions
        // matter only if an argument holds several moved rows. The cases that use worse keep a
        // reason found just above.
        switch (order) {
        case FunctionOrder::Unknown:
        case FunctionOrder::Text: why = OrderDependence::Order; break;
        case FunctionOrder::None: break;
        case FunctionOrder::Order:
            if (argsHold(&CallJudge::holdsMovedRows))
                why = OrderDependence::Order;
            break;
        case FunctionOrder::Pairs:
            if (!pairsKept(n))
                why = OrderDependence::Order;
            break;
        case FunctionOrder::OwnRow: why = worse(why, ownRow(n)); break;
        case FunctionOrder::Steps:
            // Stricter than for Order: a single cell of the moved sheet is enough, even one
            // outside the moved rows, and so is standing in those rows.
            if (m_stands || argsHold(&CallJudge::holdsMovedSheet))
                why = OrderDependence::Order;
            break;
        case FunctionOrder::Lookup: why = worse(why, lookup(n)); break;
        }
        for (std::size_t k = 0; k < n.args.size(); ++k) {
            // The MATCH that finds INDEX its row was judged with it: what it is given is judged here.
            const Node* match = k == 1 ? indexMatch(n) : nullptr;
            // Judged by itself, the MATCH in INDEX(B2:B9,MATCH(E1,A2:A9,0)) would give Order,
            // since the place it finds changes with the rows. Calls nested in its arguments still
            // have to be judged.
            if (match) {
                for (const Expression& a : match->args)
                    why = worse(why, judge(a));
            } else {
                why = worse(why, judge(n.args[k]));
            }
        }
        return why;
    }

    // The MATCH or XMATCH that is the whole row argument of an INDEX call; null for none.
    static const Node* indexMatch(const Node& n)
    {
        // The row argument must be the match and nothing else: MATCH(...)+1 takes the row beside
        // the one found, which may be another record after the move. Names are compared by their
        // ending so that a prefix such as "_XLFN." does no harm.
        if (!n.token->text.endsWith("INDEX") || n.args.size() < 2 || n.args[1].size() != 1 || !n.args[1].front().call)
            return nullptr;
        const Node& match = n.args[1].front();
        return functionOrder(match.token->text) == FunctionOrder::Lookup && match.token->text.endsWith("MATCH")
                   ? &match
                   : nullptr;
    }

    bool formulaTouchesMovedSheet() const { return m_places.movedSheet; }

    // A piece that may stand for several of the moved rows: a range, a name that refers to the
    // moved sheet (or one not known), a table's column, a value a LET or LAMBDA gives a name.
    bool movedRows(const Node& n) const
    {
        if (!n.token || n.call)
            return false;
        const FormulaToken& t = *n.token;
        // Set in Follower::reference for this reference alone, so another range in the formula
        // does not count against it.
        if (t.kind == FormulaToken::Reference)
            return t.movedRange;
        if (t.kind == FormulaToken::Structured)
            return true;
        if (t.kind == FormulaToken::Name) {
            if (t.text.startsWith("_XLPM."))
                return formulaTouchesMovedSheet();
            // Without a list of names, each name is taken to refer to the moved rows.
            return !m_places.movedNames || m_places.movedNames->contains(QString::fromUtf8(t.text));
        }
        return false;
    }
    // Looks through groups and nested calls too, so a moved range deep inside an argument counts
    // for the function outside it.
    bool holdsMovedRows(const Expression& e) const
    {
        return std::any_of(e.begin(), e.end(), [&](const Node& n) {
            return movedRows(n)
                   || std::any_of(n.args.begin(), n.args.end(), [&](const Expression& a) { return holdsMovedRows(a); });
        });
    }
    bool holdsMovedSheet(const Expression& e) const
    {
        return std::any_of(e.begin(), e.end(), [&](const Node& n) {
            // Wider than holdsMovedRows: a reference to one cell of the moved sheet counts,
            // wherever its row is.
            return (n.token && !n.call && n.token->kind == FormulaToken::Reference && n.token->movedSheet)
                   || movedRows(n) || std::any_of(n.args.begin(), n.args.end(), [&](const Expression& a) {
                          return holdsMovedSheet(a);
                      });
        });
    }
    bool isOwnRow(const FormulaToken& t) const
    {
        // With formulaRow 7, C7 and B7:D7 are its own row, but C6:C7 is not. A formulaRow of 0
        // matches nothing.
        return t.kind == FormulaToken::Reference && t.movedSheet && m_places.formulaRow > 0
               && t.r1 == m_places.formulaRow && t.r2 == m_places.formulaRow;
    }
    // ROW() or the row of a cell of its own row, anywhere in e.
    bool holdsOwnRowNumber(const Expression& e) const
    {
        return std::any_of(e.begin(), e.end(), [&](const Node& n) {
            if (n.call && functionOrder(n.token->text) == FunctionOrder::OwnRow) {
                // Without a cell given, such a function speaks of the formula's own cell.
                if (n.args.empty() || n.args.front().empty())
                    return true;
                for (const Expression& a : n.args)
                    for (const Node& m : a)
                        if (m.token && isOwnRow(*m.token))
                            return true;
            }
            return std::any_of(n.args.begin(), n.args.end(), [&](const Expression& a) { return holdsOwnRowNumber(a); });
        });
    }

    // ROW, CELL: the row of its own cell, or of a cell that stays, is no dependence; the row of a
    // record elsewhere is.
    OrderDependence ownRow(const Node& n) const
    {
        const bool cell = n.token->text.endsWith("CELL");
        if (cell && n.args.size() < 2)
            return OrderDependence::Order; // the cell last changed
        // The first argument of CELL names the kind of information wanted, so its cell is looked
        // for from the second one on.
        for (std::size_t k = cell ? 1 : 0; k < n.args.size(); ++k)
            for (const Node& m : n.args[k]) {
                // judgeNode judges nested calls separately, when it goes through the arguments.
                if (!m.token || m.call)
                    continue;
                if (m.token->kind == FormulaToken::Reference) {
                    // A cell of the moved sheet outside the moved rows has neither flag set and
                    // therefore passes.
                    if (m.token->movedSheet && !isOwnRow(*m.token) && (m.token->movedRange || m.token->movedRow))
                        return OrderDependence::Order;
                } else if (movedRows(m)) {
                    return OrderDependence::Order;
                }
            }
        return OrderDependence::None;
    }

    // The ranges a call pairs row by row: those of the moved rows must all be the same rows, and
    // nothing else of several rows may be paired with them.
    void pairedPieces(const Expression& e, std::vector<const Node*>& out) const
    {
        for (const Node& n : e) {
            if (n.call)
                continue; // a call gives a value of its own
            if (!n.token) {
                for (const Expression& a : n.args)
                    pairedPieces(a, out);
                continue;
            }
            const FormulaToken& t = *n.token;
            // A reference within one row gives the same cells to each pair and is left out. r1 is
            // 0 for a whole column, which does count as several rows.
            if (n.array || movedRows(n) || (t.kind == FormulaToken::Reference && (t.r1 == 0 || t.r1 != t.r2)))
                out.push_back(&n);
        }
    }
    bool pairsKept(const Node& call) const
    {
        std::vector<const Node*> pieces;
        for (const Expression& a : call.args)
            pairedPieces(a, pieces);
        const Node* moved = nullptr;
        // It does not matter which moved piece is kept, because all the pieces must cover the same
        // rows in the end.
        for (const Node* p : pieces)
            if (movedRows(*p))
                moved = p;
        // Ranges that all stay where they are keep their pairs.
        if (!moved)
            return true;
        for (const Node* p : pieces) {
            // A constant list, a name or a range that stays would meet other rows after the move.
            // If the piece kept in moved is itself a name or a table's column, it fails here at
            // the latest.
            if (p->array || p->token->kind != FormulaToken::Reference || !p->token->movedRange)
                return false;
            // A2:A9 and B2:B9 move together. With A2:A9 and B3:B10 each pair spans two records,
            // and the move would break the pairs up.
            if (p->token->r1 != moved->token->r1 || p->token->r2 != moved->token->r2)
                return false;
        }
        return true;
    }

    // A single reference, the whole of an argument.
    static const FormulaToken* soleReference(const Expression& e)
    {
        // A reference in parentheses is a group without a token, so it does not qualify and the
        // lookup is judged by the cautious answer.
        return e.size() == 1 && e.front().token && !e.front().call && e.front().token->kind == FormulaToken::Reference
                   ? e.front().token
                   : nullptr;
    }
    // An argument that is a number written out (FALSE 0, TRUE 1); empty is 0; absent gives absent.
    static bool number(const std::vector<Expression>& args, std::size_t k, int absent, int& value)
    {
        // Absent and empty differ: VLOOKUP(x,t,2) has no fourth argument and gets the caller's
        // default of 1, approximate, while VLOOKUP(x,t,2,) has an empty one, which is 0 and means
        // exact.
        if (k >= args.size()) {
            value = absent;
            return true;
        }
        const Expression& e = args[k];
        if (e.empty()) {
            value = 0;
            return true;
        }
        int sign = 1;
        std::size_t at = 0;
        // A minus sign is a token of its own, so -1 arrives as two pieces.
        if (e.size() == 2 && e[0].token && e[0].token->kind == FormulaToken::Operator && e[0].token->text == "-") {
            sign = -1;
            at = 1;
        }
        if (e.size() != at + 1 || !e[at].token || e[at].call || e[at].token->kind != FormulaToken::Literal)
            return false;
        const QByteArray& text = e[at].token->text;
        if (text.compare("TRUE", Qt::CaseInsensitive) == 0) {
            value = sign;
            return true;
        }
        if (text.compare("FALSE", Qt::CaseInsensitive) == 0) {
            value = 0;
            return true;
        }
        bool ok = false;
        // A fraction or a text in quotes does not convert and gives false, which the callers
        // answer with Order.
        value = sign * text.toInt(&ok);
        return ok;
    }
    // A key column of the moved rows, over the same rows as the range its rows are taken from
    // (none: the key column's own).
    OrderDependence keyColumn(const FormulaToken* keys, int column, const FormulaToken* values) const
    {
        // The found place is applied to the values, so both must cover the same rows of the moved
        // sheet: keys in A2:A9 go with values in B2:B9, but with B3:B10 the lookup returns the
        // neighbouring record.
        if (!keys || !keys->movedSheet
            || (values && (!values->movedSheet || values->r1 != keys->r1 || values->r2 != keys->r2)))
            return OrderDependence::Order;
        // Without knowledge of the keys it cannot be told whether one repeats, so the cautious
        // answer is given.
        if (!m_places.keys)
            return OrderDependence::Order;
        return m_places.keys->unique(column, keys->r1, keys->r2) ? OrderDependence::None : OrderDependence::RepeatedKey;
    }
    // VLOOKUP and MATCH read "*", "?" and "~" in a text key as a pattern, which may match several
    // keys: the first match found then depends on the rows' order.
    static bool patternKey(const std::vector<Expression>& args)
    {
        if (args.empty() || args[0].size() != 1 || !args[0][0].token || args[0][0].call
            || args[0][0].token->kind != FormulaToken::Literal)
            return false;
        // A literal's token keeps its quotes, which tells a text from a number. Only a key written
        // out in the formula is examined here.
        const QByteArray& text = args[0][0].token->text;
        return text.startsWith('"') && (text.contains('*') || text.contains('?') || text.contains('~'));
    }
    // An exact match of MATCH or XMATCH; approximate otherwise.
    OrderDependence matchKind(const Node& n) const
    {
        int type = 0, search = 1;
        const bool xmatch = n.token->text.endsWith("XMATCH");
        // A missing third argument means 1 for MATCH, an approximate match, but 0 for XMATCH, an
        // exact one. A kind that is not written as a number cannot be judged.
        if (!number(n.args, 2, xmatch ? 0 : 1, type) || (xmatch && !number(n.args, 3, 1, search)))
            return OrderDependence::Order;
        if (!xmatch && patternKey(n.args))
            return OrderDependence::Order;
        if (type == 2)
            return OrderDependence::Order; // a pattern may match several keys
        // With a key that occurs once, searching from the first row or from the last finds the
        // same record. Other search modes rely on sorted keys.
        return type == 0 && (search == 1 || search == -1) ? OrderDependence::None : OrderDependence::Approximate;
    }
    // VLOOKUP, XLOOKUP, MATCH, XMATCH, INDEX: a row found by an exact match of a key that occurs
    // once is the same record wherever it stands; the place of a match or a row taken by its
    // number is not.
    OrderDependence lookup(const Node& n) const
    {
        // The names are told apart by their endings, and whatever is none of the first three is
        // handled as INDEX. A lookup whose ranges hold no moved rows returns None before its match
        // kind is looked at.
        const QByteArray& name = n.token->text;
        const auto movedIn = [&](std::size_t k) { return k < n.args.size() && holdsMovedRows(n.args[k]); };
        if (name.endsWith("VLOOKUP")) {
            if (!movedIn(1))
                return OrderDependence::None;
            int exact = 1;
            if (!number(n.args, 3, 1, exact))
                return OrderDependence::Order;
            if (exact != 0)
                return OrderDependence::Approximate;
            if (patternKey(n.args))
                return OrderDependence::Order;
            const FormulaToken* table = soleReference(n.args[1]);
            // VLOOKUP searches the first column of its table, and keys and values share the same
            // rows by nature, so no separate value range is passed.
            return table ? keyColumn(table, table->c1, nullptr) : OrderDependence::Order;
        }
        if (name.endsWith("XLOOKUP")) {
            if (!movedIn(1) && !movedIn(2))
                return OrderDependence::None;
            int type = 0, search = 1;
            if (!number(n.args, 4, 0, type) || !number(n.args, 5, 1, search))
                return OrderDependence::Order;
            if (type == 2)
                return OrderDependence::Order;
            if (type != 0 || (search != 1 && search != -1))
                return OrderDependence::Approximate;
            const FormulaToken* keys = soleReference(n.args[1]);
            const FormulaToken* values = n.args.size() > 2 ? soleReference(n.args[2]) : nullptr;
            // The keys must form a single column, as uniqueness is asked for one column at a time.
            if (!keys || !values || keys->c1 != keys->c2)
                return OrderDependence::Order;
            return keyColumn(keys, keys->c1, values);
        }
        if (name.endsWith("MATCH")) // the place found, alone
            return movedIn(1) ? OrderDependence::Order : OrderDependence::None;
        // INDEX(range, MATCH(key, column, 0) [, column]): the row the match finds.
        if (!movedIn(0))
            return OrderDependence::None;
        const FormulaToken* values = soleReference(n.args[0]);
        const Node* found = indexMatch(n);
        if (!values || !found)
            return OrderDependence::Order;
        const Node& match = *found;
        // For INDEX(B2:B9,MATCH(E1,A2:A9,0)) the 0 gives None here. The keys are then A2:A9,
        // column 1, and the values B2:B9 cover the same rows 2 to 9, so only the uniqueness of the
        // keys decides between None and RepeatedKey.
        const OrderDependence kind = matchKind(match);
        if (kind != OrderDependence::None)
            return kind;
        const FormulaToken* keys = match.args.size() > 1 ? soleReference(match.args[1]) : nullptr;
        if (!keys || keys->c1 != keys->c2)
            return OrderDependence::Order;
        return keyColumn(keys, keys->c1, values);
    }

    const RowPlaces& m_places;
    bool m_stands;
};

} // namespace

void RowPlaces::noteFunction(QByteArrayView name)
{
    note(*this, functionOrder(name));
}

void RowPlaces::noteBiffFunction(int number)
{
    note(*this, biffFunctionOrder(number));
}

// Sorts one reference into the flags, which only ever get set here. With rows 5 to 9 moved, row 7
// sets movedRow, rows 8 to 12 set movedRange because they overlap, and rows 10 to 12 set
// movedSheet alone.
void RowPlaces::noteRows(const RowMove& move, int r1, int r2)
{
    if (move.isEmpty())
        return;
    movedSheet = true;
    if (r1 == 0 || r2 == 0) { // a whole column holds every row
        movedRange = true;
        return;
    }
    if (r1 > r2)
        std::swap(r1, r2);
    if (r2 < move.first || r1 > move.last())
        return;
    (r1 == r2 ? movedRow : movedRange) = true;
}

OrderDependence RowPlaces::dependence(bool standsInMovedRows) const
{
    // Tokens in written order go through CallReader, which accepts whatever it is given. Postfix
    // tokens can be refused by PostfixReader, and control then falls through to the flags below.
    if (readByCalls && !postfix)
        return CallJudge(*this, standsInMovedRows).judge(CallReader(tokens).read());
    if (readByCalls) {
        Expression formula;
        if (PostfixReader(tokens).read(formula))
            return CallJudge(*this, standsInMovedRows).judge(formula);
    }
    // Without the calls: a row's own number counts only where it may pick other cells, or where
    // the formula takes the row of a record elsewhere.
    const bool ownRowPicks = byOwnRow && standsInMovedRows && (byOrder || bySteps || byText);
    // When the formula stands in the moved rows, a single moved row may be its own and is not
    // counted; from outside, it is a record that will be elsewhere.
    const bool otherRow = byOwnRow && (movedRange || (movedRow && !standsInMovedRows));
    // The flags tell nothing about keys or kinds of match, so this way gives only Order or None.
    return byText || byUnknown || (byOrder && movedRange) || ownRowPicks || otherRow
                   || (bySteps && (standsInMovedRows || movedSheet))
               ? OrderDependence::Order
               : OrderDependence::None;
}

QString cutThroughReason(const QString& what)
{
    return QStringLiteral("%1 refers to some of the rows being sorted but not to all of them").arg(what);
}

QString orderReason(const QString& what, OrderDependence why)
{
    switch (why) {
    case OrderDependence::RepeatedKey:
        return QStringLiteral("%1 looks up a key that occurs more than once among the rows being sorted").arg(what);
    case OrderDependence::Approximate:
        return QStringLiteral("%1 looks up the rows being sorted by an approximate match, which depends on their order")
            .arg(what);
    default: return QStringLiteral("%1 depends on the order of the rows being sorted").arg(what);
    }
}

// Needs r1 <= r2, and leaves both as they were when it returns false. False means that the rows of
// the range do not end up as one range again.
bool RowMove::rangeAfter(int& r1, int& r2) const
{
    if (r1 == r2) {
        r1 = r2 = rowAfter(r1);
        return true;
    }
    // A range clear of the moved rows is unaffected, and one that holds them all still holds the
    // same rows in another order.
    if (isEmpty() || r2 < first || r1 > last() || (r1 <= first && r2 >= last()))
        return true;
    // A short range whose rows went together keeps them together.
    if (r1 < first || r2 > last() || r2 - r1 > 64)
        return false;
    // If rows 5, 6 and 7 went to 9, 10 and 11, the range becomes 9 to 11; if they went to 9, 11
    // and 10, it is refused. The limit above keeps this loop to 65 rows for each reference.
    const int begin = rowAfter(r1), span = r2 - r1;
    for (int r = r1 + 1; r <= r2; ++r)
        if (rowAfter(r) != begin + (r - r1))
            return false;
    r1 = begin;
    r2 = begin + span;
    return true;
}

// Makes this move stand for itself followed by next, so that formulas need following only once.
void RowMove::then(const RowMove& next)
{
    if (next.isEmpty())
        return;
    if (isEmpty()) {
        *this = next;
        trim();
        return;
    }
    // The joined move must span both, as a row touched by only one of them still changes place.
    const int from = std::min(first, next.first), until = std::max(last(), next.last());
    std::vector<int> joined(std::size_t(until - from + 1));
    // If this move swaps rows 2 and 3 and next swaps 3 and 4, row 2 goes to 3 and then to 4, row 3
    // to 2, and row 4 to 3. The result goes into a separate list because rowAfter must answer for
    // the old move until the loop is done.
    for (int r = from; r <= until; ++r)
        joined[std::size_t(r - from)] = next.rowAfter(rowAfter(r));
    first = from;
    to.swap(joined);
    trim();
}

// Drops rows at either end that stay in place, since rangeAfter and noteRows treat everything from
// first to last() as moved. With first 4 and to {4, 6, 5, 7} it leaves first 5 and to {6, 5}.
void RowMove::trim()
{
    std::size_t begin = 0, end = to.size();
    while (begin < end && to[begin] == first + int(begin))
        ++begin;
    while (end > begin && to[end - 1] == first + int(end - 1))
        --end;
    // The tail goes first, because erasing at the front would shift the positions that end refers
    // to.
    to.erase(to.begin() + std::ptrdiff_t(end), to.end());
    to.erase(to.begin(), to.begin() + std::ptrdiff_t(begin));
    // A move that changes nothing becomes an empty list with first 0, which must then count as no
    // move.
    first = to.empty() ? 0 : first + int(begin);
}

// out is cleared first. On false it may hold part of the formula, so the caller has to keep the
// original text.
bool followFormula(QByteArrayView formula, const FollowContext& context, QByteArray& out)
{
    return Follower(formula, context, out).run();
}

bool followRangeList(QByteArrayView ranges, const RowMove& move, QByteArray& out)
{
    FollowContext context;
    // The ranges carry no sheet name, so any name serves, provided that both fields hold the same
    // one: each range then counts as lying on the moved sheet.
    context.ownSheet = context.movedSheet = QStringLiteral("-");
    context.move = &move;
    return followFormula(ranges, context, out);
}

bool followCellMarks(QByteArrayView ranges, const RowMove& move, QByteArray& out)
{
    out.clear();
    // The list made by split lives as long as the loop, which keeps the views of its pieces valid.
    // Following the ranges one at a time means that one which cuts through the moved rows does not
    // spoil the others.
    for (const QByteArrayView range : QByteArrayView(ranges).trimmed().toByteArray().split(' ')) {
        // Two blanks in a row give an empty piece.
        if (range.isEmpty())
            continue;
        QByteArray followed;
        if (followRangeList(range, move, followed)) {
            if (!out.isEmpty())
                out += ' ';
            out += followed;
            continue;
        }
        // A range that cuts through the moved rows: one range per row, each where its row went.
        const qsizetype colon = range.indexOf(':');
        End first, last;
        // Splitting by rows needs a rectangle with both columns and rows, its upper row first;
        // anything else fails the whole list.
        if (!parseEnd(colon < 0 ? range : range.first(colon), first)
            || !parseEnd(colon < 0 ? range : range.sliced(colon + 1), last) || !first.hasRow || !last.hasRow
            || !first.hasColumn || !last.hasColumn || first.row > last.row)
            return false;
        // If row 3 goes to 6 and row 4 to 3, B3:C4 cannot stay one range and becomes "B6:C6
        // B3:C3". The columns and the "$" signs are taken over from the original ends.
        for (int row = first.row; row <= last.row; ++row) {
            End left = first, right = last;
            left.row = right.row = move.rowAfter(row);
            if (!out.isEmpty())
                out += ' ';
            appendEnd(out, left);
            if (colon >= 0) {
                out += ':';
                appendEnd(out, right);
            }
        }
    }
    return true;
}

// Resolves the five named entities of XML and numeric character references. What it does not
// recognise is copied as it stands, so no text gets lost.
QByteArray xmlDecoded(QByteArrayView text)
{
    if (!text.contains('&'))
        return text.toByteArray();
    QByteArray out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // An "&" with no semicolon anywhere after it is ordinary text.
        const qsizetype semicolon = c == '&' ? text.indexOf(';', i) : -1;
        if (semicolon < 0) {
            out += c;
            ++i;
            continue;
        }
        const QByteArrayView name = text.sliced(i + 1, semicolon - i - 1);
        if (name == "amp")
            out += '&';
        else if (name == "lt")
            out += '<';
        else if (name == "gt")
            out += '>';
        else if (name == "quot")
            out += '"';
        else if (name == "apos")
            out += '\'';
        else if (name.startsWith('#')) {
            bool ok = false;
            // "&#x41;" has the name "#x41", so two characters are skipped and 41 is read in base
            // 16 as 65, the letter A; "&#65;" skips one and gives the same.
            const uint code = name.size() > 1 && (name[1] == 'x' || name[1] == 'X') ? name.sliced(2).toUInt(&ok, 16)
                                                                                    : name.sliced(1).toUInt(&ok, 10);
            if (ok) {
                const char32_t u = char32_t(code);
                out += QString::fromUcs4(&u, 1).toUtf8();
            } else {
                out += text.sliced(i, semicolon + 1 - i);
            }
        } else {
            out += text.sliced(i, semicolon + 1 - i);
        }
        // Continues behind the semicolon, so that decoded text is not decoded again: "&amp;lt;"
        // gives "&lt;" and not "<".
        i = semicolon + 1;
    }
    return out;
}

// Goes over the text once, so the "&" of an entity it writes is not encoded again. Double quotes
// are encoded but apostrophes are not, so the result fits element text and attributes in double
// quotes, not those in single quotes.
QByteArray xmlEncoded(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace workbook
