// The upload of the pending manifest to the USPS parcel data exchange.
#include "shipping/upload.h"

#include "forms/forms.h"
#include "forms/widgets.h"
#include "jobdata/progress.h"
#include "jobdata/runstate.h"
#include "jobdata/settingslines.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/http.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "platform/webpages.h"
#include "platform/wholefile.h"
#include "shipping/manifest.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimeEdit>
#include <QTimer>
#include <memory>

namespace shipping {

namespace {

// One per process: where manifests go belongs to the program, not to a mailing (tests point it at
// a server of their own).
UploadEndpoint& endpointInUse()
{
    // Built on the first call and kept until the program ends. setUploadEndpoint assigns into this
    // same object, so a reference handed out earlier by uploadEndpoint sees the new values.
    static UploadEndpoint endpoint = defaultUploadEndpoint();
    return endpoint;
}

// Reads the pending manifest whole, as raw bytes. A file that cannot be opened throws
// platform::FileError with the path and the system's reason, so callers need no test of their own
// for a missing manifest.
QByteArray readPendingManifest(const jobdata::Mailing& mailing)
{
    const QString path = pendingManifestPath(mailing);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::FileError(
            QStringLiteral("The manifest %1 could not be read: %2").arg(path, file.errorString()));
    return file.readAll();
}

// Gives the header record as text, without its line feed; bytes that hold no line feed count as
// one line. Windows-1252 has one byte per character, so the 1-based field positions of the record
// hold in the decoded text too.
QString firstLineOf(const QByteArray& bytes)
{
    const qsizetype end = bytes.indexOf('\n');
    return platform::fromWindows1252(end < 0 ? bytes : bytes.left(end));
}

// Pads with a zero on the left, 7 becoming "07". A number of three or more digits would come back
// uncut, so the callers pass months, days, hours and minutes, which have two at most.
QString twoDigits(int n)
{
    return QString::number(n).rightJustified(2, u'0');
}

// The window shown while a manifest is on its way: what is sent, and Cancel, which stops the
// exchange (so do Escape and closing the window); it closes when the exchange has finished.
class UploadWait : public QDialog {
public:
    // Keeps a reference to the exchange, which must therefore outlive the window. It connects to
    // the exchange but does not start it; answerWhileWaiting does that afterwards.
    UploadWait(platform::HttpExchange& exchange, const QString& fileName, int timeoutMs, QWidget* parent)
        : QDialog(parent), m_exchange(exchange)
    {
        setObjectName(QStringLiteral("uploadWait"));
        setWindowTitle(QStringLiteral("Upload SSF File"));
        setWindowModality(Qt::ApplicationModal);
        setFixedSize(420, 150);
        forms::fillBackground(this, forms::windowColour);
        QFrame* box = forms::panel(this, QStringLiteral("uploadWaitPanel"), QRect(10, 10, 400, 90));
        // Rounds up to whole seconds, so the text does not promise less than the real limit: 30500
        // ms gives 31499 / 1000 = 31.
        const int seconds = (timeoutMs + 999) / 1000;
        QLabel* text =
            forms::textLabel(box,
                             QStringLiteral("Sending %1 to USPS. Zelmoro waits up to %2 seconds for the answer.")
                                 .arg(fileName)
                                 .arg(seconds),
                             QRect(10, 8, 380, 40), forms::robotoFont(10), forms::darkText, true);
        text->setObjectName(QStringLiteral("uploadWaitText"));
        auto* busy = new QProgressBar(box);
        busy->setRange(0, 0);  // no measure of the answer's coming: a moving bar
        busy->setTextVisible(false);
        busy->setGeometry(10, 58, 380, 18);
        QPushButton* cancel = forms::pushButton(this, QStringLiteral("cancelUploadBtn"), QStringLiteral("Cancel"),
                                                QRect(167, 113, 85, 27));
        // The two connections divide the work: Cancel only asks the exchange to stop, and the
        // exchange's finished signal is what closes the window. A cancelled exchange thus takes
        // the same way out as an answered one.
        connect(cancel, &QPushButton::clicked, this, &UploadWait::reject);
        connect(&exchange, &platform::HttpExchange::finished, this, &QDialog::accept);
    }

