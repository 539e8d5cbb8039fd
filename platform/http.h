#pragma once
// Posting one form over HTTPS, for a file that must reach the server at most once. The request is
// sent once; only a refusal that asks for the login (401 with a Basic challenge) makes a second
// request, which carries the login. The server's certificate is always verified. Of the answer only
// the status line and the headers are read, never more than a few kilobytes whatever the server
// sends, and a status line read whole stands even when the connection breaks right after it.
// Interim answers (1xx) are passed over: the final status decides. One deadline covers the whole
// exchange, both requests included, however slowly the server trickles its bytes.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <atomic>
#include <memory>
#include <thread>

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
    int timeoutMs = 100000;                      // the longest the whole exchange may take
};

struct HttpAnswer {
    enum class Failure {
        None,         // a status line was read
        Timeout,      // no final status line before the deadline
        Certificate,  // the server's certificate is not trusted or not made out for its host: nothing was sent
        Connection,   // not made, broken before the status line, or a handshake that failed
        Unreadable,   // the server answered something that is no HTTP status line
        File,         // the file to send could not be read
        Cancelled,    // the user stopped the exchange before its final status line
        Setup,        // libcurl is missing or refused a setting: nothing was sent
    };
    int status = 0;     // the status of the final status line; 0 when none was read
    QByteArray reason;  // its reason phrase, printable ASCII, at most 100 characters
    Failure failure = Failure::None;
    // Without a status line: whether any byte of the request's body was handed to the transfer, so
    // that the server may hold the whole file although no answer told what it did with it.
    bool fileMayHaveArrived = false;
    QString errorString;  // the transfer's words for the failure, for a log; never searched
};

// Makes every later exchange meet libcurl refusing one setting, as a libcurl too old to know it
// does (0 lets every setting through again). For tests: each setting's result must be checked.
void refuseHttpSettingForTests(int curlOption);

// The most of an answer that is read: the status line and headers of any real answer fit.
inline constexpr qint64 largestAnswerHead = 64 * 1024;

// One post, run on a thread of its own so that the windows stay responsive while it waits for the
// server; finished() comes through the event loop of the thread that made the exchange.
class HttpExchange : public QObject {
    Q_OBJECT
public:
    explicit HttpExchange(HttpPost post, QObject* parent = nullptr);
    // Stops a post still running and waits for its thread.
    ~HttpExchange() override;

    void start();
    // Stops the exchange as soon as its thread notices (at once, also while it waits for the
    // server); it then finishes as Cancelled unless its final status line was read already.
    void cancel();
    bool isFinished() const { return m_finished; }
    // The outcome, once finished.
    const HttpAnswer& answer() const { return m_answer; }

signals:
    void finished();

private:
    void run();

    struct Transfers;
    HttpPost m_post;
    std::unique_ptr<Transfers> m_transfers;
    std::atomic<bool> m_cancelled = false;
    std::thread m_thread;
    HttpAnswer m_answer;
    bool m_finished = false;
};

} // namespace platform
