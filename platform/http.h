#pragma once
// Posting one form over HTTPS, for a file that must reach the server at most once. The request is
// sent once; only a refusal that asks for the login (401 with a Basic challenge) makes a second
// request, which carries the login. The server's certificate is always verified. Of the answer only
// the status line and the headers are read, never more than a few kilobytes whatever the server
// sends, and a status line read whole stands even when the connection breaks right after it.
#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

namespace platform {

// A multipart/form-data body: text fields in order, then one file part read from disk as it is sent.
struct FormField {
    QByteArray name;
    QByteArray value;
};
struct HttpForm {
    QList<FormField> fields;
    QByteArray fileField;  // the form name of the file part
    QString fileName;      // the file name the part carries
    QString filePath;      // where its content is read from
};

struct HttpPost {
    QUrl url;
    HttpForm form;
    QString user;  // the login, sent only when the server asks for it
    QString password;
    QList<QSslCertificate> extraCaCertificates;  // trusted besides the system's
    int timeoutMs = 100000;                      // the longest wait for the server between two signs of life
};

struct HttpAnswer {
    enum class Failure {
        None,        // a status line was read
        Timeout,     // the server went silent before its status line
        Tls,         // no secure connection (a certificate not trusted, a failed handshake): nothing was sent
        Connection,  // refused, not found, or broken before the status line
        Unreadable,  // the server answered something that is no HTTP status line
        File,        // the file to send could not be read: nothing was sent
    };
    int status = 0;     // the status of the status line; 0 when none was read
    QByteArray reason;  // its reason phrase, printable ASCII, at most 100 characters
    Failure failure = Failure::None;
    QString errorString;  // the system's words for a Tls, Connection or File failure
};

// The most of an answer that is read: the status line and headers of any real answer fit.
inline constexpr qint64 largestAnswerHead = 64 * 1024;

// Posts the form; blocks (running the event loop without user input) until the answer, a failure
// or the time-out.
HttpAnswer postForm(const HttpPost& post);

} // namespace platform
