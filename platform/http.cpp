#include "platform/http.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLibrary>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace platform {

namespace {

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

// The functions of libcurl that the exchanges call. The library is loaded with the first exchange,
// not with the program: it brings some twenty libraries of its own (TLS, Kerberos, LDAP, SSH),
// and loading those would be paid by every start, also by every command-line job, which never
// uploads.
struct Curl {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_perform) multi_perform = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_multi_poll) multi_poll = nullptr;
    decltype(&::curl_multi_wakeup) multi_wakeup = nullptr;
    QString error;  // why the library cannot be used; empty when it can
};

Curl loadCurl()
{
    Curl c;
    QLibrary library(QStringLiteral("curl"), 4);
    if (!library.load()) {
        c.error = QStringLiteral("the HTTPS library libcurl could not be loaded (%1)").arg(library.errorString());
        return c;
    }
    const auto resolve = [&](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
        if (!function && c.error.isEmpty())
            c.error = QStringLiteral("the HTTPS library libcurl lacks %1").arg(QLatin1String(name));
    };
    resolve(c.global_init, "curl_global_init");
    resolve(c.easy_init, "curl_easy_init");
    resolve(c.easy_setopt, "curl_easy_setopt");
    resolve(c.easy_cleanup, "curl_easy_cleanup");
    resolve(c.easy_strerror, "curl_easy_strerror");
    resolve(c.slist_append, "curl_slist_append");
    resolve(c.slist_free_all, "curl_slist_free_all");
    resolve(c.multi_init, "curl_multi_init");
    resolve(c.multi_cleanup, "curl_multi_cleanup");
    resolve(c.multi_add_handle, "curl_multi_add_handle");
    resolve(c.multi_remove_handle, "curl_multi_remove_handle");
    resolve(c.multi_perform, "curl_multi_perform");
    resolve(c.multi_info_read, "curl_multi_info_read");
    resolve(c.multi_poll, "curl_multi_poll");
    resolve(c.multi_wakeup, "curl_multi_wakeup");
    if (c.error.isEmpty() && c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        c.error = QStringLiteral("the HTTPS library libcurl could not be set up");
    // The library stays loaded for the rest of the run (QLibrary never unloads on destruction).
    return c;
}

// libcurl, loaded and set up once, when the first exchange is made.
const Curl& curl()
{
    static const Curl loaded = loadCurl();
    return loaded;
}

// The extra certificate authorities a post trusts, in PEM. The transfer trusts them besides the
// system's, which it looks up in the system's store by itself.
QByteArray extraAuthorities(const QList<QSslCertificate>& extra)
{
    QByteArray pem;
    for (const QSslCertificate& certificate : extra)
        pem += certificate.toPem();
    return pem;
}

// The request body as the transfer reads it: the head of the form, the file's bytes as they are
// on disk, the tail.
class BodyReader {
public:
    BodyReader(const FormBody& body, QFile& file) : m_body(body), m_file(file), m_fileSize(file.size())
    {
        m_file.seek(0);
    }

    qint64 length() const { return m_body.head.size() + m_fileSize + m_body.tail.size(); }
    // Whether the transfer took any of the body: from then on the server may hold the file.
    bool handedAny() const { return m_at > 0; }

    // Fills up to `room` bytes; 0 at the end, CURL_READFUNC_ABORT when the file fails.
    size_t read(char* into, size_t room)
    {
        const qint64 fileFrom = m_body.head.size();
        const qint64 tailFrom = fileFrom + m_fileSize;
        qint64 n = 0;
        if (m_at < fileFrom) {
            n = std::min<qint64>(qint64(room), fileFrom - m_at);
            std::memcpy(into, m_body.head.constData() + m_at, size_t(n));
        } else if (m_at < tailFrom) {
            n = m_file.read(into, std::min<qint64>(qint64(room), tailFrom - m_at));
            if (n <= 0) {
                fileError = n < 0 ? m_file.errorString() : QStringLiteral("the file became shorter while it was sent");
                return CURL_READFUNC_ABORT;
            }
        } else {
            n = std::min<qint64>(qint64(room), length() - m_at);
            std::memcpy(into, m_body.tail.constData() + (m_at - tailFrom), size_t(n));
        }
        m_at += n;
        return size_t(n);
    }

    QString fileError;  // why the file could not be read; empty while it could

private:
    const FormBody& m_body;
    QFile& m_file;
    qint64 m_fileSize;
    qint64 m_at = 0;
};

// What one request reads of its answer, a header line at a time: interim answers (1xx) with their
// headers are passed over, the final status line is kept, and its headers only for a 401, whose
// challenge decides whether the login is sent.
class AnswerHead {
public:
    // Takes one line as the transfer read it; false when no more of the answer is wanted.
    bool take(QByteArrayView line)
    {
        m_bytes += line.size();
        if (m_bytes > largestAnswerHead) {
            m_unreadable = status == 0;
            return false;
        }
        const QByteArray text = line.toByteArray().trimmed();
        if (m_awaitingStatus)
            return takeStatusLine(text);
        if (text.isEmpty()) {
            // The end of an interim answer's headers: the next line is a status line again.
            m_awaitingStatus = status == 0;
            return status == 0;
        }
        if (status == 401) {
            const QByteArray l = text.toLower();
            if (l.startsWith("www-authenticate:") && l.mid(17).trimmed().startsWith("basic"))
                asksForBasicLogin = true;
        }
        return true;
    }

    bool unreadable() const { return m_unreadable; }

    int status = 0;  // the final status; 0 until it was read
    QByteArray reason;
    bool asksForBasicLogin = false;

private:
    bool takeStatusLine(const QByteArray& line)
    {
        static const QRegularExpression statusLine(QStringLiteral("^HTTP/\\d\\.\\d (\\d\\d\\d)(?: (.*))?$"));
        const QRegularExpressionMatch m = statusLine.match(QString::fromLatin1(line));
        if (!m.hasMatch()) {
            m_unreadable = true;
            return false;
        }
        m_awaitingStatus = false;
        const int code = m.captured(1).toInt();
        if (code >= 100 && code < 200)
            return true;
        status = code;
        reason = printable(m.captured(2).toLatin1());
        // The status decides; only a refusal that may ask for the login needs its headers.
        return status == 401;
    }

    qint64 m_bytes = 0;
    bool m_awaitingStatus = true;
    bool m_unreadable = false;
};

size_t readBody(char* into, size_t size, size_t count, void* reader)
{
    return static_cast<BodyReader*>(reader)->read(into, size * count);
}

size_t readHeaderLine(char* line, size_t size, size_t count, void* head)
{
    const size_t n = size * count;
    return static_cast<AnswerHead*>(head)->take(QByteArrayView(line, qsizetype(n))) ? n : 0;
}

// The body of an answer is never wanted: the transfer stops at its first byte.
size_t refuseBody(char*, size_t, size_t, void*)
{
    return 0;
}

HttpAnswer::Failure failureOf(CURLcode code)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return HttpAnswer::Failure::Timeout;
    case CURLE_PEER_FAILED_VERIFICATION:  // not signed by a trusted authority, or made out for another host
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        return HttpAnswer::Failure::Certificate;
    case CURLE_FAILED_INIT:
    case CURLE_NOT_BUILT_IN:
    case CURLE_UNKNOWN_OPTION:
    case CURLE_BAD_FUNCTION_ARGUMENT:
    case CURLE_OUT_OF_MEMORY:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
        return HttpAnswer::Failure::Setup;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:  // bytes that are no HTTP answer
        return HttpAnswer::Failure::Unreadable;
    default:
        // Refused, not found, reset, closed, or a handshake that broke off.
        return HttpAnswer::Failure::Connection;
    }
}

