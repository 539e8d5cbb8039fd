/*
 * Builds the labels, panels and buttons of the windows, places the windows on the screen and draws
 * the user's eye to a widget by blinking it. The placing functions work out a centred position
 * first and then clamp it to the work area. The blinking functions change a widget's state, let it
 * draw and wait in a nested event loop; other code runs meanwhile, so they hold the widget through
 * a QPointer and test it after waiting.
 */
#include "forms/widgets.h"

#include "forms/forms.h"
#include "platform/clock.h"

#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <algorithm>

namespace forms {

QFont robotoFont(int pointSize, bool bold, bool italic)
{
    QFont font(QStringLiteral("Roboto"));
    font.setPointSize(pointSize);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

void setTextColour(QLabel* label, const QColor& colour)
{
    // Active and Inactive get the same colour, so the text does not change when the window loses
    // the focus. The Disabled colour at 35 % opacity is what blink() makes visible by disabling
    // the label.
    QPalette palette = label->palette();
    palette.setColor(QPalette::Active, QPalette::WindowText, colour);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, colour);
    QColor dim = colour;
    dim.setAlphaF(0.35);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, dim);
    label->setPalette(palette);
}

QLabel* textLabel(QWidget* parent, const QString& text, QRect geometry, const QFont& font, const QColor& colour,
                  bool wrap)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    label->setFont(font);
    label->setWordWrap(wrap);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextColour(label, colour);
    return label;
}

namespace {

// Drops the key presses of Alt with a printable character that reach a text field: a mnemonic of
// the window, when one has the letter, took the key before any widget saw it.
class AltKeyGuard : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Installed on the application, the filter sees the events of every object, so the cheap
        // tests come first. Returning false lets the event go on to its receiver; returning true
        // drops it.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        // Ctrl+Alt is AltGr on Windows keyboards, which types letters of its own.
        const Qt::KeyboardModifiers mods = key->modifiers();
        if (!(mods & Qt::AltModifier) || (mods & Qt::ControlModifier))
            return false;
        // Keys without a printable character, such as Alt+Left, pass through, so they keep working
        // in the fields.
        const QString text = key->text();
        if (text.isEmpty() || !text.at(0).isPrint())
            return false;
        return qobject_cast<QLineEdit*>(watched) || qobject_cast<QAbstractSpinBox*>(watched)
               || qobject_cast<QTextEdit*>(watched) || qobject_cast<QPlainTextEdit*>(watched);
    }
};

} // namespace

void keepAltKeysOutOfFields()
{
#if !defined(Q_OS_MACOS)
    // The guard goes with the application object; a later one gets a guard of its own.
    static QPointer<QObject> installed;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || installed)
        return;
    installed = new AltKeyGuard(app);
    app->installEventFilter(installed);
#endif
}

namespace {

// Rendering a picture costs more than building its window (the lettering loads its fonts), and a
// window that is never shown needs none: the picture is rendered when the label is first shown or
// drawn, at the size of its place.
class PictureLabel : public QLabel {
public:
    PictureLabel(QWidget* parent, const QString& pictureName) : QLabel(parent), m_pictureName(pictureName) {}

protected:
    void showEvent(QShowEvent* event) override
    {
        render();
        QLabel::showEvent(event);
    }
    void paintEvent(QPaintEvent* event) override
    {
        render();
        QLabel::paintEvent(event);
    }

private:
    void render()
    {
        if (m_rendered)
            return;
        // Set before the pixmap is, so the work is done once even when the picture is unknown and
        // the pixmap null. A label resized afterwards keeps the picture at its first size.
        m_rendered = true;
        setPixmap(forms::picture(m_pictureName, size()));
    }

    QString m_pictureName;
    bool m_rendered = false;
};

} // namespace

QLabel* pictureLabel(QWidget* parent, const QString& pictureName, QRect geometry)
{
    auto* label = new PictureLabel(parent, pictureName);
    label->setGeometry(geometry);
    return label;
}

QFrame* panel(QWidget* parent, const QString& name, QRect geometry, const QColor& background)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setGeometry(geometry);
    // The two-argument arg() fills both places in one pass, so a % in the name is not taken for a
    // place marker. QColor::name() gives #RRGGBB, without any alpha.
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background-color: %2; border-radius: 10px; }")
                             .arg(name, background.name()));
    return frame;
}

QPushButton* pushButton(QWidget* parent, const QString& name, const QString& text, QRect geometry)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    button->setFont(robotoFont(10, true));
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    return button;
}

QString focusStyleSheet()
{
    // A ground only: a border would change the controls' size with the focus.
    return QStringLiteral("QRadioButton:focus, QCheckBox:focus { background-color: #FFC861; border-radius: 3px; }");
}

void fillBackground(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    // Without this a child widget would not paint the Window colour just set.
    widget->setAutoFillBackground(true);
}

