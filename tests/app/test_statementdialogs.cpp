// The statement information dialogs as the user meets them offscreen: the form page with its
// fields in their colours, the postage-type rules, the checks with their messages, the save of
// statement.dat, Back and Cancel, and the mailer setups through the chooser.
#include "app/custselectdlog.h"
#include "app/statementdlog.h"
#include "jobdata/runstate.h"
#include "jobdata/statementfile.h"
#include "platform/clock.h"
#include "settingsfixture.h"
#include "statements/statements.h"

#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>

namespace {

using app::SettingsDialog;
using app::TStatementDlog;
using settingstest::DialogDriver;
namespace st = jobdata::statement;

void key(QWidget* widget, int code, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &release);
}

// Replaces a field's text as the keyboard would (the field's character limits apply).
void typeInto(QLineEdit* field, const QString& text)
{
    field->selectAll();
    key(field, Qt::Key_Backspace);
    for (QChar c : text)
        key(field, c.unicode(), QString(c));
}

TStatementDlog& dlg(SettingsDialog& d)
{
    return static_cast<TStatementDlog&>(d);
}

QLineEdit* f(SettingsDialog& d, const char* name)
{
    QLineEdit* edit = dlg(d).field(QString::fromLatin1(name));
    EXPECT_NE(edit, nullptr) << name;
    return edit;
}

// The lines 1 to 80 of statement.dat as the file holds them.
QStringList fileLines()
{
    return QString::fromUtf8(testsupport::readFile(jobdata::statementList.path())).split(u'\n');
}

// Acts on the chooser of setups when it comes up.
class ChooserDriver {
public:
    using Action = std::function<void(app::TCustSelectDlog&)>;
    ChooserDriver()
    {
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* chooser = qobject_cast<app::TCustSelectDlog*>(QApplication::activeModalWidget());
            if (m_busy || !chooser || !chooser->isVisible() || m_actions.empty())
                return;
            m_busy = true;
            Action action = std::move(m_actions.front());
            m_actions.pop_front();
            action(*chooser);
            m_busy = false;
        });
        m_timer.start();
    }
    void then(Action action) { m_actions.push_back(std::move(action)); }
    bool done() const { return m_actions.empty(); }

private:
    QTimer m_timer;
    std::deque<Action> m_actions;
    bool m_busy = false;
};

class StatementDialogs : public settingstest::SettingsHome {
protected:
    void SetUp() override
    {
        settingstest::SettingsHome::SetUp();
        ASSERT_TRUE(platform::makeFolder(platform::folders().setupsFolder, true));
        platform::setClock(QDateTime(QDate(2030, 6, 14), QTime(9, 0)));
        // A mailer's own information, so that no demo notice comes up.
        st::holderName.set(QStringLiteral("Acme Parcels"));
        st::mailingDate.set(QStringLiteral("07/01/2030"));
        jobdata::statementList.save();
        jobdata::currentSetupFile.clear();
    }
    void TearDown() override
    {
        platform::setClock(std::nullopt);
        settingstest::SettingsHome::TearDown();
    }
    void useClass(const char* mailClass, const char* priceCategory = "0")
    {
        jobdata::mailtype::mailClass.set(QString::fromLatin1(mailClass));
        jobdata::mailtype::priceCategory.set(QString::fromLatin1(priceCategory));
    }
    DialogDriver driver;
};

// ---- what the user sees ----

// Each dialog over its facsimile page, saved as a picture beside the build: the fields stand in
// their colours where the page draws their boxes.
TEST_F(StatementDialogs, EachDialogShowsItsFieldsInTheirColoursOverItsPage)
{
    const QString folder = QStringLiteral(ZELMORO_BIN_DIR) + QStringLiteral("/../screenshots/");
    QDir().mkpath(folder);
    struct Case {
        const char* mailClass;
        const char* price;
        const char* dialog;
        const char* picture;
    };
    const Case cases[] = {{"0", "0", "statement3602dlog", "statement3602-regular.png"},
                          {"0", "1", "statement3602dlog", "statement3602-nonprofit.png"},
                          {"1", "0", "statement3600dlog", "statement3600.png"},
                          {"4", "0", "statement3605dlog", "statement3605.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        useClass(c.mailClass, c.price);
        driver.then([&](SettingsDialog& d) {
            EXPECT_EQ(d.objectName(), QLatin1String(c.dialog));
            EXPECT_EQ(d.windowTitle(), jobdata::programTitle + QStringLiteral(" - Postage Statement Information"));
            f(d, "agent_name")->setText(QString());   // an empty field shows its colour alone
            QCoreApplication::processEvents();
            const QImage shot = d.grab().toImage();
            shot.save(folder + QLatin1String(c.picture));
            const auto colourAt = [&](const char* name) {
                QLineEdit* edit = f(d, name);
                return QColor(shot.pixel(edit->mapTo(&d, QPoint(edit->width() - 2, edit->height() / 2))));
            };
            EXPECT_EQ(colourAt("postoffice"), QColor(0xFF, 0xC0, 0xC0));
            EXPECT_EQ(colourAt("agent_name"), QColor(0xA6, 0xCA, 0xF0));
            EXPECT_EQ(colourAt("pc_total"), QColor(0xC0, 0x90, 0xFF));
            d.reject();
        });
        EXPECT_EQ(app::StatementInformationCaller(false), 0);
    }
    EXPECT_TRUE(driver.done());
    EXPECT_TRUE(prompts().records().empty());
}

} // namespace