// The setting libcurl is made to refuse, for tests; 0 for none.
std::atomic<int> refusedSetting = 0;

// One request and what came of it.
struct Reply {
    HttpAnswer answer;
    bool asksForBasicLogin = false;
};

// One request on a connection of its own: the transfer's handle, its headers and what it read.
// A setting libcurl refuses (a library too old to know it, a value it will not take) leaves the
// request unusable: it is never sent with a setting missing, least of all one that keeps it safe.
class Request {
public:
    // `authorization` is empty or the value of the Authorization header; `authorities` the extra
    // certificate authorities in PEM.
    Request(const QUrl& url, BodyReader& body, const QByteArray& boundary, const QByteArray& authorization,
            QByteArray& authorities, qint64 timeoutMs)
        : m_easy(curl().easy_init()), m_url(url.toEncoded())
    {
        const Curl& lib = curl();
        if (!m_easy) {
            m_setupError = QStringLiteral("the HTTPS library libcurl could not make a transfer");
            return;
        }
        QList<QByteArray> lines = {"Content-Type: multipart/form-data; boundary=" + boundary, "Connection: close",
                                   "Expect:"};
        if (!authorization.isEmpty())
            lines.append("Authorization: " + authorization);
        for (const QByteArray& line : lines) {
            // On failure libcurl leaves the list as it was, which the destructor frees.
            curl_slist* longer = lib.slist_append(m_headers, line.constData());
            if (!longer) {
                m_setupError = QStringLiteral("the HTTPS library libcurl could not hold the request's headers");
                return;
            }
            m_headers = longer;
        }
        m_authorities = {authorities.data(), size_t(authorities.size()), CURL_BLOB_NOCOPY};
#define ZELMORO_SET(option, value) set(option, #option, value)
        // The error buffer first, so that any later failure is described in it.
        ZELMORO_SET(CURLOPT_ERRORBUFFER, m_error);
        // HTTPS and HTTP/1.1 only, straight to the server, no redirect followed. A fresh
        // connection with no TLS session of an earlier one, closed after the answer: no
        // connection is shared, so the transfer never has a reason to send the request again.
        ZELMORO_SET(CURLOPT_URL, m_url.constData());
        ZELMORO_SET(CURLOPT_PROTOCOLS_STR, "https");
        ZELMORO_SET(CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
        ZELMORO_SET(CURLOPT_PROXY, "");
        ZELMORO_SET(CURLOPT_FOLLOWLOCATION, 0L);
        ZELMORO_SET(CURLOPT_FRESH_CONNECT, 1L);
        ZELMORO_SET(CURLOPT_FORBID_REUSE, 1L);
        ZELMORO_SET(CURLOPT_SSL_SESSIONID_CACHE, 0L);
        ZELMORO_SET(CURLOPT_NOSIGNAL, 1L);
        ZELMORO_SET(CURLOPT_SSL_VERIFYPEER, 1L);
        ZELMORO_SET(CURLOPT_SSL_VERIFYHOST, 2L);
        if (!authorities.isEmpty())
            ZELMORO_SET(CURLOPT_CAINFO_BLOB, &m_authorities);
        ZELMORO_SET(CURLOPT_TIMEOUT_MS, long(std::max<qint64>(1, timeoutMs)));
        ZELMORO_SET(CURLOPT_USERAGENT, "Zelmoro");
        ZELMORO_SET(CURLOPT_HTTPHEADER, m_headers);
        ZELMORO_SET(CURLOPT_POST, 1L);
        ZELMORO_SET(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.length()));
        ZELMORO_SET(CURLOPT_READFUNCTION, readBody);
        ZELMORO_SET(CURLOPT_READDATA, &body);
        ZELMORO_SET(CURLOPT_HEADERFUNCTION, readHeaderLine);
        ZELMORO_SET(CURLOPT_HEADERDATA, &m_head);
        ZELMORO_SET(CURLOPT_WRITEFUNCTION, refuseBody);
#undef ZELMORO_SET
    }
    ~Request()
    {
        if (m_easy)
            curl().easy_cleanup(m_easy);
        curl().slist_free_all(m_headers);
    }
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    CURL* handle() const { return m_easy; }
    // Why the request cannot be sent; empty when it can.
    const QString& setupError() const { return m_setupError; }

