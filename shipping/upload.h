#pragma once
// Sending the pending manifest to USPS: the dated copy that carries the date and time of mailing,
// the HTTPS post to the parcel data exchange, what USPS's answers mean to the user, and the upload
// window that asks for the login, the environment and the date of mailing.
#include "jobdata/mailing.h"
#include "jobdata/settings.h"
#include "platform/http.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QTime>
#include <QUrl>

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;

namespace shipping {

// Where manifests are posted, which certificate authorities are trusted besides the system's
// (tests add their own; verification is never switched off), and how long the whole exchange may
// take.
struct UploadEndpoint {
    QUrl url;
    QList<QSslCertificate> extraCaCertificates;
    int timeoutMs = 100000;
};
const UploadEndpoint& uploadEndpoint();
void setUploadEndpoint(const UploadEndpoint& endpoint);
// The endpoint of the USPS parcel data exchange.
UploadEndpoint defaultUploadEndpoint();

// The transaction number of the mailing's pending manifest: characters 78-89 of its first line.
QString pendingTransactionNumber(const jobdata::Mailing& mailing);
// Writes supportFolder + "ssf_" + transaction number + ".manifest": the mailing's pending manifest
// with the date of mailing (YYYYMMDD) at header positions 38-45 and the time (HHMM00) at 46-51.
// Returns its file name without folder. Throws platform::FileError.
QString writeDatedCopy(const jobdata::Mailing& mailing, const QDate& date, const QTime& time);

// The outcome of one post.
struct PostOutcome {
    bool accepted = false;   // USPS answered with a 2xx status
    bool cancelled = false;  // the user stopped the upload before USPS's final answer
    QString message;         // what the user is told; empty when accepted
};
// Posts the file (in the support folder) as a multipart form: "environment" ("PROD" for 0, "TEM"
// for 1), "filename" and the file part "multipartFile". The file goes out in one request (a
// second only as the answer to the server's request for the login, which carries it); a 2xx
// status line is an acceptance even when the connection breaks after it. While it waits for the
// answer, a failure or the end of the endpoint's time, a window over `parent` says what is sent
// and offers Cancel, the other windows kept drawing.
PostOutcome postManifest(const QString& fileName, const QString& user, const QString& password, int environment,
                         QWidget* parent = nullptr);
// What the user is told after stopping an upload: the file may have gone out already.
inline const QString uploadCancelledMessage = QStringLiteral(
    "The upload was cancelled. If your file had already gone out, USPS may have it: please look for it on the "
    "Parcel Data Exchange of the USPS Business Customer Gateway before you send it again.");
// What the user is told when the file may have reached USPS but no answer says what USPS did with
// it: it is not to be sent again before the user has looked.
inline const QString noAnswerInTimeMessage = QStringLiteral(
    "Sorry, USPS did not answer in time, so Zelmoro cannot tell whether your file was accepted. Please look for "
    "it on the Parcel Data Exchange of the USPS Business Customer Gateway before you send it again.");
inline const QString unreadableAnswerMessage = QStringLiteral(
    "Sorry, the connection to USPS broke off or its answer could not be read after your file went out, so "
    "Zelmoro cannot tell whether your file was accepted. Please look for it on the Parcel Data Exchange of the "
    "USPS Business Customer Gateway before you send it again.");
// What the user is told when nothing of the file reached USPS because no connection could be made
// or it broke off before the file went out.
inline const QString notConnectedMessage = QStringLiteral(
    "Sorry, your file could not be sent. Make sure your computer is connected to the Internet. If it is, make "
    "sure your firewall is not preventing the file from being sent.");
// The message the user sees for an answer that is no acceptance. It is chosen by the kind of
// failure and the HTTP status alone; the transfer's own words (which hold port numbers and
// milliseconds) are never searched for a status.
QString uploadFailureMessage(const platform::HttpAnswer& answer);

inline const QString acceptedMessage = QStringLiteral(
    "Your file has been accepted by USPS.\r\rYou can check for a response file from USPS on the Customer "
    "Outbound Files section of the Parcel Data Exchange of the USPS Business Customer Gateway, typically "
    "after about an hour.");

// The upload window for the manifest of a mailing, which must outlive it, as must the settings it
// shows the login from and saves it to. Tag 1: after the labels were printed; 2: from the upload
// command.
class TPostssfDlog : public QDialog {
    Q_OBJECT
public:
    TPostssfDlog(const jobdata::Mailing& mailing, jobdata::Settings& settings, QWidget* mainWindow = nullptr);

    int Tag = 0;

    void FormShow();
    // Checks the login; accepts the dialog when both parts are filled in.
    void sendbtnClick();
    void CancelBtnClick();
    void HelpBtnClick();
    // After the dialog closed with the given result: saves the login, writes the dated copy and
    // posts it (result 1), or notes the cancel.
    void FormClose(int result);
    void postSsfFile(const QString& fileName);

    void setenvironment(int n);
    int getenvironment() const;

    QLineEdit* bcgusername = nullptr;
    QLineEdit* bcgpassword = nullptr;
    QCheckBox* savepassword = nullptr;
    QDateEdit* datepicker = nullptr;
    QTimeEdit* timepicker = nullptr;
    QGroupBox* environment = nullptr;
    QRadioButton* submit = nullptr;
    QRadioButton* tem = nullptr;
    QLabel* ssffilelabel = nullptr;
    QPushButton* sendBtn = nullptr;
    QPushButton* helpbtn = nullptr;
    QPushButton* cancelbtn = nullptr;

private:
    // The mailing whose manifest is sent: a USPS test run may only go to the test environment.
    const jobdata::Mailing& m_mailing;
    // The login, the environment chosen last and whether the password is kept (prefs.dat).
    jobdata::Settings& m_settings;
    QWidget* m_main;
};

// Shows the upload window of the mailing's manifest modally with the given Tag; 1 when the user
// sent the manifest.
int showUploadDialog(QWidget* mainWindow, const jobdata::Mailing& mailing, jobdata::Settings& settings, int tag);

} // namespace shipping
