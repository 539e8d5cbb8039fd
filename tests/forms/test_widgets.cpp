// The shared window pieces: timed waits, blinking, labels, placing a window over another.
#include "forms/widgets.h"
#include "platform/clock.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// The blink time of the timings, set for one test and put back after it.
class BlinkTime {
public:
    explicit BlinkTime(int ms) : m_saved(platform::timings().blinkMs) { platform::timings().blinkMs = ms; }
    ~BlinkTime() { platform::timings().blinkMs = m_saved; }

private:
    int m_saved;
};

// Watches a widget's enabled changes: how often it was disabled, and its text colour while it was.
class EnabledWatcher : public QObject {
public:
    explicit EnabledWatcher(QWidget* widget) { widget->installEventFilter(this); }
    int disabled = 0;
    int enabled = 0;
    QColor colourWhileDisabled;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::EnabledChange) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isEnabled()) {
                ++enabled;
            } else {
                ++disabled;
                colourWhileDisabled = widget->palette().color(QPalette::WindowText);
            }
        }
        return false;
    }
};

} // namespace

TEST(TimedWait, ReturnsAfterItsTimeAndKeepsTheEventsGoing)
{
    const struct {
        int ms;
        forms::UserInput input;
    } cases[] = {{120, forms::UserInput::Answered}, {120, forms::UserInput::HeldBack},
                 {0, forms::UserInput::Answered},   {-50, forms::UserInput::HeldBack}};
    for (const auto& c : cases) {
        bool timerRan = false;
        QTimer::singleShot(0, [&] { timerRan = true; });
        QElapsedTimer clock;
        clock.start();
        forms::waitMs(c.ms, c.input);
        const qint64 elapsed = clock.elapsed();
        EXPECT_GE(elapsed, std::max(c.ms, 0)) << c.ms;
        EXPECT_LT(elapsed, std::max(c.ms, 0) + 2000) << c.ms;
        // A timer that was due ran inside the wait: the windows keep drawing meanwhile.
        EXPECT_TRUE(timerRan) << c.ms;
    }
}

TEST(Blink, DimsTheLabelThreeTimesAndRestoresIt)
{
    BlinkTime blinkTime(20);
    QWidget window;
    QLabel* label = forms::textLabel(&window, QStringLiteral("Look here"), QRect(0, 0, 200, 20),
                                     forms::robotoFont(9), forms::warningRed);
    window.show();
    EnabledWatcher watcher(label);
    QElapsedTimer clock;
    clock.start();
    forms::blink(label, forms::UserInput::Answered);
    EXPECT_GE(clock.elapsed(), 6 * 20);
    EXPECT_EQ(watcher.disabled, 3);
    EXPECT_EQ(watcher.enabled, 3);
    EXPECT_TRUE(label->isEnabled());
    // While dimmed the text is the same colour, faint; afterwards it is the colour it was.
    QColor dim = forms::warningRed;
    dim.setAlphaF(0.35);
    EXPECT_EQ(watcher.colourWhileDisabled, dim);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), forms::warningRed);
}

TEST(Blink, StopsWhenTheWidgetGoesAwayMeanwhile)
{
    BlinkTime blinkTime(100);
    for (const forms::UserInput input : {forms::UserInput::Answered, forms::UserInput::HeldBack}) {
        auto* box = new QWidget;
        QPointer<QWidget> guard(box);
        EnabledWatcher watcher(box);
        QTimer::singleShot(150, box, [box] { delete box; });
        QElapsedTimer clock;
        clock.start();
        forms::blink(box, input);
        EXPECT_TRUE(guard.isNull());
        EXPECT_LT(watcher.disabled, 3);
        EXPECT_LT(clock.elapsed(), 6 * 100);
    }
}

TEST(Labels, TextLabelAndButtonTakeTheProgramsLook)
{
    QWidget window;
    QLabel* label = forms::textLabel(&window, QStringLiteral("Heading"), QRect(10, 20, 300, 40),
                                     forms::robotoFont(12, true, true), forms::darkText, true);
    EXPECT_EQ(label->text(), QStringLiteral("Heading"));
    EXPECT_EQ(label->geometry(), QRect(10, 20, 300, 40));
    EXPECT_EQ(label->font().family(), QStringLiteral("Roboto"));
    EXPECT_EQ(label->font().pointSize(), 12);
    EXPECT_TRUE(label->font().bold());
    EXPECT_TRUE(label->font().italic());
    EXPECT_TRUE(label->wordWrap());
    EXPECT_EQ(label->alignment(), Qt::AlignLeft | Qt::AlignTop);
    EXPECT_EQ(label->palette().color(QPalette::Active, QPalette::WindowText), forms::darkText);
    EXPECT_EQ(label->palette().color(QPalette::Inactive, QPalette::WindowText), forms::darkText);

    QPushButton* button = forms::pushButton(&window, QStringLiteral("okBtn"), QStringLiteral("Finish"),
                                            QRect(5, 6, 110, 28));
    EXPECT_EQ(button->objectName(), QStringLiteral("okBtn"));
    EXPECT_EQ(button->font().pointSize(), 10);
    EXPECT_TRUE(button->font().bold());
    EXPECT_FALSE(button->autoDefault());
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);

    QFrame* panel = forms::panel(&window, QStringLiteral("Panel1"), QRect(0, 0, 50, 50));
    EXPECT_EQ(panel->styleSheet(),
              QStringLiteral("QFrame#Panel1 { background-color: #f4f8f9; border-radius: 10px; }"));
}

TEST(PlaceOver, CentresAcrossAndAtAPartOfTheHeightDownAndStaysOnTheScreen)
{
    const QRect screen(0, 0, 1280, 900);
    const struct {
        QRect area;
        int heightParts;
        QSize size;
        QPoint expected;
    } cases[] = {{QRect(100, 50, 1000, 600), 2, QSize(200, 100), QPoint(100 + 500 - 100, 50 + 300 - 50)},
                 {QRect(100, 50, 1000, 600), 3, QSize(200, 100), QPoint(100 + 500 - 100, 50 + 200 - 50)},
                 // A small area near the corner: the window would stand partly above and left of it.
                 {QRect(0, 0, 150, 90), 2, QSize(200, 100), QPoint(0, 0)},
                 // The column window (975 by 720) over a low main window near the top of the screen.
                 {QRect(100, 30, 800, 400), 2, QSize(975, 720), QPoint(100 + 400 - 487, 0)},
                 // Over a window near the bottom right corner.
                 {QRect(900, 700, 400, 300), 2, QSize(975, 720), QPoint(1280 - 975, 900 - 720)},
                 // Larger than the screen: its top left corner stays on it.
                 {QRect(0, 0, 1280, 900), 2, QSize(1400, 1000), QPoint(0, 0)}};
    for (const auto& c : cases) {
        QWidget window;
        window.resize(c.size);
        forms::placeOver(&window, c.area, c.heightParts, screen);
        EXPECT_EQ(window.pos(), c.expected) << c.area.x() << "," << c.area.y() << " " << c.heightParts;
    }
    // Without a screen given, the screen of the area's centre holds the window whole.
    QWidget window;
    window.resize(200, 100);
    forms::placeOver(&window, QRect(0, 0, 150, 90), 2);
    EXPECT_EQ(window.pos(), QPoint(0, 0));
}