    // What came of the request whose transfer ended with `code`. `transferError` is not empty when
    // libcurl's transfer machinery itself failed (the request then counts as broken off, or as not
    // made when `started` is false).
    Reply reply(CURLcode code, const QString& transferError, bool started, const BodyReader& body,
                bool cancelled) const
    {
        Reply reply;
        HttpAnswer& answer = reply.answer;
        // A final status line read whole stands, whatever happened to the connection after it.
        if (m_head.status != 0) {
            answer.status = m_head.status;
            answer.reason = m_head.reason;
            reply.asksForBasicLogin = m_head.asksForBasicLogin;
            return reply;
        }
        answer.fileMayHaveArrived = body.handedAny();
        if (!m_setupError.isEmpty() || !started) {
            answer.failure = HttpAnswer::Failure::Setup;
            answer.errorString = m_setupError.isEmpty() ? transferError : m_setupError;
        } else if (m_head.unreadable()) {
            answer.failure = HttpAnswer::Failure::Unreadable;
        } else if (!body.fileError.isEmpty()) {
            answer.failure = HttpAnswer::Failure::File;
            answer.errorString = body.fileError;
        } else if (cancelled) {
            answer.failure = HttpAnswer::Failure::Cancelled;
        } else if (!transferError.isEmpty()) {
            answer.failure = HttpAnswer::Failure::Connection;
            answer.errorString = transferError;
        } else {
            answer.failure = failureOf(code);
            answer.errorString = QString::fromUtf8(m_error[0] ? m_error : curl().easy_strerror(code)).trimmed();
        }
        return reply;
    }

private:
    // Sets one option; the first one refused is remembered and the rest are not set.
    template <typename T>
    void set(CURLoption option, const char* name, T value)
    {
        if (!m_setupError.isEmpty())
            return;
        const CURLcode code = refusedSetting == int(option) ? CURLE_UNKNOWN_OPTION
                                                            : curl().easy_setopt(m_easy, option, value);
        if (code != CURLE_OK)
            m_setupError = QStringLiteral("the HTTPS library libcurl refused the setting %1 (error %2)")
                               .arg(QLatin1String(name))
                               .arg(int(code));
    }

