#include "core/network/ApiClient.h"

#include "core/json/SafeParseDocument.h"
#include "core/json/SafeParseMemory.h"
#include "core/network/AppException.h"

#include <QElapsedTimer>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QThread>
#include <QTimer>

#include <simdjson.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace {

// Byte-exact charset names and aliases (IANA, compared without regard to case).
bool isOneOf(const QByteArray &name, std::initializer_list<const char *> names)
{
    // The comparison itself is exact, so the caller lower-cases the name first.
    for (const char *candidate : names)
        if (name == candidate)
            return true;
    return false;
}

QByteArray unquoted(QByteArray value)
{
    value = value.trimmed();
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
        value = value.mid(1, value.size() - 2);
    return value.trimmed();
}

QString cancelled() { return QStringLiteral("The request was cancelled."); }
QString notUtf8() { return QStringLiteral("The server's reply is not valid UTF-8 text."); }
QString notAscii() { return QStringLiteral("The server's reply is not valid US-ASCII text."); }

bool isAscii(const QByteArray &bytes)
{
    for (const char c : bytes)
        if (uchar(c) > 0x7F)
            return false;
    return true;
}

bool isUtf8(const QByteArray &bytes)
{
    return simdjson::validate_utf8(bytes.constData(), size_t(bytes.size()));
}

// Latin-1 byte values equal their code points, so every byte has a UTF-8 form and no content is
// refused. 0xE9 becomes 0xC3 0xA9: 0xE9 >> 6 is 3, and 0xE9 & 0x3F is 0x29.
QByteArray latin1ToUtf8(const QByteArray &bytes)
{
    // At most two bytes per byte, plus the JSON parser's padding.
    QByteArray out(bytes.size() * 2 + qsizetype(simdjson::SIMDJSON_PADDING), Qt::Uninitialized);
    char *o = out.data();
    for (const char c : bytes) {
        const auto b = uchar(c);
        if (b < 0x80) {
            *o++ = char(b);
        } else {
            *o++ = char(0xC0 | (b >> 6));
            *o++ = char(0x80 | (b & 0x3F));
        }
    }
    out.truncate(qsizetype(o - out.constData()));
    return out;
}

// These count as unreachable whatever status line came in, so a connection dropped in the middle
// of a 200 reply is a network error and the half-read body is not returned.
bool isSocketFailure(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return true;
    default:
        return false;
    }
}

// Errors after which the status line says nothing final: the status does not decide then.
bool overridesStatus(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ProtocolUnknownError:
        return true;
    default:
        return false;
    }
}

// The platform's description with every form of the request address taken out of it, so that no
// message shows a server path or the credentials an Xtream query carries.
QString withoutAddress(QString text, const QList<QUrl> &urls)
{
    for (const QUrl &url : urls) {
        if (url.isEmpty())
            continue;
        const QStringList forms{url.toString(), url.toString(QUrl::FullyEncoded), url.toDisplayString(),
                                url.toString(QUrl::FullyDecoded), url.query(QUrl::FullyEncoded),
                                url.query(QUrl::FullyDecoded), url.password(QUrl::FullyDecoded),
                                url.password(QUrl::FullyEncoded)};
        // Forms of fewer than two characters are skipped: replacing an empty string would insert
        // the mark throughout the text, and a one-letter password would blot out that letter
        // everywhere.
        for (const QString &form : forms)
            if (form.size() > 1)
                text.replace(form, QStringLiteral("…"));
    }
    // Any other address-like word goes as well.
    QStringList words = text.split(QLatin1Char(' '));
    for (QString &word : words)
        if (word.contains(QStringLiteral("://")) || word.contains(QLatin1Char('?')))
            word = QStringLiteral("…");
    return words.join(QLatin1Char(' ')).trimmed();
}

QString describe(QNetworkReply *reply)
{
    switch (reply->error()) {
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral("The server redirected too many times.");
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("The server redirected to an insecure address.");
    case QNetworkReply::ProtocolUnknownError:
        return QStringLiteral("That address uses a protocol that is not supported.");
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolFailure:
        return QStringLiteral("The server's reply could not be understood.");
    case QNetworkReply::OperationCanceledError:
        return cancelled();
    default:
        break;
    }
    const QString text = withoutAddress(reply->errorString(), {reply->url(), reply->request().url()});
    return text.isEmpty() ? QStringLiteral("The request failed.") : text;
}

