// The upload of the pending manifest against a parcel data exchange of the tests' own over TLS:
// what is sent, each answer and failure, what the user is told and what stays on disk.
#include "exchangeserver.h"
#include "shippingtest.h"

#include "jobdata/progress.h"
#include "shipping/manifest.h"
#include "shipping/upload.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

#include <curl/curl.h>

#include <functional>

using testsupport::ExchangeServer;
using Behaviour = testsupport::ExchangeServer::Behaviour;

namespace {

const QString copyName = QStringLiteral("ssf_202602140905.manifest");

class Upload : public shippingtest::ShippingTest {
protected:
    static void SetUpTestSuite() { certificates() = testsupport::makeTestCertificates(); }

    static testsupport::TestCertificates& certificates()
    {
        static testsupport::TestCertificates made;
        return made;
    }

    void SetUp() override
    {
        ShippingTest::SetUp();
        ASSERT_EQ(certificates().error, QString());
        server = std::make_unique<ExchangeServer>(certificates());
        ASSERT_TRUE(server->start());
        server->setExpectedLogin("mailer", "secret");
        trustTestCa(true, 5000);
        ASSERT_TRUE(platform::makeFolder(platform::folders().supportFolder, true));
        testsupport::writeFile(shipping::pendingManifestPath(mailing), pendingBytes());
        jobdata::setStatusText(QString());
        savedTimings = platform::timings();
        platform::timings().blinkMs = 1;  // a field still blinks, without slowing the tests down
    }

    void TearDown() override
    {
        platform::refuseHttpSettingForTests(0);
        shipping::setUploadEndpoint(shipping::defaultUploadEndpoint());
        server.reset();
        platform::timings() = savedTimings;
        ShippingTest::TearDown();
    }

    void trustTestCa(bool trust, int timeoutMs)
    {
        shipping::UploadEndpoint e;
        e.url = QUrl(server->url());
        if (trust)
            e.extraCaCertificates = {certificates().ca};
        e.timeoutMs = timeoutMs;
        shipping::setUploadEndpoint(e);
    }

    // A pending manifest: its header (transaction number at 78-89, date and time blank) and a
    // detail line.
    static QByteArray pendingBytes()
    {
        return shippingtest::record(130, {{1, "H1"}, {3, "93750123456000045090"}, {78, "202602140905"}}) + '\n'
            + shippingtest::record(888, {{1, "D1"}, {579, "JANE DOE"}}) + '\n';
    }

    // The dialog as the user leaves it: login, date and time of mailing, environment.
    void fill(shipping::TPostssfDlog& d, const char* user, const char* password, bool keep = false, int env = 0)
    {
        d.bcgusername->setText(QString::fromLatin1(user));
        d.bcgpassword->setText(QString::fromLatin1(password));
        d.savepassword->setChecked(keep);
        d.datepicker->setDate(QDate(2019, 7, 3));
        d.timepicker->setTime(QTime(9, 5));
        d.setenvironment(env);
    }

    // Shows the dialog, fills it in, presses Send and lets it close as the window would.
    int send(const char* user = "mailer", const char* password = "secret", bool keep = false, int env = 0, int tag = 2)
    {
        shipping::TPostssfDlog d(mailing, context.settings);
        d.Tag = tag;
        d.FormShow();
        fill(d, user, password, keep, env);
        d.sendbtnClick();
        d.FormClose(d.result());
        return d.result();
    }

    QString copyPath() const { return support(copyName); }
    QStringList messages() { return home.prompts().texts(); }

