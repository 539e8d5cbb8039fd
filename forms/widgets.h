#pragma once
// The pieces every window of the program is built from, so that they all look and behave alike:
// the colours, the font, text and picture labels, rounded panels, buttons, the light rectangle
// beside a scrolling box and the fitting of a window to a low screen, placing a window over
// another, blinking a field to point at it, and waiting while the windows keep drawing.
#include <QColor>
#include <QFont>
#include <QMargins>
#include <QPixmap>
#include <QRect>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QWidget;

class QLineEdit;

namespace forms {

// The colours of the windows.
inline const QColor windowColour(0x0F, 0x5A, 0x72);      // the background of every window
inline const QColor scrollRectColour(0xE0, 0xE0, 0xF0);  // the rectangle behind a scroll bar
inline const QColor panelColour(0xF4, 0xF8, 0xF9);       // the rounded panels
inline const QColor darkText(0x0A, 0x3F, 0x50);          // text on a panel
inline const QColor accent(0xE9, 0x85, 0x3C);            // text that calls for attention on a panel
inline const QColor warningRed(0xFF, 0x00, 0x00);        // warnings and the marks of required fields

// The program's font, Roboto, at a size in points.
QFont robotoFont(int pointSize, bool bold = false, bool italic = false);

// Sets a label's text colour; the colour dims when the label is disabled, which is how a blinking
// label shows.
void setTextColour(QLabel* label, const QColor& colour);

// A label of text at a place, aligned to its top left, wrapping its words when asked.
QLabel* textLabel(QWidget* parent, const QString& text, QRect geometry, const QFont& font, const QColor& colour,
                  bool wrap = false);

// A label showing one of the compiled-in pictures (see picture()) at the size of its place, rendered
// when the label is first shown or drawn.
QLabel* pictureLabel(QWidget* parent, const QString& pictureName, QRect geometry);

// A panel with rounded corners. The style sheet names the panel, so the rounded background does
// not pass on to the widgets inside it; the name is therefore required.
QFrame* panel(QWidget* parent, const QString& name, QRect geometry, const QColor& background = panelColour);

// A push button in the program's look: bold 10-point text, a pointing hand, and not a default
// button by itself (a window names its one default button, which Return in a field presses).
QPushButton* pushButton(QWidget* parent, const QString& name, const QString& text, QRect geometry);

// Keeps Alt+letter out of the text fields of every window of the program. Alt with a letter is how
// a button's mnemonic is pressed; where no button of the window has that letter, Qt would hand the
// key to the field with the focus, which types the letter (a field whose text stands selected, as
// a window's first field opens, loses its text to it, and Enter then saves the one letter). The
// key is dropped instead. Installed once for the application; every window that has fields calls
// it when it is made. (On macOS, Option with a letter types accented letters and stays as it is.)
void keepAltKeysOutOfFields();

// The style sheet of a window whose radio buttons and check boxes show the keyboard focus: the
// one that has it stands on an amber ground, also where its caption is a label of its own beside it.
QString focusStyleSheet();

// Fills a widget's background with a colour (through its palette, so children keep their own).
void fillBackground(QWidget* widget, const QColor& colour);

// A transparent pixmap of a size in device-independent pixels, sharp on high-density screens, to
// paint a small image on.
QPixmap sharpPixmap(QSize size);

// A window whose content scrolls in a box when the screen is too low for it: the widget that takes
// the window's size, the box, the light rectangle shown behind its bar, the size of the content,
// the height the window needs beside it (a menu bar), and the bar's policy while the whole
// content shows.
struct ScrollingWindow {
    QWidget* frame = nullptr;
    QScrollArea* box = nullptr;
    QWidget* barRect = nullptr;
    int width = 0;
    int height = 0;
    int extraHeight = 0;
    Qt::ScrollBarPolicy whenItFits = Qt::ScrollBarAsNeeded;
};

// The light rectangle behind a scroll box's bar, hidden until the box scrolls; the caller names
// and places it.
QWidget* makeScrollBarRect(QWidget* parent);

// Fits a scrolling window into a screen work area of the given height: when the window is higher
// (and the height is a real one, above 50 points), the box becomes 50 points lower than the work
// area with its bar always on and the rectangle behind it; otherwise the whole content shows.
void fitToWorkArea(const ScrollingWindow& window, int workAreaHeight);

// Moves a window so that its centre stands at the middle of the area across and at 1/heightParts
// of its height down (2: centred), moved as little as it takes to stand whole on the screen that
// holds the area's centre (screenArea: that screen's work area).
void placeOver(QWidget* window, const QRect& area, int heightParts);
void placeOver(QWidget* window, const QRect& area, int heightParts, const QRect& screenArea);

// The room a window manager's frame takes round a window, as far as the program allows for it: a
// title bar above and a border on the other sides. A window that was shown has a frame of its own;
// the larger of the two counts, so that a window stands in the same place at its first showing
// (before its frame is known) and at every later one.
inline constexpr QMargins assumedFrame{8, 36, 8, 8};
QMargins frameRoom(const QWidget* window);

// Places a window (its own area, not its frame) centred over an area, moved as little as it takes
// to stand whole on the screen with its frame: workArea is that screen's work area; without it,
// the work area of the screen that holds the area's centre. A window larger than the work area
// keeps its top left corner, title bar included, on it.
void placeWindowOver(QWidget* window, const QRect& area, const QRect& workArea);
void placeWindowOver(QWidget* window, const QRect& area);

// What the user may do while the program waits: go on clicking and typing, or be held back until
// the wait is over (the windows keep drawing either way).
enum class UserInput { Answered, HeldBack };

// Waits the given time (none when negative) while the windows keep drawing.
void waitMs(int ms, UserInput input);

// Points at a field or label: disables and enables it three times, each step the blink time of
// the timings, so that a label set with setTextColour dims and comes back. Stops at once when the
// widget goes away meanwhile; the widget is left enabled.
void blink(QWidget* widget, UserInput input);

// Points at an edit field the user must correct: focuses it and flashes its background pink three
// times. False when the field went away meanwhile.
bool flashField(QLineEdit* field);

} // namespace forms
