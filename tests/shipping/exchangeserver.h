#pragma once
// A stand-in for the USPS parcel data exchange, run by the tests on 127.0.0.1 over TLS with a
// certificate authority and server certificate the test makes itself. It plays each answer USPS
// may give: it accepts, refuses with a status, asks for the login first, never answers, trickles
// its answer, sends interim answers (100 Continue) before the final one, or breaks the connection
// once it has read the request, or before the secure connection is made. It can also present a
// certificate made out for another host, or one it signed itself. Like a server that serves several names, it refuses with 400 a
// request whose Host header does not name its address and port.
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
// openssl command in a temporary folder; beside them, with the same key, a certificate the
// authority made out for another host name and one for 127.0.0.1 that signs itself.
struct TestCertificates {
    QSslCertificate ca;
    QSslCertificate server;
    QSslCertificate otherHost;
    QSslCertificate selfSigned;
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
        Trickle,       // answers 200 with a status line padded to trickleBytes, sent a byte every paceMs
        DropAtConnect,   // closes each connection as soon as it is made, before the secure connection
        StallAtConnect,  // takes each connection and never starts the secure connection
    };
    // Which certificate the server shows.
    enum class Identity {
        Own,         // made out for 127.0.0.1 by the test authority
        OtherHost,   // made out for another host name by the test authority
        SelfSigned,  // made out for 127.0.0.1, signed by itself
    };

    explicit ExchangeServer(const TestCertificates& certificates, Identity identity = Identity::Own);
    bool start();  // listens on 127.0.0.1, a free port
    QString url() const;

    void setBehaviour(Behaviour b, int status = 200, QByteArray reason = "OK");
    void setExpectedLogin(const QByteArray& user, const QByteArray& password);
    // How many "100 Continue" answers go before each answer, one every paceMs.
    void setInterimAnswers(int count) { m_interimAnswers = count; }

    // The pace of interim answers and of a trickled answer; how long a trickled answer is.
    int paceMs = 100;
    int trickleBytes = 150;
    // What a Garbled server answers before it closes the connection.
    QByteArray garbledAnswer = "ZZ9 PLURAL Z ALPHA\r\n\r\n<html>200 OK</html>";

    const std::vector<ReceivedRequest>& requests() const { return m_requests; }
    // Flood: how much of the answer's body to offer, and how much of it went out before the client
    // closed the connection.
    qint64 floodBytes = 256 * 1024 * 1024;
    qint64 floodSent() const { return m_floodSent; }

signals:
    // A request was read whole (before it is answered).
    void requestReceived();

private:
    void serve(QSslSocket* socket);
    // Answers the request after the interim answers asked for.
    void respond(QSslSocket* socket, const ReceivedRequest& request);
    void respondNow(QSslSocket* socket, const ReceivedRequest& request);
    void answer(QSslSocket* socket, int status, const QByteArray& reason, const QByteArray& extraHeaders = {});
    // Writes the bytes one at a time, one every paceMs.
    void trickle(QSslSocket* socket, const QByteArray& bytes);

    // Takes the connections: over TLS, or, before any secure connection, dropped or held.
    class Listener : public QSslServer {
    public:
        Behaviour* behaviour = nullptr;

    protected:
        void incomingConnection(qintptr descriptor) override;
    };

    // Before the server, so that the sockets it owns go while their buffers still exist.
    QMap<QSslSocket*, QByteArray> m_buffers;
    Listener m_server;
    Behaviour m_behaviour = Behaviour::Accept;
    int m_status = 200;
    QByteArray m_reason = "OK";
    QByteArray m_expectedAuthorization;
    std::vector<ReceivedRequest> m_requests;
    qint64 m_floodSent = 0;
    int m_interimAnswers = 0;
};

} // namespace testsupport