// The promise of one GET. Whatever ends without settling it (the exchange went with its manager
// at shutdown, or never got to start) fails it: a bare cancellation would reach failure handlers
// with no error to hand them.
class Outcome {
public:
    Outcome() { m_promise.start(); }
    ~Outcome()
    {
        if (!m_settled)
            fail(std::make_exception_ptr(UnknownApiException(cancelled())));
    }
    Outcome(const Outcome &) = delete;
    Outcome &operator=(const Outcome &) = delete;

    QFuture<HttpBody> future() { return m_promise.future(); }
    bool settled() const { return m_settled; }

    void succeed(HttpBody body)
    {
        m_settled = true;
        m_promise.addResult(std::move(body));
        m_promise.finish();
    }

    void fail(std::exception_ptr error)
    {
        m_settled = true;
        m_promise.setException(error);
        m_promise.finish();
    }

private:
    QPromise<HttpBody> m_promise;
    // Goes from false to true once; the handlers test it so that the promise is not settled twice.
    bool m_settled = false;
};

// Progress figures carried over to the client's thread. While one report waits there, newer
// figures replace its own instead of queueing behind it: a fast download never floods that
// thread with events.
class ProgressRelay : public std::enable_shared_from_this<ProgressRelay> {
public:
    ProgressRelay(ApiClient::Progress progress, QObject *home) : m_progress(std::move(progress)), m_home(home) {}

    void report(qint64 received, qint64 total)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_received = received;
            m_total = total;
            if (m_waiting)
                return;
            m_waiting = true;
        }
        QMetaObject::invokeMethod(m_home, [self = shared_from_this()] { self->deliver(); }, Qt::QueuedConnection);
    }

private:
    void deliver()
    {
        qint64 received = 0;
        qint64 total = 0;
        {
            const std::lock_guard lock(m_mutex);
            received = m_received;
            total = m_total;
            m_waiting = false;
        }
        m_progress(received, total);
    }

    ApiClient::Progress m_progress;
    QObject *m_home;
    std::mutex m_mutex;
    qint64 m_received = 0;
    qint64 m_total = -1;
    bool m_waiting = false;
};

// One GET from start to end, on the manager's thread: collects the body as it arrives and settles
// the outcome once, on completion or at the deadline, whichever comes first.
class Exchange : public QObject {
public:
    struct Setup {
        std::shared_ptr<Outcome> outcome;
        QElapsedTimer clock; // started at the call
        std::chrono::milliseconds timeout{0};
        ApiClient::Progress progress;
        // With a sink the body is written there as it arrives and the settled body stays empty.
        std::shared_ptr<QIODevice> sink;
        // The client's thread, when it is not this one: the sink's last hold is let go there.
        QObject *home = nullptr;
    };

    Exchange(QNetworkReply *reply, Setup setup)
        : QObject(reply),
          m_reply(reply),
          m_outcome(std::move(setup.outcome)),
          m_clock(setup.clock),
          m_timeout(setup.timeout),
          m_progress(std::move(setup.progress)),
          m_sink(std::move(setup.sink)),
          m_home(setup.home)
    {
        m_deadline.setSingleShot(true);
        m_deadline.setTimerType(Qt::PreciseTimer);
        connect(&m_deadline, &QTimer::timeout, this, &Exchange::onDeadline);
        m_deadline.start(int(std::max<qint64>(0, m_timeout.count() - m_clock.elapsed())));
        connect(reply, &QNetworkReply::metaDataChanged, this, &Exchange::onMetaData);
        connect(reply, &QNetworkReply::readyRead, this, &Exchange::onReadyRead);
        connect(reply, &QNetworkReply::finished, this, &Exchange::onFinished);
        if (m_progress)
            connect(reply, &QNetworkReply::downloadProgress, this, &Exchange::onProgress);
    }

    ~Exchange() override
    {
        if (m_sink && m_home) {
            QMetaObject::invokeMethod(
                m_home, [sink = std::move(m_sink)]() mutable { sink.reset(); }, Qt::QueuedConnection);
        }
    }

private:
    bool settled() const { return m_outcome->settled(); }

    void onMetaData()
    {
        // Room for the whole body and the JSON parser's padding, so it never has to be copied. A
        // length beyond any catalogue is not believed up front; such a body just grows.
        bool ok = false;
        const qint64 length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        // metaDataChanged may come more than once, so room is reserved only while nothing has been
        // stored. A sink needs no buffer, and without a usable length the body grows by appending.
        if (!m_sink && ok && length > 0 && length <= (qint64(256) << 20) && m_body.isEmpty()) {
            m_body.reserve(qsizetype(length) + qsizetype(simdjson::SIMDJSON_PADDING));
            SafeParse::Memory::adviseHugePages(m_body.data(), size_t(length));
        }
    }