    CURL* m_easy;
    QByteArray m_url;
    curl_slist* m_headers = nullptr;
    curl_blob m_authorities{};
    AnswerHead m_head;
    char m_error[CURL_ERROR_SIZE] = {};
    QString m_setupError;
};

} // namespace

// The transfer machinery of an exchange; cancel() wakes it while it waits for the server.
struct HttpExchange::Transfers {
    // Without libcurl there is no transfer: every request fails as a connection that could not be
    // made, saying why.
    Transfers() : multi(curl().error.isEmpty() ? curl().multi_init() : nullptr) {}
    ~Transfers()
    {
        if (multi)
            curl().multi_cleanup(multi);
    }
    Transfers(const Transfers&) = delete;
    Transfers& operator=(const Transfers&) = delete;

    // Sends the request with what is left of the exchange's time.
    Reply send(const HttpPost& post, BodyReader& body, const QByteArray& boundary, const QByteArray& authorization,
               const QDeadlineTimer& deadline, const std::atomic<bool>& cancelled)
    {
        if (!multi) {
            Reply reply;
            reply.answer.failure = HttpAnswer::Failure::Setup;
            reply.answer.errorString = curl().error.isEmpty()
                                           ? QStringLiteral("the HTTPS library libcurl could not make a transfer")
                                           : curl().error;
            return reply;
        }
        const qint64 left = deadline.remainingTime();
        if (left == 0) {
            Reply reply;
            reply.answer.failure = HttpAnswer::Failure::Timeout;
            return reply;
        }
        const Request request(post.url, body, boundary, authorization, authorities, left);
        if (!request.setupError().isEmpty())
            return request.reply(CURLE_OK, {}, false, body, false);
        CURLcode code = CURLE_OK;
        QString transferError;
        const bool started = perform(request.handle(), cancelled, code, transferError);
        return request.reply(code, transferError, started, body, cancelled);
    }

