#pragma once
// A stand-in for the USPS parcel data exchange, run by the tests on 127.0.0.1 over TLS with a
// certificate authority and server certificate the test makes itself. It plays each answer USPS
// may give: it accepts, refuses with a status, asks for the login first, never answers, or breaks
// the connection once it has read the request.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QString>
#include <QTemporaryDir>
#include <vector>

namespace testsupport {

// A certificate authority and a server certificate for 127.0.0.1 signed by it, made with the
// openssl command in a temporary folder.
struct TestCertificates {
    QSslCertificate ca;
    QSslCertificate server;
    QSslKey serverKey;
    QString error;  // empty when made
};
TestCertificates makeTestCertificates();

// One request as the server read it.
struct ReceivedRequest {
    QByteArray method;
    QByteArray path;
    QMap<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
    // The parts of a multipart/form-data body, by the name in their Content-Disposition.
    QMap<QByteArray, QByteArray> parts;
    QMap<QByteArray, QByteArray> partFileNames;
    QList<QByteArray> partOrder;
};

class ExchangeServer : public QObject {
    Q_OBJECT
public:
    enum class Behaviour {
        Accept,        // 200 at once, without asking for a login
        Status,        // answers with status() at once
        Challenge,     // 401 until the request carries the expected login, then 200
        Silent,        // reads the request and never answers
        Break,         // reads the request and closes the connection
        Garbled,       // answers with bytes that are no HTTP answer
        StatusThenBreak,  // sends the status line alone ("HTTP/1.1 <status> <reason>") and breaks the connection
        Flood,         // answers 200 with a body of floodBytes, sent as fast as the client takes it
    };

    explicit ExchangeServer(const TestCertificates& certificates);
    bool start();  // listens on 127.0.0.1, a free port
    QString url() const;

    void setBehaviour(Behaviour b, int status = 200, QByteArray reason = "OK");
    void setExpectedLogin(const QByteArray& user, const QByteArray& password);

    const std::vector<ReceivedRequest>& requests() const { return m_requests; }
    // Flood: how much of the answer's body to offer, and how much of it went out before the client
    // closed the connection.
    qint64 floodBytes = 256 * 1024 * 1024;
    qint64 floodSent() const { return m_floodSent; }

private:
    void serve(QSslSocket* socket);
    void answer(QSslSocket* socket, int status, const QByteArray& reason, const QByteArray& extraHeaders = {});

    // Before the server, so that the sockets it owns go while their buffers still exist.
    QMap<QSslSocket*, QByteArray> m_buffers;
    QSslServer m_server;
    Behaviour m_behaviour = Behaviour::Accept;
    int m_status = 200;
    QByteArray m_reason = "OK";
    QByteArray m_expectedAuthorization;
    std::vector<ReceivedRequest> m_requests;
    qint64 m_floodSent = 0;
};

} // namespace testsupport