    void onReadyRead()
    {
        if (settled())
            return;
        if (!m_sink) {
            m_body.append(m_reply->readAll());
            return;
        }
        if (!drainIntoSink()) {
            m_outcome->fail(std::make_exception_ptr(UnknownApiException(sinkFailed())));
            QNetworkReply *reply = m_reply;
            reply->disconnect(this);
            reply->abort();
            reply->deleteLater();
        }
    }

    static QString sinkFailed() { return QStringLiteral("The download could not be saved on this computer."); }

    bool drainIntoSink()
    {
        const QByteArray chunk = m_reply->readAll();
        return chunk.isEmpty() || m_sink->write(chunk) == chunk.size();
    }

    void onProgress(qint64 received, qint64)
    {
        // Nobody listens once the exchange has settled (its deadline passed).
        if (settled())
            return;
        // The announced length only: Qt reports the received count as the total at the end of a
        // body that announced none.
        bool ok = false;
        const qint64 length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        m_progress(received, ok && length > 0 ? length : -1);
    }

    void onDeadline()
    {
        if (settled())
            return;
        // A timer may wake a hair early; the deadline is the deadline.
        const qint64 left = m_timeout.count() - m_clock.elapsed();
        if (left > 0) {
            m_deadline.start(int(left));
            return;
        }
        m_outcome->fail(std::make_exception_ptr(TimeoutExceptionApp(AppMessages::timedOut())));
        // Nothing waits for the late result: stop the transfer and free it.
        QNetworkReply *reply = m_reply;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater(); // and this exchange with it
    }

    void onFinished()
    {
        m_deadline.stop();
        if (!settled()) {
            try {
                m_outcome->succeed(completed());
            } catch (...) {
                m_outcome->fail(std::current_exception());
            }
        }
        m_reply->deleteLater(); // and this exchange with it
    }

    // Judges the finished reply from the most basic fault upward: connection, TLS, status, then
    // the body. It returns only for a 2xx status without an error; every other path throws.
    HttpBody completed()
    {
        const QNetworkReply::NetworkError error = m_reply->error();
        if (isSocketFailure(error))
            throw NetworkException(AppMessages::unreachable());
        if (error == QNetworkReply::SslHandshakeFailedError)
            throw NetworkException(AppMessages::secureConnectionFailed());
        const QVariant statusAttribute = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // A reply without an HTTP status falls through to the last throw, even when Qt reports no
        // error.
        if (statusAttribute.isValid() && !overridesStatus(error)) {
            const int status = statusAttribute.toInt();
            if (status == 401 || status == 403)
                throw AuthException(AppMessages::invalidCredentials());
            if (status == 404)
                throw NotFoundException(AppMessages::notFound());
            if (status < 200 || status > 299)
                throw UnknownApiException(AppMessages::unexpectedStatus(status));
            // The status line arrives before the body, so the transfer can still have failed after
            // a 2xx.
            if (error != QNetworkReply::NoError)
                throw UnknownApiException(describe(m_reply));
            if (m_sink) {
                if (!drainIntoSink())
                    throw UnknownApiException(sinkFailed());
            } else {
                m_body.append(m_reply->readAll());
            }
            HttpBody body;
            body.charset = HttpBody::charsetFor(m_reply->rawHeader("Content-Type"));
            body.bytes = std::move(m_body);
            return body;
        }
        throw UnknownApiException(describe(m_reply));
    }

    QNetworkReply *m_reply;
    std::shared_ptr<Outcome> m_outcome;
    QElapsedTimer m_clock;
    std::chrono::milliseconds m_timeout;
    ApiClient::Progress m_progress;
    std::shared_ptr<QIODevice> m_sink;
    QObject *m_home;
    QTimer m_deadline;
    QByteArray m_body;
};

QNetworkRequest requestFor(const QUrl &uri, const QString &userAgent)
{
    QNetworkRequest request(uri);
    // The account's own text, checked when it was saved; anything else (a line break could
    // start a header of its own) falls back to ours.
    const bool ownAgent = !userAgent.isEmpty() && std::all_of(userAgent.cbegin(), userAgent.cend(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x7f;
    });
    request.setRawHeader(QByteArrayLiteral("User-Agent"), ownAgent ? userAgent.toLatin1() : ApiClient::userAgent());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(ApiClient::kMaxRedirects);
    // No cookies in either direction and no stored credentials: Xtream credentials travel in the
    // query and nothing else identifies the user.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    return request;
}

