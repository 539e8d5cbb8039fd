// Help pages, web pages, credits, and the pictures of the windows.
#include "app/commands.h"
#include "app/help.h"
#include "app/mainwindow.h"
#include "forms/forms.h"
#include "platform/platform.h"
#include "testsupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QDialog>
#include <QTextBrowser>
#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Every page the program and its dialogs open.
const QStringList helpPages{
    QStringLiteral("contents.html"), QStringLiteral("ascii.html"),    QStringLiteral("dbase.html"),
    QStringLiteral("excel.html"),    QStringLiteral("fmp.html"),      QStringLiteral("approval.html"),
    QStringLiteral("mailtype.html"), QStringLiteral("mailer.html"),   QStringLiteral("extras.html"),
    QStringLiteral("moveupdate.html"), QStringLiteral("prefs.html"),  QStringLiteral("fields.html"),
    QStringLiteral("stateinfo.html"), QStringLiteral("upload.html")};

const QString shippedHelp = QStringLiteral(ZELMORO_SHARE_DIR "/help/");

} // namespace

TEST(Help, MenuItemsAndTheHelpPictureOpenTheirPages)
{
    testsupport::TempHome home;
    platform::folders().helpFolder = QStringLiteral("/opt/zelmoro/share/zelmoro/help/");
    app::TMainWindow window;
    QList<QUrl> opened;
    platform::setUrlOpener([&](const QUrl& url) { opened.append(url); });
    struct Case {
        app::CommandId item;
        QString url;
    };
    const Case cases[] = {
        {app::CommandId::Contents, QStringLiteral("file:///opt/zelmoro/share/zelmoro/help/contents.html")},
        {app::CommandId::ForAscii, QStringLiteral("file:///opt/zelmoro/share/zelmoro/help/ascii.html")},
        {app::CommandId::FordBaseUsers, QStringLiteral("file:///opt/zelmoro/share/zelmoro/help/dbase.html")},
        {app::CommandId::ForExcelFiles, QStringLiteral("file:///opt/zelmoro/share/zelmoro/help/excel.html")},
        {app::CommandId::ForFilemakerProUsers, QStringLiteral("file:///opt/zelmoro/share/zelmoro/help/fmp.html")},
        {app::CommandId::Approval, QStringLiteral("file:///opt/zelmoro/share/zelmoro/help/approval.html")},
        {app::CommandId::Bulkmail101, QStringLiteral("https://www.zelmoro.example.com/bulkmail101/presort.html")},
        {app::CommandId::Askaquestion, QStringLiteral("https://www.zelmoro.example.com/help/")},
        {app::CommandId::CompletePriceList, QStringLiteral("https://pe.usps.com/text/dmm300/Notice123.htm")},
    };
    for (const Case& c : cases) {
        opened.clear();
        window.commandAction(c.item)->trigger();
        EXPECT_EQ(opened, QList<QUrl>{QUrl(c.url)}) << c.url.toStdString();
    }
    platform::setUrlOpener(nullptr);
    EXPECT_TRUE(home.prompts().records().empty());
}

TEST(Help, EveryPageShipsAndItsLinksLeadToShippedPages)
{
    static const QRegularExpression link(QStringLiteral("href=\"([^\"#:]+)\""));
    for (const QString& page : helpPages) {
        const QString html = QString::fromUtf8(testsupport::readFile(shippedHelp + page));
        ASSERT_FALSE(html.isEmpty()) << page.toStdString() << " is not shipped";
        EXPECT_TRUE(html.contains(QStringLiteral("<title>"))) << page.toStdString();
        for (auto it = link.globalMatch(html); it.hasNext();) {
            const QString target = it.next().captured(1);
            EXPECT_TRUE(QFile::exists(shippedHelp + target)) << page.toStdString() << " links to " << target.toStdString();
        }
    }
}

TEST(Help, CreditsNameWhatTheProgramShipsInParagraphs)
{
    testsupport::TempHome home;
    app::TMainWindow window;
    window.commandAction(app::CommandId::Credits)->trigger();
    ASSERT_EQ(home.prompts().records().size(), 1u);
    const platform::PromptRecord& credits = home.prompts().records().front();
    EXPECT_EQ(credits.kind, platform::PromptKind::Information);
    const QStringList paragraphs = credits.text.split(QStringLiteral("\r\r"));
    ASSERT_EQ(paragraphs.size(), 4) << credits.text.toStdString();
    EXPECT_TRUE(paragraphs.at(0).contains(QStringLiteral("drawn for Zelmoro")));
    EXPECT_TRUE(paragraphs.at(1).contains(QStringLiteral("Qt")));
    EXPECT_TRUE(paragraphs.at(1).contains(QStringLiteral("Lesser General Public License")));
    EXPECT_EQ(paragraphs.at(2),
              QStringLiteral("Roboto fonts are licensed under the Apache License, Version 2.0 (the \"Apache License\")\r"
                             "You may not use the fonts except in compliance with the Apache License. You may "
                             "obtain a copy of the Apache License at https://www.apache.org/licenses/LICENSE-2.0"));
    EXPECT_TRUE(paragraphs.at(3).startsWith(QStringLiteral("Liberation fonts")));
    EXPECT_TRUE(paragraphs.at(3).contains(QStringLiteral("SIL Open Font License")));
}