QPixmap sharpPixmap(QSize size)
{
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QWidget* makeScrollBarRect(QWidget* parent)
{
    auto* rect = new QWidget(parent);
    fillBackground(rect, scrollRectColour);
    // Hidden explicitly, so that showing the parent does not show it as well; fitToWorkArea() does
    // that when the box scrolls.
    rect->hide();
    return rect;
}

void fitToWorkArea(const ScrollingWindow& window, int workAreaHeight)
{
    constexpr int barWidth = 11;
    // With a height of 700 and an extraHeight of 20, a work area of 720 shows everything, while
    // 719 gives a box 669 high. Heights up to 50 are turned away here because the subtraction
    // below would leave no box.
    if (workAreaHeight >= window.height + window.extraHeight || workAreaHeight <= 50) {
        window.frame->setFixedSize(window.width, window.height);
        window.box->setGeometry(0, 0, window.width, window.height);
        window.box->setVerticalScrollBarPolicy(window.whenItFits);
        window.barRect->hide();
        return;
    }
    const int boxHeight = workAreaHeight - 50;
    window.frame->setFixedSize(window.width, boxHeight);
    window.box->setGeometry(0, 0, window.width, boxHeight);
    window.box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    window.barRect->setGeometry(window.width - barWidth, 0, barWidth, boxHeight);
    window.barRect->show();
    // Puts the rectangle beneath its siblings, so that it shows through the transparent ground of
    // the bar without covering it.
    window.barRect->lower();
}

void placeOver(QWidget* window, const QRect& area, int heightParts, const QRect& screenArea)
{
    int x = area.left() + area.width() / 2 - window->width() / 2;
    // heightParts must not be zero. In an area 800 high that starts at 0, a window 200 high with
    // heightParts 4 gets y = 200 - 100 = 100.
    int y = area.top() + area.height() / heightParts - window->height() / 2;
    // Kept whole on the screen; a window larger than the screen keeps its top left corner on it.
    if (screenArea.isValid()) {
        // QRect::right() is the last column inside, hence the + 1: on a screen 1920 wide from 0, a
        // window 400 wide wanted at 1700 moves to 1520. The max is applied last, so the left edge
        // wins when both cannot be kept.
        x = std::max(screenArea.left(), std::min(x, screenArea.right() + 1 - window->width()));
        y = std::max(screenArea.top(), std::min(y, screenArea.bottom() + 1 - window->height()));
    }
    window->move(x, y);
}

void placeOver(QWidget* window, const QRect& area, int heightParts)
{
    const QScreen* screen = QGuiApplication::screenAt(area.center());
    // No screen holds the point when the centre lies outside them all. With no primary screen
    // either, the invalid rectangle passed on turns the clamping off.
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    placeOver(window, area, heightParts, screen ? screen->availableGeometry() : QRect());
}

QMargins frameRoom(const QWidget* window)
{
    // Before the first showing both rectangles are equal and the differences 0, so assumedFrame
    // decides. Later a title bar of 30 still counts as 36, and one of 40 counts as 40.
    const QRect inner = window->geometry();
    const QRect outer = window->frameGeometry();
    return QMargins(std::max(assumedFrame.left(), inner.left() - outer.left()),
                    std::max(assumedFrame.top(), inner.top() - outer.top()),
                    std::max(assumedFrame.right(), outer.right() - inner.right()),
                    std::max(assumedFrame.bottom(), outer.bottom() - inner.bottom()));
}

void placeWindowOver(QWidget* window, const QRect& area, const QRect& workArea)
{
    const QSize size = window->size();
    int x = area.left() + area.width() / 2 - size.width() / 2;
    int y = area.top() + area.height() / 2 - size.height() / 2;
    if (workArea.isValid()) {
        const QMargins frame = frameRoom(window);
        x = std::max(workArea.left() + frame.left(), std::min(x, workArea.right() + 1 - frame.right() - size.width()));
        // In a work area 1040 high from 0, with a bottom border of 8, a window 300 high goes no
        // lower than 1040 - 8 - 300 = 732, and its own area starts no higher than the frame's top.
        y = std::max(workArea.top() + frame.top(), std::min(y, workArea.bottom() + 1 - frame.bottom() - size.height()));
    }
    // The window's own area: a place given to its frame would shift by the frame's height between
    // a first showing, whose frame is not known yet, and the next.
    window->setGeometry(QRect(QPoint(x, y), size));
}

void placeWindowOver(QWidget* window, const QRect& area)
{
    const QScreen* screen = QGuiApplication::screenAt(area.center());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    placeWindowOver(window, area, screen ? screen->availableGeometry() : QRect());
}

void waitMs(int ms, UserInput input)
{
    QEventLoop loop;
    // The timer can only fire once the loop runs, so even a wait of 0 ends properly, after the
    // loop has handled events.
    QTimer::singleShot(std::max(ms, 0), &loop, &QEventLoop::quit);
    // Excluded input events are not lost; Qt delivers them when events are next processed without
    // the flag.
    loop.exec(input == UserInput::HeldBack ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents);
}

void blink(QWidget* widget, UserInput input)
{
    // The widget may close while the windows keep working between the steps.
    QPointer<QWidget> guard(widget);
    // Three rounds of two waits: a blink time of 100 ms would take at least 600 ms, and the caller
    // does not go on before that. A null widget skips the loop.
    const int ms = platform::timings().blinkMs;
    for (int i = 0; i < 3 && guard; ++i) {
        guard->setEnabled(false);
        // Lets the changed state be drawn before the wait begins.
        QCoreApplication::processEvents();
        waitMs(ms, input);
        if (!guard)
            return;
        guard->setEnabled(true);
        QCoreApplication::processEvents();
        waitMs(ms, input);
    }
}

bool flashField(QLineEdit* field)
{
    QPointer<QLineEdit> guard(field);
    field->setFocus();
    // Selected text would cover part of the pink with its highlight.
    field->deselect();
    const int ms = platform::timings().blinkMs;
    // Setting the pink replaces the field's whole style sheet, so its own is kept here and put
    // back in each round. The field must not be null, since it is used before the guard is tested.
    const QString plain = field->styleSheet();
    for (int i = 0; i < 3 && guard; ++i) {
        guard->setStyleSheet(QStringLiteral("background-color: #FFC0CB;"));
        QCoreApplication::processEvents();
        waitMs(ms, UserInput::HeldBack);
        if (!guard)
            return false;
        guard->setStyleSheet(plain);
        QCoreApplication::processEvents();
        waitMs(ms, UserInput::HeldBack);
    }
    // Tested once more because the field may also go away during the last wait.
    return bool(guard);
}

} // namespace forms