    // Drives the transfer until it ends or the exchange is cancelled: `code` is the transfer's
    // result, `error` says why libcurl's transfer machinery failed, if it did. False when the
    // transfer could not even be started.
    bool perform(CURL* easy, const std::atomic<bool>& cancelled, CURLcode& code, QString& error)
    {
        const Curl& lib = curl();
        const CURLMcode added = lib.multi_add_handle(multi, easy);
        if (added != CURLM_OK) {
            error = QStringLiteral("the HTTPS library libcurl could not start the transfer (error %1)").arg(int(added));
            return false;
        }
        for (bool done = false; !done && !cancelled;) {
            int running = 0;
            const CURLMcode performed = lib.multi_perform(multi, &running);
            if (performed != CURLM_OK) {
                error = QStringLiteral("the HTTPS library libcurl failed during the transfer (error %1)")
                            .arg(int(performed));
                break;
            }
            int queued = 0;
            while (CURLMsg* message = lib.multi_info_read(multi, &queued)) {
                if (message->msg == CURLMSG_DONE) {
                    code = message->data.result;
                    done = true;
                }
            }
            if (done)
                break;
            const CURLMcode polled = lib.multi_poll(multi, nullptr, 0, 1000, nullptr);
            if (polled != CURLM_OK) {
                error = QStringLiteral("the HTTPS library libcurl failed while it waited for the server (error %1)")
                            .arg(int(polled));
                break;
            }
        }
        // Fails only for a handle that is not in the transfer machinery, and the cleanup of the
        // easy handle takes it out in any case: the outcome stands either way.
        [[maybe_unused]] const CURLMcode removed = lib.multi_remove_handle(multi, easy);
        return true;
    }

    CURLM* multi;
    QByteArray authorities;
};

HttpExchange::HttpExchange(HttpPost post, QObject* parent)
    : QObject(parent), m_post(std::move(post)), m_transfers(std::make_unique<Transfers>())
{
    m_transfers->authorities = extraAuthorities(m_post.extraCaCertificates);
}

HttpExchange::~HttpExchange()
{
    cancel();
    if (m_thread.joinable())
        m_thread.join();
}

void HttpExchange::start()
{
    m_thread = std::thread([this] { run(); });
}

void HttpExchange::cancel()
{
    m_cancelled = true;
    // A wakeup that fails leaves the transfer to notice at its next look, within a second.
    if (m_transfers->multi) {
        [[maybe_unused]] const CURLMcode woken = curl().multi_wakeup(m_transfers->multi);
    }
}

void refuseHttpSettingForTests(int curlOption)
{
    refusedSetting = curlOption;
}

void HttpExchange::run()
{
    const QDeadlineTimer deadline(m_post.timeoutMs);
    HttpAnswer answer;
    QFile file(m_post.form.filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        answer.failure = HttpAnswer::Failure::File;
        answer.errorString = file.errorString();
    } else {
        const FormBody form = formBody(m_post.form);
        BodyReader first(form, file);
        const Reply reply = m_transfers->send(m_post, first, form.boundary, {}, deadline, m_cancelled);
        answer = reply.answer;
        // A refusal asking for the login was not taken: the one request that carries it follows.
        if (answer.status == 401 && reply.asksForBasicLogin) {
            const QByteArray login = "Basic " + (m_post.user.toUtf8() + ':' + m_post.password.toUtf8()).toBase64();
            BodyReader second(form, file);
            answer = m_transfers->send(m_post, second, form.boundary, login, deadline, m_cancelled).answer;
        }
    }
    QMetaObject::invokeMethod(
        this,
        [this, answer] {
            m_answer = answer;
            m_finished = true;
            emit finished();
        },
        Qt::QueuedConnection);
}

} // namespace platform