    std::unique_ptr<ExchangeServer> server;
    platform::Timings savedTimings;
};

TEST_F(Upload, AcceptedAfterTheChallengeWithTheFormFieldsAndTheDatedCopy)
{
    server->setBehaviour(Behaviour::Challenge);

    EXPECT_EQ(send("mailer", "secret", false, 1), 1);

    // The login went out only after the server asked for it.
    ASSERT_EQ(server->requests().size(), 2u);
    EXPECT_FALSE(server->requests()[0].headers.contains("authorization"));
    const testsupport::ReceivedRequest& r = server->requests()[1];
    EXPECT_EQ(r.headers.value("authorization"), "Basic " + QByteArray("mailer:secret").toBase64());
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/api/manifests");
    // The server listens on a port of its own, which the Host header must name.
    for (const testsupport::ReceivedRequest& each : server->requests())
        EXPECT_EQ(each.headers.value("host"), "127.0.0.1:" + QByteArray::number(QUrl(server->url()).port()));
    EXPECT_TRUE(r.headers.value("content-type").startsWith("multipart/form-data; boundary="));
    EXPECT_EQ(r.partOrder, (QList<QByteArray>{"environment", "filename", "multipartFile"}));
    EXPECT_EQ(r.parts.value("environment"), "TEM");
    EXPECT_EQ(r.parts.value("filename"), copyName.toLatin1());
    EXPECT_EQ(r.partFileNames.value("multipartFile"), copyName.toLatin1());

    // The copy carries the date and time of mailing; the rest is the pending manifest.
    QByteArray expected = pendingBytes();
    expected.replace(37, 14, "20190703090500");
    EXPECT_EQ(testsupport::readFile(copyPath()), expected);
    EXPECT_EQ(r.parts.value("multipartFile"), expected);

    EXPECT_FALSE(QFile::exists(shipping::pendingManifestPath(mailing)));
    EXPECT_EQ(messages(), QStringList{shipping::acceptedMessage});
    EXPECT_EQ(jobdata::statusText(), QStringLiteral("Sending SSF File to USPS"));
}

TEST_F(Upload, TheLoginIsKeptOnlyWhenAskedAndOnlyForTheOwner)
{
    // The server checks the login, so an accepted send shows the password typed was the one used,
    // saved or not.
    server->setBehaviour(Behaviour::Challenge);
    struct Case {
        bool keep;
        int env;
        const char* password;
        const char* keepFlag;
        const char* environment;
    };
    for (const Case& c : {Case{false, 0, "", "f", "0"}, Case{true, 1, "secret", "t", "1"}}) {
        testsupport::writeFile(shipping::pendingManifestPath(mailing), pendingBytes());
        EXPECT_EQ(send("mailer", "secret", c.keep, c.env), 1);
        const QStringList prefs =
            QString::fromUtf8(testsupport::readFile(context.settings.prefsList.path())).split(u'\n');
        EXPECT_EQ(prefs.value(12), QStringLiteral("mailer"));
        EXPECT_EQ(prefs.value(13), QString::fromLatin1(c.password));
        EXPECT_EQ(prefs.value(14), QString::fromLatin1(c.keepFlag));
        EXPECT_EQ(prefs.value(15), QString::fromLatin1(c.environment));
        EXPECT_EQ(QFile::permissions(context.settings.prefsList.path()) & 0x0777,
                  QFileDevice::ReadUser | QFileDevice::WriteUser);
        EXPECT_EQ(server->requests().back().parts.value("environment"), c.env == 1 ? "TEM" : "PROD");
        EXPECT_FALSE(QFile::exists(shipping::pendingManifestPath(mailing)));
    }
    // Without saving, the next window offers the user name alone.
    shipping::TPostssfDlog d(mailing, context.settings);
    d.Tag = 2;
    testsupport::writeFile(shipping::pendingManifestPath(mailing), pendingBytes());
    jobdata::prefs::uploadPassword.set(context.settings, QString());
    jobdata::prefs::keepPassword.set(context.settings, QStringLiteral("f"));
    d.FormShow();
    EXPECT_EQ(d.bcgusername->text(), QStringLiteral("mailer"));
    EXPECT_EQ(d.bcgpassword->text(), QString());
    EXPECT_FALSE(d.savepassword->isChecked());
    EXPECT_EQ(d.ssffilelabel->text(), QStringLiteral("202602140905"));
}

TEST_F(Upload, RefusalsKeepThePendingManifestAndSayWhy)
{
    struct Case {
        int status;
        const char* reason;
        QString message;
    };
    const Case cases[] = {
        {400, "Bad Request",
         QStringLiteral("Your file was not accepted by USPS due to a message validation error. Please contact "
                        "Zelmoro Software for help.")},
        {401, "Unauthorized",
         QStringLiteral("Your file was not accepted by USPS because the user name or password is incorrect. Please "
                        "correct and try again.")},
        {404, "Not Found",
         QStringLiteral("Your file was not accepted by USPS due to a resources not found error. Please contact "
                        "Zelmoro Software for help.")},
        {500, "Internal Server Error",
         QStringLiteral("Your file was not accepted by USPS due to a server problem at USPS.  Please try again "
                        "later. Contact USPS support for the Business Customer Gateway if this problem continues.")},
        {503, "Service Unavailable", QStringLiteral("USPS answered HTTP 503 Service Unavailable.")},
        // The status decides, never the words around it.
        {503, "Retry after 1401 ms", QStringLiteral("USPS answered HTTP 503 Retry after 1401 ms.")},
        {502, "Bad Gateway (socket 500)", QStringLiteral("USPS answered HTTP 502 Bad Gateway (socket 500).")},
        // Only a 2xx answer is an acceptance.
        {302, "Found", QStringLiteral("USPS answered HTTP 302 Found.")},
    };
    for (const Case& c : cases) {
        home.prompts().clear();
        QFile::remove(copyPath());
        server->setBehaviour(Behaviour::Status, c.status, c.reason);
        EXPECT_EQ(send(), 1);
        EXPECT_EQ(messages(), QStringList{c.message}) << c.status;
        EXPECT_EQ(testsupport::readFile(shipping::pendingManifestPath(mailing)), pendingBytes()) << c.status;
        EXPECT_TRUE(QFile::exists(copyPath())) << c.status;
    }
}

TEST_F(Upload, AWrongPasswordIsAskedForOnceAndThenRefused)
{
    server->setBehaviour(Behaviour::Challenge);
    // After the labels (Tag 1) the sending line is added to the status; from the menu it replaces it.
    jobdata::setStatusText(QStringLiteral("Printing Labels"));
    EXPECT_EQ(send("mailer", "wrong", false, 0, 1), 1);
    EXPECT_EQ(jobdata::statusText(), QStringLiteral("Printing Labels\rSending SSF File to USPS"));
    EXPECT_EQ(server->requests().size(), 2u);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Your file was not accepted by USPS because the user name or "
                                                     "password is incorrect. Please correct and try again.")});
    EXPECT_TRUE(QFile::exists(shipping::pendingManifestPath(mailing)));
}