    // Leaves out QDialog::reject on purpose of the flow: the window stays up until the exchange
    // reports that it has finished. Calling the base method here would end exec while the exchange
    // is still running.
    void reject() override { m_exchange.cancel(); }

private:
    platform::HttpExchange& m_exchange;
};

// Runs the exchange while its wait window shows.
platform::HttpAnswer answerWhileWaiting(platform::HttpExchange& exchange, const QString& fileName, int timeoutMs,
                                        QWidget* parent)
{
    // The window must exist before the exchange starts, or a finished signal sent early would find
    // nobody connected to it.
    UploadWait wait(exchange, fileName, timeoutMs, parent);
    if (parent)
        forms::placeOver(&wait, parent->geometry(), 2);
    exchange.start();
    // The test comes before exec because an exchange that finishes inside start has already sent
    // its signal, and a window opened after that would wait for one that does not come. Should
    // exec return early, the loop shows the window again, so the answer is read only from a
    // finished exchange.
    while (!exchange.isFinished())
        wait.exec();
    return exchange.answer();
}

} // namespace

// Sets the URL alone; the time limit and the extra certificates keep the values that
// UploadEndpoint itself starts with.
UploadEndpoint defaultUploadEndpoint()
{
    UploadEndpoint e;
    e.url = QUrl(QStringLiteral("https://pdx.usps.com/api/manifests"));
    return e;
}

const UploadEndpoint& uploadEndpoint()
{
    return endpointInUse();
}

// Takes effect with the next postManifest. One already under way has put the endpoint's values
// into its own HttpPost before the exchange began.
void setUploadEndpoint(const UploadEndpoint& endpoint)
{
    endpointInUse() = endpoint;
}

// Cuts the twelve characters 78 to 89 out of the header record. It reads the file afresh on each
// call and passes on the FileError when there is no readable manifest.
QString pendingTransactionNumber(const jobdata::Mailing& mailing)
{
    return platform::charsFromTo(firstLineOf(readPendingManifest(mailing)), 78, 89);
}

// Leaves the pending manifest untouched and writes a copy whose header carries the expected
// delivery time. The result is a bare file name; postManifest puts the support folder in front of
// it again, so both must use the same folder.
QString writeDatedCopy(const jobdata::Mailing& mailing, const QDate& date, const QTime& time)
{
    QByteArray bytes = readPendingManifest(mailing);
    // Taken from the bytes as read, since it marks where the header ends and the untouched detail
    // records begin.
    const qsizetype end = bytes.indexOf('\n');
    QString header = firstLineOf(bytes);
    // Eight digits for the eight positions 38 to 45: 7 March 2025 becomes "20250307". fixedinsert
    // cuts or pads to the field, so the transaction number further right stays at 78 to 89.
    header = fixedinsert(QString::number(date.year()).rightJustified(4, u'0') + twoDigits(date.month())
                             + twoDigits(date.day()),
                         header, 38, 45);
    // Six digits for positions 46 to 51, with the seconds fixed at "00": 2:05 PM becomes "140500".
    header = fixedinsert(twoDigits(time.hour()) + twoDigits(time.minute()) + QStringLiteral("00"), header, 46, 51);
    // The name depends on the transaction number alone, so sending the same manifest again
    // replaces its earlier copy, whatever date was chosen.
    const QString name = QStringLiteral("ssf_") + platform::charsFromTo(header, 78, 89) + QStringLiteral(".manifest");
    // Only the header goes through text and back; the rest is joined on byte for byte. mid(end)
    // begins with the line feed itself, so none is added there, while a manifest of a single
    // unterminated line gets one.
    bytes = platform::toWindows1252(header) + (end < 0 ? QByteArray("\n") : bytes.mid(end));
    // One of the program's own files: a link planted at its name is replaced, never written through.
    platform::writeWholeFile(platform::folders().supportFolder + name, bytes, platform::AtLink::replace);
    return name;
}

// Sends a file of the support folder and returns when the exchange is over, with the wait window
// up meanwhile. A refusal or a broken connection comes back in the outcome, and message is filled
// only when the file was not accepted.
PostOutcome postManifest(const QString& fileName, const QString& user, const QString& password, int environment,
                         QWidget* parent)
{
    const UploadEndpoint& endpoint = uploadEndpoint();
    platform::HttpPost post;
    post.url = endpoint.url;
    post.extraCaCertificates = endpoint.extraCaCertificates;
    post.timeoutMs = endpoint.timeoutMs;
    post.user = user;
    post.password = password;
    // Environment 1 selects the test system, and any other value selects production, in step with
    // the numbers of getenvironment.
    post.form.fields = {{"environment", environment == 1 ? QByteArrayLiteral("TEM") : QByteArrayLiteral("PROD")},
                        {"filename", fileName.toUtf8()}};
    post.form.fileField = "multipartFile";
    post.form.fileName = fileName;
    post.form.filePath = platform::folders().supportFolder + fileName;

    platform::HttpExchange exchange(post);
    const platform::HttpAnswer answer = answerWhileWaiting(exchange, fileName, post.timeoutMs, parent);
    PostOutcome outcome;
    outcome.cancelled = answer.failure == platform::HttpAnswer::Failure::Cancelled;
    // Any status from 200 to 299 counts as accepted. A status of 0, where no HTTP answer came,
    // fails the test, and so does a redirect such as 302.
    outcome.accepted = answer.status >= 200 && answer.status < 300;
    if (!outcome.accepted)
        outcome.message = uploadFailureMessage(answer);
    return outcome;
}

// Chooses the text in order of certainty: the HTTP status if there is one, then the kind of
// failure, and last whether the file may have reached USPS.
QString uploadFailureMessage(const platform::HttpAnswer& answer)
{
    using Failure = platform::HttpAnswer::Failure;
    // A status other than 0 decides alone, even when the answer also carries a failure, because
    // USPS has then said what became of the file.
    if (answer.status != 0) {
        switch (answer.status) {
        case 400:
            return QStringLiteral("Your file was not accepted by USPS due to a message validation error. Please "
                                  "contact Zelmoro Software for help.");
        case 401:
            return QStringLiteral("Your file was not accepted by USPS because the user name or password is "
                                  "incorrect. Please correct and try again.");
        case 404:
            return QStringLiteral("Your file was not accepted by USPS due to a resources not found error. Please "
                                  "contact Zelmoro Software for help.");
        case 500:
            return QStringLiteral("Your file was not accepted by USPS due to a server problem at USPS.  Please try "
                                  "again later. Contact USPS support for the Business Customer Gateway if this "
                                  "problem continues.");
        default:
            // With status 503 and reason "Service Unavailable" the text ends "HTTP 503 Service
            // Unavailable." An empty reason would leave "HTTP 503 ." and the replace takes out the
            // blank before the full stop.
            return QStringLiteral("USPS answered HTTP %1 %2.")
                .arg(answer.status)
                .arg(QString::fromLatin1(answer.reason))
                .replace(QStringLiteral(" ."), QStringLiteral("."));
        }
    }
    switch (answer.failure) {
    // Decided before fileMayHaveArrived is looked at, so a user who cancels gets the cancel
    // message however much had been sent.
    case Failure::Cancelled:
        return uploadCancelledMessage;
    case Failure::Setup:
        return QStringLiteral("Sorry, your file was not sent: %1. Please contact Zelmoro Software for help.")
            .arg(answer.errorString);
    case Failure::File:
        return QStringLiteral("The file could not be read: %1").arg(answer.errorString);
    case Failure::Certificate:
        return QStringLiteral("Sorry, a secure connection to USPS could not be made: the server's certificate is "
                              "not trusted or is made out for another server. Your file was not sent.");
    // These kinds do not tell by themselves whether the file arrived, so they go on to the test
    // below the switch. A timeout before anything was sent ends in notConnectedMessage, a timeout
    // after that in noAnswerInTimeMessage, and a connection lost after that in
    // unreadableAnswerMessage.
    case Failure::Timeout:
    case Failure::Connection:
    case Failure::Unreadable:
    case Failure::None:
        break;
    }
    // Once any of the file went out, USPS may hold it whatever became of the connection: sending it
    // again on the word that it was not sent would give USPS the mailing twice.
    if (answer.fileMayHaveArrived)
        return answer.failure == Failure::Timeout ? noAnswerInTimeMessage : unreadableAnswerMessage;
    // Reached only when the answer rules out that the file arrived, so this message can say that
    // sending again is in order without risk of a double mailing.
    return notConnectedMessage;
}

// ---- the window ----

namespace {

const QString signUpText = QStringLiteral(
    "If you do not have a login, you must sign up for one at the USPS Business Customer Gateway, "
    "https://gateway.usps.com. You must also sign up for the Parcel Data Exchange (PDX) service on the gateway.");

} // namespace

// Builds and places the controls but fills in no values; FormShow does that once Tag is set. The
// size 975 by 630 appears in the window, the scroll box, its content and the call to
// fitToWorkArea, and has to be changed in all of them together.
TPostssfDlog::TPostssfDlog(const jobdata::Mailing& mailing, jobdata::Settings& settings, QWidget* mainWindow)
    : QDialog(mainWindow), m_mailing(mailing), m_settings(settings), m_main(mainWindow)
{
    setObjectName(QStringLiteral("postssfDlog"));
    setWindowTitle(QStringLiteral("Upload SSF File"));
    setFixedSize(975, 630);
    forms::fillBackground(this, forms::windowColour);

    QScrollArea* box = forms::makeScrollBox(this);
    box->setObjectName(QStringLiteral("VertScrollBox1"));
    box->setGeometry(0, 0, 975, 630);
    // Made without a parent because setWidget hands it over to the scroll area, which then deletes
    // it.
    auto* content = new QWidget;
    content->setFixedSize(975, 630);
    box->setWidget(content);

    const QFont body = forms::robotoFont(10);
    const QColor& ink = forms::darkText;

    QFrame* headingPanel = forms::panel(content, QStringLiteral("headingPanel"), QRect(265, 8, 445, 45));
    QLabel* heading = forms::textLabel(headingPanel, QStringLiteral("Upload Tracking File to USPS"),
                                       QRect(0, 0, 445, 28), forms::robotoFont(16), ink);
    heading->setObjectName(QStringLiteral("Heading"));
    heading->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QLabel* sub = forms::textLabel(headingPanel,
                                   QStringLiteral("You should upload this file before USPS receives your shipment."),
                                   QRect(0, 27, 445, 16), forms::robotoFont(8), ink);
    sub->setObjectName(QStringLiteral("Subheading"));
    sub->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    QFrame* main = forms::panel(content, QStringLiteral("mainPanel"), QRect(265, 65, 445, 492));
    forms::textLabel(main, QStringLiteral("SSF transaction number (from postage statement):"), QRect(20, 27, 300, 18),
                     body, ink);
    // Empty until FormShow reads the number from the pending manifest.
    ssffilelabel = forms::textLabel(main, QString(), QRect(320, 27, 115, 18), forms::robotoFont(10, true), ink);
    ssffilelabel->setObjectName(QStringLiteral("ssffilelabel"));
    forms::textLabel(main, QStringLiteral("Your Login infomation for the USPS Business Customer Gateway:"),
                     QRect(20, 57, 415, 18), body, ink);
    forms::textLabel(main, QStringLiteral("User name:"), QRect(60, 97, 100, 18), body, ink);
    bcgusername = new QLineEdit(main);
    bcgusername->setObjectName(QStringLiteral("bcgusername"));
    bcgusername->setGeometry(167, 95, 114, 21);
    forms::textLabel(main, QStringLiteral("Password:"), QRect(60, 134, 100, 18), body, ink);
    bcgpassword = new QLineEdit(main);
    bcgpassword->setObjectName(QStringLiteral("bcgpassword"));
    bcgpassword->setEchoMode(QLineEdit::Password);
    bcgpassword->setGeometry(167, 132, 114, 21);
    savepassword = new QCheckBox(QStringLiteral("save password?"), main);
    savepassword->setObjectName(QStringLiteral("savepassword"));
    savepassword->setFont(body);
    savepassword->setGeometry(167, 164, 200, 20);
    QLabel* signup = forms::textLabel(main, signUpText, QRect(60, 188, 370, 68), forms::robotoFont(9), ink, true);
    signup->setObjectName(QStringLiteral("signuplabel"));
    forms::textLabel(main,
                     QStringLiteral("Approximately when do you expect to deliver your shipment to the post office?:"),
                     QRect(20, 261, 415, 36), body, ink, true);
    datepicker = new QDateEdit(main);
    datepicker->setObjectName(QStringLiteral("datepicker"));
    datepicker->setCalendarPopup(true);
    datepicker->setDisplayFormat(QStringLiteral("MMMM d, yyyy"));
    datepicker->setGeometry(60, 304, 208, 22);
    timepicker = new QTimeEdit(main);
    timepicker->setObjectName(QStringLiteral("timepicker"));
    timepicker->setDisplayFormat(QStringLiteral("h:mm AP"));
    timepicker->setGeometry(298, 304, 100, 22);
    environment = new QGroupBox(QStringLiteral("Which USPS file upload type do you want to use?"), main);
    environment->setObjectName(QStringLiteral("environment"));
    environment->setFont(body);
    environment->setGeometry(15, 359, 420, 103);
    // Both radio buttons are children of the group box, which makes them exclusive: checking one
    // unchecks the other. setenvironment and getenvironment rely on that.
    submit = new QRadioButton(
        QStringLiteral("USPS production environment - Use this when submitting a mailing file."), environment);
    submit->setObjectName(QStringLiteral("submit"));
    submit->setFont(forms::robotoFont(8));
    submit->setGeometry(10, 24, 405, 30);
    tem = new QRadioButton(
        QStringLiteral("USPS test environment (\"TEM\") - Use this only when submitting a test file."), environment);
    tem->setObjectName(QStringLiteral("tem"));
    tem->setFont(forms::robotoFont(8));
    tem->setGeometry(10, 60, 405, 30);
    submit->setChecked(true);

    sendBtn = forms::pushButton(content, QStringLiteral("sendBtn"), QStringLiteral("Send File to USPS"),
                                QRect(330, 595, 130, 27));
    helpbtn = forms::pushButton(content, QStringLiteral("helpbtn"), QStringLiteral("Get Help"), QRect(534, 595, 85, 27));
    cancelbtn = forms::pushButton(content, QStringLiteral("cancelbtn"), QStringLiteral("Cancel"),
                                  QRect(643, 595, 85, 27));
    connect(sendBtn, &QPushButton::clicked, this, &TPostssfDlog::sendbtnClick);
    connect(helpbtn, &QPushButton::clicked, this, &TPostssfDlog::HelpBtnClick);
    connect(cancelbtn, &QPushButton::clicked, this, &TPostssfDlog::CancelBtnClick);

    // A screen lower than the window: the content scrolls.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QWidget* barRect = forms::makeScrollBarRect(this);
        forms::fitToWorkArea({this, box, barRect, 975, 630, 0, Qt::ScrollBarAsNeeded},
                             screen->availableGeometry().height());
    }
}