void open(QNetworkAccessManager &manager, const QNetworkRequest &request, Exchange::Setup setup)
{
    QNetworkReply *reply = manager.get(request);
    // Qt's own buffer stops taking from the socket once this much waits to be read: a fast server
    // and a busy event loop no longer put a second copy of a big body in memory.
    reply->setReadBufferSize(ApiClient::kReadBufferBytes);
    new Exchange(reply, std::move(setup)); // lives as long as the reply
}

} // namespace

// Picks the charset from a Content-Type value. In text/html; charset="ISO-8859-1" the second part
// splits at the equals sign, loses its quotes and is lower-cased to iso-8859-1, which is in
// neither list below and so gives Latin1.
BodyCharset HttpBody::charsetFor(const QByteArray &contentType)
{
    const QList<QByteArray> parts = contentType.split(';');
    const QByteArray mediaType = parts.value(0).trimmed().toLower();
    QByteArray charset;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray &part = parts[i];
        const qsizetype eq = part.indexOf('=');
        if (eq < 0)
            continue;
        if (part.left(eq).trimmed().toLower() == "charset")
            charset = unquoted(part.mid(eq + 1)).toLower();
    }
    // A missing header gives an empty media type and so the tolerant choice; only application/json
    // is held to UTF-8 by default.
    if (charset.isEmpty())
        return mediaType == "application/json" ? BodyCharset::Utf8 : BodyCharset::Utf8OrLatin1;
    if (isOneOf(charset, {"utf-8", "utf8", "csutf8", "unicode-1-1-utf-8", "unicode-2-0-utf-8"}))
        return BodyCharset::Utf8;
    if (isOneOf(charset, {"us-ascii", "ascii", "ansi_x3.4-1968", "ansi_x3.4-1986", "iso-ir-6", "iso_646.irv:1991",
                          "iso646-us", "us", "ibm367", "cp367", "csascii"}))
        return BodyCharset::Ascii;
    // ISO-8859-1 and its aliases, and every charset we do not read, decode as Latin-1.
    return BodyCharset::Latin1;
}

QString HttpBody::toText() const
{
    switch (charset) {
    case BodyCharset::Utf8:
        if (!isUtf8(bytes))
            throw UnknownApiException(notUtf8());
        return QString::fromUtf8(bytes);
    case BodyCharset::Ascii:
        if (!isAscii(bytes))
            throw UnknownApiException(notAscii());
        return QString::fromLatin1(bytes);
    case BodyCharset::Latin1:
        return QString::fromLatin1(bytes);
    case BodyCharset::Utf8OrLatin1:
        // The choice is made for the whole body: one stray 0xE9 byte turns all of it into Latin-1,
        // and its valid two-byte sequences then read as two characters each.
        return isUtf8(bytes) ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
    }
    return {};
}

// Follows the same charset rules as toText(), but gives bytes for the JSON parser. Only Latin-1
// content is rewritten; the other results share the existing buffer through QByteArray's implicit
// sharing, since ASCII is valid UTF-8 as it stands.
QByteArray HttpBody::toUtf8() const
{
    switch (charset) {
    case BodyCharset::Utf8:
        if (!isUtf8(bytes))
            throw UnknownApiException(notUtf8());
        return bytes;
    case BodyCharset::Ascii:
        if (!isAscii(bytes))
            throw UnknownApiException(notAscii());
        return bytes;
    case BodyCharset::Latin1:
        return latin1ToUtf8(bytes);
    case BodyCharset::Utf8OrLatin1:
        return isUtf8(bytes) ? bytes : latin1ToUtf8(bytes);
    }
    return {};
}

// The thread the client's own manager runs on. Requests are posted to `host` there; the manager is
// made there on the first one and destroyed there at the end, with every exchange still running.
class ApiClient::NetworkThread {
public:
    NetworkThread()
    {
        m_thread.setObjectName(QStringLiteral("Telvora network"));
        m_host = new QObject;
        m_host->moveToThread(&m_thread);
        m_thread.start();
    }