// Each way a server can answer, fail to answer or fail to be trusted, and what the user is told:
// once any of the file went out, the user is never told it was not sent (they would send it again
// and USPS would have it twice); the pending manifest stays unless USPS accepted it.
TEST_F(Upload, EachServerBehaviourGivesItsMessage)
{
    using Identity = ExchangeServer::Identity;
    const QString notSent = QStringLiteral(
        "Sorry, your file could not be sent. Make sure your computer is connected to the Internet. If it is, make "
        "sure your firewall is not preventing the file from being sent.");
    const QString cannotTell = QStringLiteral(
        "Sorry, the connection to USPS broke off or its answer could not be read after your file went out, so "
        "Zelmoro cannot tell whether your file was accepted. Please look for it on the Parcel Data Exchange of the "
        "USPS Business Customer Gateway before you send it again.");
    const QString noAnswerInTime = QStringLiteral(
        "Sorry, USPS did not answer in time, so Zelmoro cannot tell whether your file was accepted. Please look for "
        "it on the Parcel Data Exchange of the USPS Business Customer Gateway before you send it again.");
    const QString notTrusted = QStringLiteral(
        "Sorry, a secure connection to USPS could not be made: the server's certificate is not trusted or is made "
        "out for another server. Your file was not sent.");
    const QString wrongLogin = QStringLiteral(
        "Your file was not accepted by USPS because the user name or password is incorrect. Please correct and try "
        "again.");
    struct Case {
        const char* name;
        Behaviour behaviour;
        QByteArray garbled;  // what a Garbled server answers
        Identity identity;
        bool trustTestCa;
        int timeoutMs;       // short only where the server never answers
        const char* password;
        QString message;
        size_t requests;     // requests the server read whole
        bool kept;           // the pending manifest stays, to be sent later
    };
    const Case cases[] = {
        {"accepted", Behaviour::Challenge, {}, Identity::Own, true, 30000, "secret", shipping::acceptedMessage, 2,
         false},
        {"drop after the whole body", Behaviour::Break, {}, Identity::Own, true, 30000, "secret", cannotTell, 1, true},
        {"garbage for an answer", Behaviour::Garbled, "ZZ9 PLURAL Z ALPHA\r\n\r\n<html>200 OK</html>",
         Identity::Own, true, 30000, "secret", cannotTell, 1, true},
        {"garbled status line", Behaviour::Garbled, "HTTP/1.1 2OO OK\r\n\r\n", Identity::Own, true, 30000, "secret",
         cannotTell, 1, true},
        {"status line cut off", Behaviour::Garbled, "HTTP/1.1 20", Identity::Own, true, 30000, "secret", cannotTell, 1,
         true},
        {"drop before any byte", Behaviour::DropAtConnect, {}, Identity::Own, true, 30000, "secret", notSent, 0, true},
        {"silent before any byte", Behaviour::StallAtConnect, {}, Identity::Own, true, 1000, "secret", notSent, 0,
         true},
        {"wrong password", Behaviour::Challenge, {}, Identity::Own, true, 30000, "wrong", wrongLogin, 2, true},
        {"no answer in time", Behaviour::Silent, {}, Identity::Own, true, 2000, "secret", noAnswerInTime, 1, true},
        // The file and the login go only to a server that proves it is the one addressed.
        {"certificate for another host", Behaviour::Accept, {}, Identity::OtherHost, true, 30000, "secret",
         notTrusted, 0, true},
        {"self-signed certificate", Behaviour::Accept, {}, Identity::SelfSigned, true, 30000, "secret", notTrusted, 0,
         true},
        {"untrusted authority", Behaviour::Accept, {}, Identity::Own, false, 30000, "secret", notTrusted, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        home.prompts().clear();
        QFile::remove(copyPath());
        testsupport::writeFile(shipping::pendingManifestPath(mailing), pendingBytes());
        server = std::make_unique<ExchangeServer>(certificates(), c.identity);
        ASSERT_TRUE(server->start());
        server->setExpectedLogin("mailer", "secret");
        server->setBehaviour(c.behaviour);
        server->garbledAnswer = c.garbled;
        trustTestCa(c.trustTestCa, c.timeoutMs);
        EXPECT_EQ(send("mailer", c.password), 1);
        EXPECT_EQ(messages(), QStringList{c.message});
        // Nothing is tried again by itself: USPS may have the file already.
        EXPECT_EQ(server->requests().size(), c.requests);
        if (c.kept)
            EXPECT_EQ(testsupport::readFile(shipping::pendingManifestPath(mailing)), pendingBytes());
        else
            EXPECT_FALSE(QFile::exists(shipping::pendingManifestPath(mailing)));
        EXPECT_TRUE(QFile::exists(copyPath()));
    }
}

// A libcurl that refuses a setting (one too old to know the rule that allows HTTPS alone, say)
// sends nothing rather than send without it.
TEST_F(Upload, ASettingTheHttpsLibraryRefusesSendsNothing)
{
    struct Case {
        CURLoption option;
        const char* name;
    };
    const Case cases[] = {
        {CURLOPT_PROTOCOLS_STR, "CURLOPT_PROTOCOLS_STR"}, {CURLOPT_SSL_VERIFYPEER, "CURLOPT_SSL_VERIFYPEER"},
        {CURLOPT_SSL_VERIFYHOST, "CURLOPT_SSL_VERIFYHOST"}, {CURLOPT_CAINFO_BLOB, "CURLOPT_CAINFO_BLOB"},
        {CURLOPT_TIMEOUT_MS, "CURLOPT_TIMEOUT_MS"},         {CURLOPT_FOLLOWLOCATION, "CURLOPT_FOLLOWLOCATION"},
        {CURLOPT_HEADERFUNCTION, "CURLOPT_HEADERFUNCTION"},
    };
    server->setBehaviour(Behaviour::Accept);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        home.prompts().clear();
        platform::refuseHttpSettingForTests(c.option);
        EXPECT_EQ(send(), 1);
        platform::refuseHttpSettingForTests(0);
        EXPECT_EQ(messages(), QStringList{QStringLiteral("Sorry, your file was not sent: the HTTPS library libcurl "
                                                         "refused the setting %1 (error 48). Please contact Zelmoro "
                                                         "Software for help.")
                                              .arg(QLatin1String(c.name))});
        EXPECT_TRUE(server->requests().empty());
        EXPECT_EQ(testsupport::readFile(shipping::pendingManifestPath(mailing)), pendingBytes());
    }
    // With every setting taken, the same server gets the file.
    home.prompts().clear();
    EXPECT_EQ(send(), 1);
    EXPECT_EQ(messages(), QStringList{shipping::acceptedMessage});
    EXPECT_EQ(server->requests().size(), 1u);
}