TEST(Pictures, EveryPictureOfTheWindowsIsDrawn)
{
    const QStringList names = forms::pictureNames();
    EXPECT_EQ(names.size(), 5 + 12);
    for (const QString& name : names) {
        ASSERT_TRUE(forms::hasPicture(name)) << name.toStdString();
        const QImage image = forms::picture(name, QSize(110, 90)).toImage();
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                opaque += qAlpha(image.pixel(x, y)) > 0;
        EXPECT_GT(opaque, image.width() * image.height() / 10) << name.toStdString();
    }
    EXPECT_TRUE(forms::picture(QStringLiteral("no such picture"), QSize(10, 10)).isNull());
}

TEST(Pictures, AnActiveStageDiffersFromItsIdleTwin)
{
    for (const QString& stage : forms::stageNames()) {
        const QImage idle = forms::picture(QStringLiteral("stage-") + stage + QStringLiteral("-idle"), QSize(110, 90)).toImage();
        const QImage active =
            forms::picture(QStringLiteral("stage-") + stage + QStringLiteral("-active"), QSize(110, 90)).toImage();
        EXPECT_NE(idle, active) << stage.toStdString();
    }
}

TEST(Help, APageNothingCanOpenIsShownInTheProgramsOwnHelpWindow)
{
    testsupport::TempHome home;
    platform::folders().helpFolder = shippedHelp;
    app::TMainWindow window;
    QList<QUrl> handedOver;
    bool desktopOpens = false;
    platform::setPageLauncher([&](const QUrl& url) {
        handedOver.append(url);
        return desktopOpens;
    });

    // A desktop that opens pages gets the page, and no window of the program's own is made.
    desktopOpens = true;
    window.commandAction(app::CommandId::ForAscii)->trigger();
    EXPECT_EQ(handedOver, QList<QUrl>{QUrl::fromLocalFile(shippedHelp + QStringLiteral("ascii.html"))});
    EXPECT_EQ(platform::helpWindow(), nullptr);

    // Without one the help window shows the page, and follows its links to other help pages.
    desktopOpens = false;
    window.commandAction(app::CommandId::ForAscii)->trigger();
    QDialog* help = platform::helpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Zelmoro Help - Comma-separated and Tab-separated Lists"));
    auto* page = help->findChild<QTextBrowser*>(QStringLiteral("helpPage"));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->toPlainText().contains(
        QStringLiteral("hold one address per line, with the fields separated by commas, tabs or vertical bars.")));
    help->grab().save(home.path() + QStringLiteral("/help.png"));
    emit page->anchorClicked(QUrl(QStringLiteral("contents.html")));
    EXPECT_EQ(page->source(), QUrl::fromLocalFile(shippedHelp + QStringLiteral("contents.html")));
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Zelmoro Help - User Guide"));

    // The same window takes the next page; one that is not shipped is said to be missing.
    platform::helpReader(QStringLiteral("nothere.html"));
    EXPECT_EQ(platform::helpWindow(), help);
    EXPECT_EQ(page->toPlainText(),
              QStringLiteral("Sorry, the help page nothere.html is missing from the help folder of Zelmoro."));
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Zelmoro Help"));
    EXPECT_TRUE(home.prompts().records().empty());

    // A web address nothing can open is given in a message.
    handedOver.clear();
    window.commandAction(app::CommandId::Askaquestion)->trigger();
    EXPECT_EQ(handedOver, QList<QUrl>{QUrl(QStringLiteral("https://www.zelmoro.example.com/help/"))});
    EXPECT_EQ(home.prompts().texts(),
              QStringList{QStringLiteral("Zelmoro could not find a web browser to open this page. Please open it"
                                         " in your web browser:\r\rhttps://www.zelmoro.example.com/help/")});

    help->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(platform::helpWindow(), nullptr);
    platform::setPageLauncher(nullptr);
}