    ~NetworkThread()
    {
        QMetaObject::invokeMethod(
            m_host,
            [this] {
                delete m_manager;
                m_manager = nullptr;
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
        delete m_host;
    }

    QObject *host() const { return m_host; }
    // On the client's thread: progress and the last hold on sinks come back here.
    QObject *home() { return &m_home; }

    // On the network thread only.
    QNetworkAccessManager &manager()
    {
        if (!m_manager)
            m_manager = new QNetworkAccessManager(m_host);
        return *m_manager;
    }

private:
    QThread m_thread;
    QObject *m_host = nullptr;
    QNetworkAccessManager *m_manager = nullptr;
    QObject m_home;
};

ApiClient::ApiClient(QNetworkAccessManager *manager) : m_manager(manager)
{
    if (!m_manager)
        m_network = std::make_unique<NetworkThread>();
}

ApiClient::~ApiClient() = default;

QFuture<HttpBody> ApiClient::getBody(const QUrl &uri, std::chrono::milliseconds timeout, Progress progress,
                                     const QString &userAgent) const
{
    return start(uri, timeout, std::move(progress), nullptr, userAgent);
}

QFuture<void> ApiClient::download(const QUrl &uri, std::shared_ptr<QIODevice> sink, std::chrono::milliseconds timeout,
                                  const QString &userAgent) const
{
    return start(uri, timeout, {}, std::move(sink), userAgent).then([](const HttpBody &) {});
}

QFuture<HttpBody> ApiClient::start(const QUrl &uri, std::chrono::milliseconds timeout, Progress progress,
                                   std::shared_ptr<QIODevice> sink, const QString &userAgent) const
{
    Exchange::Setup setup;
    setup.outcome = std::make_shared<Outcome>();
    setup.clock.start();
    setup.timeout = timeout;
    setup.sink = std::move(sink);
    QFuture<HttpBody> future = setup.outcome->future();
    const QNetworkRequest request = requestFor(uri, userAgent);
    if (!m_network) {
        setup.progress = std::move(progress);
        open(*m_manager, request, std::move(setup));
        return future;
    }
    if (progress) {
        auto relay = std::make_shared<ProgressRelay>(std::move(progress), m_network->home());
        setup.progress = [relay](qint64 received, qint64 total) { relay->report(received, total); };
    }
    setup.home = m_network->home();
    // Not run when the thread is being stopped: the outcome then fails as it goes.
    QMetaObject::invokeMethod(
        m_network->host(),
        [network = m_network.get(), request, setup = std::move(setup)]() mutable {
            open(network->manager(), request, std::move(setup));
        },
        Qt::QueuedConnection);
    return future;
}

QFuture<QString> ApiClient::getRaw(const QUrl &uri, std::chrono::milliseconds timeout, const QString &userAgent) const
{
    return getBody(uri, timeout, {}, userAgent).then(QtFuture::Launch::Async, [](const HttpBody &body) { return body.toText(); });
}

QFuture<SafeParse::Document> ApiClient::getJson(const QUrl &uri, std::chrono::milliseconds timeout,
                                               const QString &userAgent) const
{
    return getBody(uri, timeout, {}, userAgent).then(QtFuture::Launch::Async, [](const HttpBody &body) {
        return decodeJson(body);
    });
}

namespace {

// Runs a parser over the body as UTF-8 and translates its syntax errors. toUtf8() stays outside
// the try, as it already throws application exceptions. Both routes report bad UTF-8 with the same
// message, while other malformed JSON becomes a ParseException.
template <typename Decode>
auto decodeWith(const HttpBody &body, Decode decode)
{
    // Declared UTF-8 goes straight to the parser, which checks the encoding itself.
    const QByteArray utf8 = body.charset == BodyCharset::Utf8 ? body.bytes : body.toUtf8();
    try {
        return decode(utf8);
    } catch (const SafeParse::JsonSyntaxError &error) {
        if (error.invalidUtf8())
            throw UnknownApiException(notUtf8());
        throw ParseException(AppMessages::unexpectedFormat());
    }
}

} // namespace

SafeParse::Document ApiClient::decodeJson(const HttpBody &body)
{
    return decodeWith(body, [](const QByteArray &utf8) { return SafeParse::Document::parse(utf8); });
}

// The error mapping is that of decodeJson(). Callers must walk the parts in order, since one array
// may be split over two documents.
std::vector<SafeParse::Document> ApiClient::decodeJsonInParts(const HttpBody &body)
{
    return decodeWith(body, [](const QByteArray &utf8) { return SafeParse::Document::parseArrayInParts(utf8); });
}