// The manifest goes out once a click, whatever comes back: an answer that is no answer is not
// taken for a reason to send again, and an accepting status line stands although the connection
// breaks right after it.
TEST_F(Upload, TheFileIsSentOnceAndAnAcceptingStatusLineStands)
{
    struct Case {
        Behaviour behaviour;
        int status;
        const char* reason;
        QString message;
        bool accepted;
    };
    const Case cases[] = {
        {Behaviour::Garbled, 200, "OK", shipping::unreadableAnswerMessage, false},
        {Behaviour::StatusThenBreak, 200, "OK", shipping::acceptedMessage, true},
        {Behaviour::StatusThenBreak, 202, "Accepted", shipping::acceptedMessage, true},
        {Behaviour::StatusThenBreak, 503, "Service Unavailable", QStringLiteral("USPS answered HTTP 503 Service Unavailable."),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.behaviour) * 1000 + c.status);
        home.prompts().clear();
        testsupport::writeFile(shipping::pendingManifestPath(mailing), pendingBytes());
        server = std::make_unique<ExchangeServer>(certificates());
        ASSERT_TRUE(server->start());
        server->setBehaviour(c.behaviour, c.status, c.reason);
        trustTestCa(true, 5000);
        EXPECT_EQ(send(), 1);
        EXPECT_EQ(messages(), QStringList{c.message});
        EXPECT_EQ(server->requests().size(), 1u);
        EXPECT_EQ(QFile::exists(shipping::pendingManifestPath(mailing)), !c.accepted);
    }
}