// Takes 0 for production and 1 for test; any other number leaves the choice as it is.
void TPostssfDlog::setenvironment(int n)
{
    if (n == 0)
        submit->setChecked(true);
    else if (n == 1)
        tem->setChecked(true);
}

// Looking at one button is enough, since the two exclude each other and the constructor checks
// production to begin with.
int TPostssfDlog::getenvironment() const
{
    return tem->isChecked() ? 1 : 0;
}

// Called by showUploadDialog before exec, after Tag is set. With Tag at 0 or below it only places
// the window and sets the focus. Otherwise it also reads the pending manifest, so a FileError can
// leave here before the window is seen.
void TPostssfDlog::FormShow()
{
    if (m_main)
        forms::placeOver(this, m_main->geometry(), 2);
    if (Tag > 0) {
        setWindowTitle(jobdata::programTitle + QStringLiteral(" - Upload Tracking File"));
        bcgusername->setText(jobdata::prefs::uploadUser.text(m_settings));
        bcgpassword->setText(jobdata::prefs::uploadPassword.text(m_settings));
        savepassword->setChecked(jobdata::prefs::keepPassword.isTrue(m_settings));
        // A test run is tied to the test environment whatever the settings say. Disabling the
        // group does not uncheck the button, so getenvironment still returns 1.
        if (m_mailing.uspsTestMode) {
            setenvironment(1);
            environment->setEnabled(false);
        } else {
            environment->setEnabled(true);
            const QString saved = jobdata::prefs::uploadEnvironment.text(m_settings);
            // Only a saved "1" brings back the test environment; a setting that is blank or holds
            // something else means production.
            setenvironment(saved == u"1" ? 1 : 0);
        }
        const QDateTime now = platform::now();
        datepicker->setDate(now.date());
        // Drops the seconds, which the field does not show and the header record carries as "00".
        timepicker->setTime(QTime(now.time().hour(), now.time().minute()));
        ssffilelabel->setText(pendingTransactionNumber(m_mailing));
    }
    bcgusername->setFocus();
}

