/*
 * Runs a small scripted HTTP server over TLS on the local host and makes the certificates it
 * needs. A connection enters through Listener, which either passes it to the TLS handshake or
 * keeps it as a plain socket; after the handshake, serve() gathers bytes per socket, cuts whole
 * requests out of them and records each one. respond() then puts any interim answers first, and
 * respondNow() plays the final one. The current behaviour is shared state, read afresh at connect,
 * after a request is read and when it is answered, so a change can reach connections already open.
 * Make the certificates and check their error first, and call start() before url(), which needs
 * the port.
 */
#include "exchangeserver.h"

#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

namespace testsupport {

namespace {

// A file that cannot be opened gives an empty array; the certificate or key built from it is then
// null, which makeTestCertificates() checks for at its end.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs openssl with the arguments in the folder; the error text, or empty.
QString openssl(const QString& folder, const QStringList& args)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral("openssl"), args);
    // A missing openssl program also ends here, because waitForFinished() returns false for a
    // process that never started.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("openssl %1 failed: %2").arg(args.join(u' '), QString::fromLocal8Bit(p.readAllStandardError()));
    return QString();
}

// Splits a multipart/form-data body at its boundary.
void readParts(ReceivedRequest& r)
{
    const QByteArray type = r.headers.value("content-type");
    const qsizetype at = type.indexOf("boundary=");
    if (at < 0)
        return;
    // The 9 skips "boundary=". A quoted value such as "abc" has its closing quote at index 4, so
    // mid(1, 3) leaves abc.
    QByteArray boundary = type.mid(at + 9);
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.indexOf('"', 1) - 1);
    const QByteArray delimiter = "--" + boundary;
    qsizetype pos = r.body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        // Two dashes straight after the delimiter mark the end of the whole body.
        if (r.body.mid(pos, 2) == "--")
            break;
        pos += 2;  // CR LF after the delimiter
        const qsizetype headEnd = r.body.indexOf("\r\n\r\n", pos);
        // The line break before a delimiter belongs to the delimiter, so searching for both
        // together keeps it out of the part's content.
        const qsizetype next = r.body.indexOf("\r\n" + delimiter, headEnd);
        // A part without a blank line after its head, or without a following delimiter, is
        // dropped; the parts read before it stay.
        if (headEnd < 0 || next < 0)
            break;
        const QByteArray head = r.body.mid(pos, headEnd - pos);
        const QByteArray content = r.body.mid(headEnd + 4, next - headEnd - 4);
        QByteArray name;
        QByteArray fileName;
        for (const QByteArray& line : head.split('\n')) {
            const QByteArray l = line.trimmed();
            if (!l.toLower().startsWith("content-disposition:"))
                continue;
            // The first match counts, so name must stand before filename, whose own text also
            // contains name=".
            const qsizetype n = l.indexOf("name=\"");
            if (n >= 0)
                name = l.mid(n + 6, l.indexOf('"', n + 6) - n - 6);
            const qsizetype f = l.indexOf("filename=\"");
            if (f >= 0)
                fileName = l.mid(f + 10, l.indexOf('"', f + 10) - f - 10);
        }
        // A repeated name replaces the earlier content here, while partOrder keeps an entry for
        // each occurrence.
        r.parts.insert(name, content);
        r.partOrder.append(name);
        if (!fileName.isEmpty())
            r.partFileNames.insert(name, fileName);
        // Skips only the line break, so that pos is back on a delimiter, as the top of the loop
        // expects.
        pos = next + 2;
    }
}

} // namespace