// However much the server sends after its status line, the upload reads no more than the head of
// it: the server gets to send a few megabytes of a 256 MB answer at most.
TEST_F(Upload, AnAnswerOfAnySizeIsReadOnlyAsFarAsItsHead)
{
    server->setBehaviour(Behaviour::Flood);
    EXPECT_EQ(send(), 1);
    EXPECT_EQ(messages(), QStringList{shipping::acceptedMessage});
    EXPECT_EQ(server->requests().size(), 1u);
    EXPECT_LT(server->floodSent(), 16 * 1024 * 1024) << server->floodSent();
}

// "100 Continue" answers only announce the real one: the outcome follows the final status.
TEST_F(Upload, InterimAnswersArePassedOverForTheFinalOne)
{
    struct Case {
        Behaviour behaviour;
        int status;
        const char* reason;
        int interimAnswers;
        QString message;
        size_t requests;
    };
    const Case cases[] = {
        {Behaviour::Accept, 200, "OK", 1, shipping::acceptedMessage, 1},
        {Behaviour::Status, 400, "Bad Request", 1,
         QStringLiteral("Your file was not accepted by USPS due to a message validation error. Please contact "
                        "Zelmoro Software for help."),
         1},
        {Behaviour::Status, 503, "Service Unavailable", 3,
         QStringLiteral("USPS answered HTTP 503 Service Unavailable."), 1},
        // The challenge behind an interim answer still brings the one request with the login.
        {Behaviour::Challenge, 200, "OK", 2, shipping::acceptedMessage, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status * 10 + c.interimAnswers);
        home.prompts().clear();
        testsupport::writeFile(shipping::pendingManifestPath(mailing), pendingBytes());
        server = std::make_unique<ExchangeServer>(certificates());
        ASSERT_TRUE(server->start());
        server->setExpectedLogin("mailer", "secret");
        server->setBehaviour(c.behaviour, c.status, c.reason);
        server->setInterimAnswers(c.interimAnswers);
        server->paceMs = 1;
        trustTestCa(true, 5000);
        EXPECT_EQ(send(), 1);
        EXPECT_EQ(messages(), QStringList{c.message});
        EXPECT_EQ(server->requests().size(), c.requests);
        EXPECT_EQ(QFile::exists(shipping::pendingManifestPath(mailing)), c.message != shipping::acceptedMessage);
    }
}