// Checks the login and closes the window with result 1; nothing is sent yet. Each early return
// keeps the window open with the focus in the field that is empty.
void TPostssfDlog::sendbtnClick()
{
    if (bcgusername->text().isEmpty()) {
        platform::warning(QStringLiteral("You must fill in your user name for the USPS Business Customer Gateway."));
        bcgusername->setFocus();
        forms::blink(bcgusername, forms::UserInput::HeldBack);
        return;
    }
    if (bcgpassword->text().isEmpty()) {
        platform::warning(
            QStringLiteral("You must fill in your user password for the USPS Business Customer Gateway."));
        bcgpassword->setFocus();
        forms::blink(bcgpassword, forms::UserInput::HeldBack);
        return;
    }
    // Ends exec in showUploadDialog, which passes the 1 on to FormClose, where the sending begins.
    done(1);
}

void TPostssfDlog::CancelBtnClick()
{
    reject();
}

void TPostssfDlog::HelpBtnClick()
{
    platform::helpReader(QStringLiteral("upload.html"));
}

// Runs after exec has returned, while the dialog and its fields still exist. Only result 1 sends;
// any other counts as cancelled and changes neither the settings nor the pending manifest.
void TPostssfDlog::FormClose(int result)
{
    if (result == 1) {
        hide();
        jobdata::prefs::uploadUser.set(m_settings, bcgusername->text());
        const bool keep = savepassword->isChecked();
        // With the box unticked an empty text is stored, which also wipes a password kept from an
        // earlier upload.
        jobdata::prefs::uploadPassword.set(m_settings, keep ? bcgpassword->text() : QString());
        jobdata::prefs::keepPassword.set(m_settings, keep ? QStringLiteral("t") : QStringLiteral("f"));
        jobdata::prefs::uploadEnvironment.set(m_settings, QString::number(getenvironment()));
        // Saved before the sending starts, so the login and choices are kept even when USPS
        // refuses the file or the user cancels on the way.
        m_settings.prefsList.save();
        // The file can hold the password: only its owner may read it.
        QFile::setPermissions(m_settings.prefsList.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QDateTime when(datepicker->date(), timepicker->time());
        // The dated copy is written first, as the argument. If that throws, nothing has been sent
        // and the pending manifest is still there.
        postSsfFile(writeDatedCopy(m_mailing, when.date(), when.time()));
    } else {
        jobdata::Envelope(5);
        jobdata::addStatusLine(QStringLiteral("Upload Cancelled"));
    }
    // Cleared last, because postSsfFile reads Tag to choose how it reports.
    Tag = 0;
}

// Sends the dated copy and, once it is accepted, deletes the pending manifest it was made from.
// The copy itself stays in the support folder.
void TPostssfDlog::postSsfFile(const QString& fileName)
{
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    const QString line = QStringLiteral("Sending SSF File to USPS");
    // A Tag of 1 adds a new status line; other values set the status text instead.
    if (Tag == 1)
        jobdata::addStatusLine(line);
    else
        jobdata::setStatusText(line);
    jobdata::Envelope(5);
    // The login comes from the fields and not from the settings, where the password is blank
    // unless the user chose to keep it. The wait window goes over the main window, as this dialog
    // is already hidden.
    const PostOutcome outcome =
        postManifest(fileName, bcgusername->text(), bcgpassword->text(), getenvironment(), m_main);
    for (int frame = 4; frame >= 0; --frame)
        jobdata::Envelope(frame);
    // Qt keeps override cursors on a stack, so the one set above needs exactly one restore, done
    // here before any message box opens.
    QGuiApplication::restoreOverrideCursor();
    // Does not return: a cancelled upload goes on to the test below, which shows its message as
    // well.
    if (outcome.cancelled)
        jobdata::addStatusLine(QStringLiteral("Upload Cancelled"));
    // Leaving here keeps the pending manifest, so the same mailing can be sent again.
    if (!outcome.accepted) {
        platform::warning(outcome.message);
        return;
    }
    platform::information(acceptedMessage);
    // Must come after the acceptance test, since the pending manifest is what a further attempt
    // would be made from.
    QFile::remove(pendingManifestPath(m_mailing));
}

// Takes the dialog through its fixed order: Tag, FormShow, exec, FormClose. The result 1 means
// that the user chose to send, not that USPS accepted; the acceptance is told to the user by
// postSsfFile.
int showUploadDialog(QWidget* mainWindow, const jobdata::Mailing& mailing, jobdata::Settings& settings, int tag)
{
    TPostssfDlog dialog(mailing, settings, mainWindow);
    // Has to precede FormShow, which fills the fields only for a Tag above 0.
    dialog.Tag = tag;
    dialog.FormShow();
    // Stays 0 in an unattended run, which leads FormClose into its cancelled branch.
    int result = 0;
    if (platform::runIsUnattended()) {
        // Nobody is at the screen to give the login: the upload counts as cancelled.
        platform::warning(QStringLiteral("Sorry, no one is at the screen to give the login for the USPS Business "
                                         "Customer Gateway, so the file was not sent. It stays ready to send from "
                                         "the File menu."));
    } else {
        result = dialog.exec();
    }
    dialog.FormClose(result);
    return result == 1 ? 1 : 0;
}

} // namespace shipping