TestCertificates makeTestCertificates()
{
    TestCertificates out;
    QTemporaryDir dir;
    const QString d = dir.path();
    // The extensions come from these files because "openssl x509 -req" is not told to copy any
    // from the request. The subjectAltName is what a client compares with the host it called, so
    // it is what sets the two identities apart.
    QFile ext(d + QStringLiteral("/server.ext"));
    ext.open(QIODevice::WriteOnly);
    ext.write("basicConstraints=CA:FALSE\nsubjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\n");
    ext.close();
    QFile otherExt(d + QStringLiteral("/other.ext"));
    otherExt.open(QIODevice::WriteOnly);
    otherExt.write("basicConstraints=CA:FALSE\nsubjectAltName=DNS:pdx.example.com\nextendedKeyUsage=serverAuth\n");
    otherExt.close();
    // The order matters: each step reads files that earlier ones wrote. The last step, for
    // instance, needs the server.csr and server.key of the second.
    const QList<QStringList> steps = {
        {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
         "-subj", "/CN=Exchange Test CA", "-addext", "basicConstraints=critical,CA:TRUE",
         "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
        {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr", "-subj",
         "/CN=127.0.0.1"},
        {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out",
         "server.pem", "-days", "2", "-extfile", "server.ext"},
        // The same key, made out by the same authority for another host name.
        {"req", "-new", "-key", "server.key", "-out", "other.csr", "-subj", "/CN=pdx.example.com"},
        {"x509", "-req", "-in", "other.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out",
         "other.pem", "-days", "2", "-extfile", "other.ext"},
        // The same key, for 127.0.0.1, signed by itself.
        {"x509", "-req", "-in", "server.csr", "-signkey", "server.key", "-out", "self.pem", "-days", "2", "-extfile",
         "server.ext"},
    };
    for (const QStringList& step : steps) {
        out.error = openssl(d, step);
        if (!out.error.isEmpty())
            return out;
    }
    // Everything is loaded into memory here, as the temporary folder is deleted when the function
    // returns.
    out.ca = QSslCertificate(readAll(d + QStringLiteral("/ca.pem")));
    out.server = QSslCertificate(readAll(d + QStringLiteral("/server.pem")));
    out.otherHost = QSslCertificate(readAll(d + QStringLiteral("/other.pem")));
    out.selfSigned = QSslCertificate(readAll(d + QStringLiteral("/self.pem")));
    out.serverKey = QSslKey(readAll(d + QStringLiteral("/server.key")), QSsl::Rsa);
    if (out.ca.isNull() || out.server.isNull() || out.otherHost.isNull() || out.selfSigned.isNull()
        || out.serverKey.isNull())
        out.error = QStringLiteral("the certificates openssl made could not be read");
    return out;
}

void ExchangeServer::Listener::incomingConnection(qintptr descriptor)
{
    if (*behaviour != Behaviour::DropAtConnect && *behaviour != Behaviour::StallAtConnect) {
        QSslServer::incomingConnection(descriptor);
        return;
    }
    // A plain socket, which never starts the handshake: dropped at once, or held until the server goes.
    auto* socket = new QTcpSocket(this);
    // This socket is never queued as a pending connection, so serve() never sees it. Its parent,
    // the listener, deletes it at the latest.
    socket->setSocketDescriptor(descriptor);
    if (*behaviour == Behaviour::DropAtConnect) {
        socket->abort();
        socket->deleteLater();
    }
}

ExchangeServer::ExchangeServer(const TestCertificates& certificates, Identity identity)
{
    // The listener gets a pointer, not a copy, so a later setBehaviour() also governs the
    // connections accepted after it.
    m_server.behaviour = &m_behaviour;
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificate(identity == Identity::OtherHost    ? certificates.otherHost
                             : identity == Identity::SelfSigned ? certificates.selfSigned
                                                                : certificates.server);
    conf.setPrivateKey(certificates.serverKey);
    conf.setPeerVerifyMode(QSslSocket::VerifyNone);  // the server asks no certificate of its clients
    m_server.setSslConfiguration(conf);
    // QSslServer queues a connection once its handshake is done, so the sockets taken here are
    // already encrypted. The loop empties the queue, since one signal may find several waiting.
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (m_server.hasPendingConnections()) {
            auto* socket = qobject_cast<QSslSocket*>(m_server.nextPendingConnection());
            if (!socket)
                continue;
            connect(socket, &QSslSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
            // When destroyed() is emitted the socket is no longer a QSslSocket; the pointer serves
            // only as the key of its buffer.
            connect(socket, &QObject::destroyed, this, [this, socket] { m_buffers.remove(socket); });
        }
    });
}

bool ExchangeServer::start()
{
    // Port 0 lets the system pick a free port, which serverPort() reports afterwards.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString ExchangeServer::url() const
{
    return QStringLiteral("https://127.0.0.1:%1/api/manifests").arg(m_server.serverPort());
}

void ExchangeServer::setBehaviour(Behaviour b, int status, QByteArray reason)
{
    // Leaving out the status and reason sets them back to 200 and "OK" rather than keeping the
    // earlier ones.
    m_behaviour = b;
    m_status = status;
    m_reason = std::move(reason);
}

void ExchangeServer::setExpectedLogin(const QByteArray& user, const QByteArray& password)
{
    // Holds the complete header value, which Challenge compares byte for byte: user a with
    // password b gives "Basic YTpi".
    m_expectedAuthorization = "Basic " + (user + ':' + password).toBase64();
}

// The reason is also sent as the body, so "Unauthorized" goes with Content-Length 12. Each line in
// extraHeaders must end in CR LF, because Content-Type follows it directly. The connection stays
// open for further requests.
void ExchangeServer::answer(QSslSocket* socket, int status, const QByteArray& reason, const QByteArray& extraHeaders)
{
    const QByteArray body = reason;
    socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n" + extraHeaders
                  + "Content-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n"
                  + body);
    socket->flush();
}