// The time-out bounds the whole exchange: a server that keeps sending a little, each byte or
// interim answer well within the time-out, is given up on when the time is over (it would
// accept after 30 seconds), and the manifest stays.
TEST_F(Upload, OneDeadlineCoversTheWholeExchange)
{
    struct Case {
        Behaviour behaviour;
        int interimAnswers;
    };
    for (const Case& c : {Case{Behaviour::Trickle, 0}, Case{Behaviour::Accept, 300}}) {
        SCOPED_TRACE(int(c.behaviour));
        home.prompts().clear();
        server = std::make_unique<ExchangeServer>(certificates());
        ASSERT_TRUE(server->start());
        server->setBehaviour(c.behaviour);
        server->setInterimAnswers(c.interimAnswers);
        server->paceMs = 100;
        server->trickleBytes = 300;
        trustTestCa(true, 2000);
        EXPECT_EQ(send(), 1);
        EXPECT_EQ(messages(), QStringList{shipping::noAnswerInTimeMessage});
        EXPECT_EQ(server->requests().size(), 1u);
        EXPECT_EQ(testsupport::readFile(shipping::pendingManifestPath(mailing)), pendingBytes());
    }
}

// The request that carries the login gets what is left of the time, not a time of its own: each
// answer comes after 2 seconds of interim answers, so the second one comes too late. The file had
// gone out again by then, so the user is told it may have arrived. The time (3.8 s) leaves the first
// exchange room on a busy machine, and a late first answer only makes the second one later.
TEST_F(Upload, TheLoginRequestGetsWhatIsLeftOfTheTime)
{
    server->setBehaviour(Behaviour::Challenge);
    server->setInterimAnswers(20);
    server->paceMs = 100;
    trustTestCa(true, 3800);
    EXPECT_EQ(send(), 1);
    EXPECT_EQ(server->requests().size(), 2u);
    EXPECT_EQ(messages(), QStringList{shipping::noAnswerInTimeMessage});
    EXPECT_EQ(testsupport::readFile(shipping::pendingManifestPath(mailing)), pendingBytes());
}

