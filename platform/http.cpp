#include "platform/http.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include <memory>

namespace platform {

namespace {

constexpr qint64 chunkSize = 64 * 1024;

// The body of a form around its file: what goes before the file's bytes and what after.
struct FormBody {
    QByteArray boundary;
    QByteArray head;
    QByteArray tail;
};

QByteArray quotedName(const QByteArray& name)
{
    QByteArray out = name;
    out.replace('\\', "\\\\").replace('"', "\\\"").replace('\r', ' ').replace('\n', ' ');
    return '"' + out + '"';
}

FormBody formBody(const HttpForm& form)
{
    FormBody b;
    b.boundary = "zelmoro-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16)
                 + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    for (const FormField& field : form.fields)
        b.head += "--" + b.boundary + "\r\nContent-Disposition: form-data; name=" + quotedName(field.name)
                  + "\r\n\r\n" + field.value + "\r\n";
    b.head += "--" + b.boundary + "\r\nContent-Disposition: form-data; name=" + quotedName(form.fileField)
              + "; filename=" + quotedName(form.fileName.toUtf8())
              + "\r\nContent-Type: application/octet-stream\r\n\r\n";
    b.tail = "\r\n--" + b.boundary + "--\r\n";
    return b;
}

// The printable part of a reason phrase, short enough for a message.
QByteArray printable(QByteArrayView text)
{
    QByteArray out;
    for (const char c : text) {
        if (out.size() >= 100)
            break;
        out += c >= 0x20 && c < 0x7F ? c : ' ';
    }
    return out.trimmed();
}

// One request on one connection, driven by the socket's signals inside a local event loop.
class Exchange {
public:
    Exchange(const HttpPost& post, const FormBody& body, QFile& file, const QByteArray& authorization)
        : m_post(post), m_body(body), m_file(file), m_authorization(authorization)
    {
    }

    HttpAnswer run()
    {
        QSslSocket socket;
        m_socket = &socket;
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        if (!m_post.extraCaCertificates.isEmpty())
            tls.addCaCertificates(m_post.extraCaCertificates);
        socket.setSslConfiguration(tls);
        socket.setPeerVerifyMode(QSslSocket::VerifyPeer);
        // Whatever the server sends, no more than this waits unread in memory.
        socket.setReadBufferSize(largestAnswerHead);

        QEventLoop loop;
        m_loop = &loop;
        QTimer silence;
        silence.setSingleShot(true);
        silence.setInterval(m_post.timeoutMs);
        m_silence = &silence;
        QObject::connect(&silence, &QTimer::timeout, &loop, [this] { fail(HttpAnswer::Failure::Timeout, {}); });
        QObject::connect(&socket, &QSslSocket::encrypted, &loop, [this] { sendRequest(); });
        QObject::connect(&socket, &QSslSocket::bytesWritten, &loop, [this] { sendMore(); });
        QObject::connect(&socket, &QSslSocket::encryptedBytesWritten, &loop, [this] { m_silence->start(); });
        QObject::connect(&socket, &QSslSocket::readyRead, &loop, [this] { readAnswer(); });
        QObject::connect(&socket, &QSslSocket::errorOccurred, &loop, [this](QAbstractSocket::SocketError error) {
            socketFailed(error);
        });
        QObject::connect(&socket, &QSslSocket::disconnected, &loop, [this] {
            readAnswer();
            socketFailed(QAbstractSocket::RemoteHostClosedError);
        });

        const QUrl& url = m_post.url;
        silence.start();
        socket.connectToHostEncrypted(url.host(), quint16(url.port(443)));
        if (!m_done)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        socket.abort();
        m_socket = nullptr;
        return m_answer;
    }

    const QByteArray& head() const { return m_head; }

private:
    void sendRequest()
    {
        m_silence->start();
        const QUrl& url = m_post.url;
        const qint64 length = m_body.head.size() + m_file.size() + m_body.tail.size();
        QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
        if (path.isEmpty())
            path = "/";
        if (url.hasQuery())
            path += '?' + url.query(QUrl::FullyEncoded).toLatin1();
        QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
        if (url.port() > 0 && url.port() != 443)
            host += ':' + QByteArray::number(url.port());
        QByteArray request = "POST " + path + " HTTP/1.1\r\nHost: " + host
                             + "\r\nUser-Agent: Zelmoro\r\nAccept: */*\r\nConnection: close\r\n"
                               "Content-Type: multipart/form-data; boundary="
                             + m_body.boundary + "\r\nContent-Length: " + QByteArray::number(length) + "\r\n";
        if (!m_authorization.isEmpty())
            request += "Authorization: " + m_authorization + "\r\n";
        request += "\r\n" + m_body.head;
        m_file.seek(0);
        m_socket->write(request);
        m_sending = true;
        sendMore();
    }

    // Keeps a few chunks of the file on their way, no more, so that a large file is never held
    // whole in memory.
    void sendMore()
    {
        if (!m_sending || m_done)
            return;
        m_silence->start();
        while (m_socket->bytesToWrite() < 4 * chunkSize && !m_file.atEnd()) {
            const QByteArray chunk = m_file.read(chunkSize);
            if (chunk.isEmpty()) {
                fail(HttpAnswer::Failure::File, m_file.errorString());
                return;
            }
            m_socket->write(chunk);
        }
        if (m_file.atEnd()) {
            m_socket->write(m_body.tail);
            m_sending = false;
        }
    }