void ExchangeServer::serve(QSslSocket* socket)
{
    // One readyRead may bring part of a request or several at once, so the bytes are kept per
    // socket between calls.
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    for (;;) {
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        ReceivedRequest r;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        r.method = first.value(0);
        r.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                r.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = r.headers.value("content-length", "0").toLongLong();
        // With the head ending at 100 and a length of 50, 154 bytes are needed. Until they are
        // there nothing is removed, and the next call parses the head again. A missing
        // Content-Length counts as 0.
        if (buffer.size() < headEnd + 4 + length)
            return;
        r.body = buffer.mid(headEnd + 4, length);
        buffer.remove(0, headEnd + 4 + length);
        readParts(r);
        // Stored before the signal, so that a slot finds the request in requests(). The behaviour
        // is read only after the signal, so a directly connected slot can still change it for this
        // request.
        m_requests.push_back(r);
        emit requestReceived();
        if (m_behaviour == Behaviour::Break) {
            socket->abort();
            return;
        }
        respond(socket, r);
    }
}

void ExchangeServer::respond(QSslSocket* socket, const ReceivedRequest& r)
{
    if (m_interimAnswers == 0) {
        respondNow(socket, r);
        return;
    }
    // Each interim answer in a write of its own, the final answer after the last.
    auto* timer = new QTimer(socket);
    timer->setInterval(paceMs);
    // The request is captured by copy because the caller's is gone when the timer fires. With two
    // interim answers and a pace of 100 ms, they go at 100 and 200 ms and the final answer at 300.
    // The timer belongs to the socket and ends with it.
    connect(timer, &QTimer::timeout, socket, [this, socket, timer, r, left = m_interimAnswers]() mutable {
        if (left-- > 0) {
            socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            socket->flush();
            return;
        }
        timer->deleteLater();
        respondNow(socket, r);
    });
    timer->start();
}

void ExchangeServer::trickle(QSslSocket* socket, const QByteArray& bytes)
{
    auto* timer = new QTimer(socket);
    timer->setInterval(paceMs);
    // The bytes must not be empty: at is already 1 at the first comparison with the size. At the
    // default 150 bytes and 100 ms, the whole takes 15 seconds.
    connect(timer, &QTimer::timeout, socket, [socket, timer, bytes, at = qsizetype(0)]() mutable {
        socket->write(bytes.mid(at++, 1));
        socket->flush();
        if (at == bytes.size())
            timer->deleteLater();
    });
    timer->start();
}

void ExchangeServer::respondNow(QSslSocket* socket, const ReceivedRequest& r)
{
    const QByteArray host = "127.0.0.1:" + QByteArray::number(m_server.serverPort());
    // Checked before the behaviour, so even a Silent server answers 400 to a wrong Host.
    if (r.headers.value("host") != host) {
        answer(socket, 400, "Unknown Host");
        return;
    }
    switch (m_behaviour) {
    case Behaviour::Accept:
        answer(socket, 200, "OK");
        break;
    case Behaviour::Status:
        answer(socket, m_status, m_reason);
        break;
    case Behaviour::Challenge:
        if (r.headers.value("authorization") == m_expectedAuthorization)
            answer(socket, 200, "OK");
        else
            answer(socket, 401, "Unauthorized", "WWW-Authenticate: Basic realm=\"PDX\"\r\n");
        break;
    case Behaviour::Silent:
        break;
    case Behaviour::Break:  // broken in serve() as soon as the request was read
        break;
    case Behaviour::Garbled:
        socket->write(garbledAnswer);
        socket->flush();
        // Unlike abort(), this lets bytes still waiting go out before the connection closes.
        socket->disconnectFromHost();
        break;
    case Behaviour::DropAtConnect:  // never reach a request
    case Behaviour::StallAtConnect:
        break;
    case Behaviour::StatusThenBreak:
        socket->write("HTTP/1.1 " + QByteArray::number(m_status) + ' ' + m_reason + "\r\n");
        // abort() discards whatever is still buffered, so the status line has to be flushed first.
        socket->flush();
        socket->abort();
        return;
    case Behaviour::Trickle: {
        QByteArray line = "HTTP/1.1 200 OK";
        // The status line is 15 bytes and the closing line breaks 4, so 150 takes 131 spaces. A
        // trickleBytes below 19 adds none and sends 19 bytes.
        line += QByteArray(std::max<qsizetype>(0, trickleBytes - line.size() - 4), ' ') + "\r\n\r\n";
        trickle(socket, line);
        break;
    }
    case Behaviour::Flood: {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
                      + QByteArray::number(floodBytes) + "\r\n\r\n");
        // A megabyte more each time the last went out, for as long as the client reads.
        const auto more = [this, socket] {
            const QByteArray chunk(1024 * 1024, 'x');
            // Counts both plain and encrypted bytes still waiting, so less than 3 MiB is ever
            // queued for a slow client. Whole chunks are written, so floodBytes should be a
            // multiple of 1 MiB; the default makes 256 chunks.
            while (socket->encryptedBytesToWrite() + socket->bytesToWrite() < 2 * chunk.size()
                   && m_floodSent < floodBytes && socket->state() == QAbstractSocket::ConnectedState) {
                socket->write(chunk);
                m_floodSent += chunk.size();
            }
        };
        connect(socket, &QSslSocket::encryptedBytesWritten, this, more);
        // The first call starts the flow; after that, each write that goes out triggers the next.
        more();
        break;
    }
    }
}

} // namespace testsupport