// While the upload waits for USPS its window says what is sent and offers Cancel, which stops the
// upload at once (as do Escape and closing the window); the manifest stays, and the user is told
// it may have arrived.
TEST_F(Upload, TheUploadCanBeCancelledWhileItWaits)
{
    const std::function<void(QWidget*)> ways[] = {
        [](QWidget* wait) {
            auto* cancel = wait->findChild<QPushButton*>(QStringLiteral("cancelUploadBtn"));
            ASSERT_NE(cancel, nullptr);
            cancel->click();
        },
        [](QWidget* wait) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(wait, &escape);
        },
        [](QWidget* wait) { wait->close(); },
    };
    for (const auto& stop : ways) {
        home.prompts().clear();
        jobdata::setStatusText(QString());
        server = std::make_unique<ExchangeServer>(certificates());
        ASSERT_TRUE(server->start());
        server->setBehaviour(Behaviour::Silent);
        trustTestCa(true, 60000);
        QString shown;
        QObject::connect(server.get(), &ExchangeServer::requestReceived, server.get(), [&] {
            QWidget* wait = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == u"uploadWait" && w->isVisible())
                    wait = w;
            ASSERT_NE(wait, nullptr);
            shown = wait->findChild<QLabel*>(QStringLiteral("uploadWaitText"))->text();
            stop(wait);
        });
        EXPECT_EQ(send(), 1);
        EXPECT_EQ(shown, QStringLiteral("Sending ssf_202602140905.manifest to USPS. Zelmoro waits up to 60 seconds "
                                        "for the answer."));
        EXPECT_EQ(messages(), QStringList{shipping::uploadCancelledMessage});
        EXPECT_EQ(jobdata::statusText(), QStringLiteral("Sending SSF File to USPS\rUpload Cancelled"));
        EXPECT_EQ(server->requests().size(), 1u);
        EXPECT_EQ(testsupport::readFile(shipping::pendingManifestPath(mailing)), pendingBytes());
    }
}