    void readAnswer()
    {
        if (m_done || !m_socket)
            return;
        m_silence->start();
        const qint64 room = largestAnswerHead - m_head.size();
        if (room > 0)
            m_head += m_socket->read(room);
        else
            m_socket->readAll();  // more than any answer's head: not kept
        for (;;) {
            if (m_answer.status == 0) {
                const qsizetype end = m_head.indexOf('\n');
                if (end < 0) {
                    if (m_head.size() >= largestAnswerHead || !looksLikeStatus(m_head))
                        fail(HttpAnswer::Failure::Unreadable, {});
                    return;
                }
                static const QRegularExpression statusLine(QStringLiteral("^HTTP/\\d\\.\\d (\\d\\d\\d)(?: (.*))?$"));
                const QByteArray line = m_head.left(end).chopped(end > 0 && m_head.at(end - 1) == '\r' ? 1 : 0);
                const QRegularExpressionMatch m = statusLine.match(QString::fromLatin1(line));
                if (!m.hasMatch()) {
                    fail(HttpAnswer::Failure::Unreadable, {});
                    return;
                }
                m_answer.status = m.captured(1).toInt();
                m_answer.reason = printable(m.captured(2).toLatin1());
                m_headersFrom = end + 1;
            }
            // An interim answer (100 Continue) is followed by the real one.
            if (m_answer.status >= 100 && m_answer.status < 200) {
                const qsizetype headEnd = headersEnd();
                if (headEnd < 0)
                    return;
                m_head.remove(0, headEnd);
                m_answer = HttpAnswer();
                continue;
            }
            // The status decides; only a refusal that may ask for the login needs its headers.
            if (m_answer.status != 401 || headersEnd() >= 0 || m_head.size() >= largestAnswerHead)
                finish();
            return;
        }
    }

    // Whether the bytes so far can still begin a status line.
    static bool looksLikeStatus(const QByteArray& bytes)
    {
        const QByteArray start("HTTP/");
        const qsizetype n = std::min(bytes.size(), start.size());
        return bytes.left(n) == start.left(n);
    }

    // The end of the headers after the status line (just after the empty line), or -1.
    qsizetype headersEnd() const
    {
        for (qsizetype at = m_headersFrom; at < m_head.size();) {
            const qsizetype end = m_head.indexOf('\n', at);
            if (end < 0)
                return -1;
            const qsizetype length = end - at - (end > at && m_head.at(end - 1) == '\r' ? 1 : 0);
            if (length == 0)
                return end + 1;
            at = end + 1;
        }
        return -1;
    }

    void socketFailed(QAbstractSocket::SocketError error)
    {
        if (m_done)
            return;
        // A status line read whole stands, whatever happens to the connection after it.
        if (m_answer.status != 0) {
            finish();
            return;
        }
        switch (error) {
        case QAbstractSocket::SocketTimeoutError:
            fail(HttpAnswer::Failure::Timeout, m_socket->errorString());
            break;
        case QAbstractSocket::SslHandshakeFailedError:
        case QAbstractSocket::SslInternalError:
        case QAbstractSocket::SslInvalidUserDataError:
            fail(HttpAnswer::Failure::Tls, m_socket->errorString());
            break;
        default:
            fail(!m_head.isEmpty() ? HttpAnswer::Failure::Unreadable : HttpAnswer::Failure::Connection,
                 m_socket->errorString());
        }
    }

    void fail(HttpAnswer::Failure failure, const QString& error)
    {
        if (m_done)
            return;
        if (m_answer.status != 0) {
            finish();
            return;
        }
        m_answer.failure = failure;
        m_answer.errorString = error;
        finish();
    }

    void finish()
    {
        m_done = true;
        m_silence->stop();
        m_loop->quit();
    }

    const HttpPost& m_post;
    const FormBody& m_body;
    QFile& m_file;
    QByteArray m_authorization;
    QSslSocket* m_socket = nullptr;
    QEventLoop* m_loop = nullptr;
    QTimer* m_silence = nullptr;
    QByteArray m_head;  // what was read of the answer
    qsizetype m_headersFrom = 0;
    bool m_sending = false;
    bool m_done = false;
    HttpAnswer m_answer;
};

// Whether the headers of a 401 answer ask for a Basic login.
bool asksForBasicLogin(const QByteArray& head)
{
    for (const QByteArray& line : head.split('\n')) {
        const QByteArray l = line.trimmed().toLower();
        if (l.startsWith("www-authenticate:") && l.mid(17).trimmed().startsWith("basic"))
            return true;
    }
    return false;
}

} // namespace

HttpAnswer postForm(const HttpPost& post)
{
    QFile file(post.form.filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        HttpAnswer answer;
        answer.failure = HttpAnswer::Failure::File;
        answer.errorString = file.errorString();
        return answer;
    }
    const FormBody body = formBody(post.form);
    Exchange first(post, body, file, {});
    HttpAnswer answer = first.run();
    // A refusal asking for the login was not taken: the one request that carries it follows.
    if (answer.status == 401 && asksForBasicLogin(first.head())) {
        const QByteArray login = "Basic " + (post.user.toUtf8() + ':' + post.password.toUtf8()).toBase64();
        Exchange second(post, body, file, login);
        answer = second.run();
    }
    return answer;
}

} // namespace platform