TEST_F(Upload, ALoginMissingKeepsTheWindowOpen)
{
    struct Case {
        const char* user;
        const char* password;
        QString message;
    };
    for (const Case& c :
         {Case{"", "secret",
               QStringLiteral("You must fill in your user name for the USPS Business Customer Gateway.")},
          Case{"mailer", "",
               QStringLiteral("You must fill in your user password for the USPS Business Customer Gateway.")}}) {
        home.prompts().clear();
        shipping::TPostssfDlog d(mailing, context.settings);
        d.Tag = 2;
        d.FormShow();
        fill(d, c.user, c.password);
        d.sendbtnClick();
        EXPECT_NE(d.result(), 1);
        EXPECT_EQ(messages(), QStringList{c.message});
    }
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(Upload, CancelWritesNothing)
{
    jobdata::setStatusText(QStringLiteral("Finished sorting"));
    shipping::TPostssfDlog d(mailing, context.settings);
    d.Tag = 1;
    d.FormShow();
    fill(d, "mailer", "secret", true);
    d.CancelBtnClick();
    d.FormClose(d.result());
    EXPECT_EQ(jobdata::statusText(), QStringLiteral("Finished sorting\rUpload Cancelled"));
    EXPECT_FALSE(QFile::exists(copyPath()));
    EXPECT_FALSE(QFile::exists(context.settings.prefsList.path()));
    EXPECT_EQ(d.Tag, 0);
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(Upload, ATestRunUsesTheTestEnvironmentOnly)
{
    jobdata::prefs::uploadEnvironment.set(context.settings, QStringLiteral("0"));
    mailing.uspsTestMode = true;
    shipping::TPostssfDlog d(mailing, context.settings);
    d.Tag = 1;
    d.FormShow();
    EXPECT_TRUE(d.tem->isChecked());
    EXPECT_FALSE(d.environment->isEnabled());
    mailing.uspsTestMode = false;
    d.Tag = 1;
    d.FormShow();
    EXPECT_TRUE(d.submit->isChecked());
    EXPECT_TRUE(d.environment->isEnabled());
}

TEST_F(Upload, UnattendedRunsDoNotWaitForALogin)
{
    home.prompts().setUnattended(true);
    EXPECT_EQ(shipping::showUploadDialog(nullptr, mailing, context.settings, 1), 0);
    EXPECT_EQ(messages(),
              QStringList{QStringLiteral("Sorry, no one is at the screen to give the login for the USPS Business "
                                         "Customer Gateway, so the file was not sent. It stays ready to send from "
                                         "the File menu.")});
    EXPECT_TRUE(server->requests().empty());
    EXPECT_TRUE(QFile::exists(shipping::pendingManifestPath(mailing)));
}

// The message follows the kind of failure, the HTTP status and whether the file went out; the
// transfer's words, which hold port numbers and milliseconds, are never searched for a status.
TEST(UploadMessages, TheFailureAndTheStatusDecideNeverTheirWords)
{
    using Failure = platform::HttpAnswer::Failure;
    const QString words = QStringLiteral("Failed to connect to 127.0.0.1 port 4400 after 1401 ms: Socket 500 404");
    struct Case {
        int status;
        const char* reason;
        Failure failure;
        bool fileMayHaveArrived;
        QString message;
    };
    const Case cases[] = {
        {401, "Unauthorized", Failure::None, false,
         QStringLiteral("Your file was not accepted by USPS because the user name or password is incorrect. Please "
                        "correct and try again.")},
        {400, "Bad Request 500", Failure::None, false,
         QStringLiteral("Your file was not accepted by USPS due to a message validation error. Please contact "
                        "Zelmoro Software for help.")},
        {504, "after 1401 ms", Failure::None, false, QStringLiteral("USPS answered HTTP 504 after 1401 ms.")},
        {0, "", Failure::Connection, false, shipping::notConnectedMessage},
        {0, "", Failure::Connection, true, shipping::unreadableAnswerMessage},
        {0, "", Failure::Unreadable, true, shipping::unreadableAnswerMessage},
        {0, "", Failure::Timeout, false, shipping::notConnectedMessage},
        {0, "", Failure::Timeout, true, shipping::noAnswerInTimeMessage},
        {0, "", Failure::Cancelled, true, shipping::uploadCancelledMessage},
        {0, "", Failure::Certificate, false,
         QStringLiteral("Sorry, a secure connection to USPS could not be made: the server's certificate is not "
                        "trusted or is made out for another server. Your file was not sent.")},
    };
    for (const Case& c : cases) {
        platform::HttpAnswer answer;
        answer.status = c.status;
        answer.reason = c.reason;
        answer.failure = c.failure;
        answer.fileMayHaveArrived = c.fileMayHaveArrived;
        answer.errorString = words;
        EXPECT_EQ(shipping::uploadFailureMessage(answer), c.message) << c.status << ' ' << int(c.failure);
    }
}

TEST_F(Upload, TheWindowShowsItsControlsInside)
{
    shipping::TPostssfDlog d(mailing, context.settings);
    d.Tag = 2;
    d.FormShow();
    const QImage shot = d.grab().toImage();
    EXPECT_EQ(shot.size(), QSize(975, 630) * shot.devicePixelRatio());
    for (QWidget* w : d.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&d) || w->objectName().startsWith(u"qt_"))
            continue;
        const QRect inside = QRect(w->mapTo(&d, QPoint(0, 0)), w->size());
        EXPECT_TRUE(QRect(0, 0, 975, 630).contains(inside)) << w->objectName().toStdString();
    }
    if (qEnvironmentVariableIsSet("ZELMORO_SHOT"))
        shot.save(qEnvironmentVariable("ZELMORO_SHOT"));
}

} // namespace
