#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class QNetworkAccessManager;

namespace SafeParse {
class Document;
}

// How the bytes of a reply body become text, settled from its "content-type".
enum class BodyCharset {
    Utf8,          // declared UTF-8, or JSON without a charset: strict
    Ascii,         // declared US-ASCII: strict
    Latin1,        // declared ISO-8859-1, or any other declared charset
    Utf8OrLatin1,  // nothing declared: UTF-8 when the bytes are valid UTF-8, else Latin-1
};

// A whole reply body with its charset. Decoding is left to the caller so that it can run on a
// worker: large bodies never get decoded on the UI thread.
struct HttpBody {
    QByteArray bytes;
    BodyCharset charset = BodyCharset::Utf8OrLatin1;

    // The charset rule for a "content-type" header value (empty when the header is missing).
    static BodyCharset charsetFor(const QByteArray &contentType);

    // The body as text; throws UnknownApiException when the bytes do not fit a strict charset.
    QString toText() const;
    // The same text as UTF-8 bytes (no copy when the bytes already are); same failures.
    QByteArray toUtf8() const;
};

// The program's one way onto the network: one GET per call through one QNetworkAccessManager,
// "User-Agent" = "Telvora/1.0" (or the account's own user agent, given per call: callers pass
// Profile::userAgent, already checked) and no other header of ours, no cookies, at most 5
// redirects, certificates checked by the platform's default rules, and a deadline over the whole
// exchange, counted from the call. Every failure is an AppException kind (see AppException.h); no
// message ever contains the request address.
//
// By default the manager runs on a thread of its own: reply bodies of tens of megabytes arrive,
// are read and collected there, never on the thread that asked. Futures finish on that network
// thread (attach continuations with a context object or QtFuture::Launch::Async); progress is
// reported on the thread the client was made on. An exchange still running when the client goes
// fails with UnknownApiException ("The request was cancelled."), never as a bare cancellation.
// Use from the thread the client was made on.
class ApiClient {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{20000};
    static constexpr qint64 kReadBufferBytes = 4 * 1024 * 1024;
    static constexpr int kMaxRedirects = 5;
    // Bytes of the body received so far and its announced length (-1 when the server gave none);
    // called on the client's thread as data arrives; a report not yet delivered there gives way
    // to a newer one.
    using Progress = std::function<void(qint64 received, qint64 total)>;
    static QByteArray userAgent() { return QByteArrayLiteral("Telvora/1.0"); }

    // Uses `manager` (not owned) when given, on its own thread, which must then be the caller's;
    // else runs one of its own on the network thread.
    explicit ApiClient(QNetworkAccessManager *manager = nullptr);
    ~ApiClient();
    ApiClient(const ApiClient &) = delete;
    ApiClient &operator=(const ApiClient &) = delete;

    // The manager given at construction; null for the client's own (it lives on the network thread).
    QNetworkAccessManager *networkAccessManager() const { return m_manager; }

    // The response body as text, decoded by the reply's charset (on a worker).
    // An empty `userAgent` (every call's last argument) means "Telvora/1.0".
    QFuture<QString> getRaw(const QUrl &uri, std::chrono::milliseconds timeout = kDefaultTimeout,
                            const QString &userAgent = {}) const;
    // getRaw, then JSON (RFC 8259) decoded on a worker. A syntax error or an empty body fails with
    // ParseException; the value is yielded whatever its JSON type.
    QFuture<SafeParse::Document> getJson(const QUrl &uri, std::chrono::milliseconds timeout = kDefaultTimeout,
                                         const QString &userAgent = {}) const;
    // The undecoded body with its charset; the future finishes on the manager's thread.
    QFuture<HttpBody> getBody(const QUrl &uri, std::chrono::milliseconds timeout = kDefaultTimeout,
                              Progress progress = {}, const QString &userAgent = {}) const;
    // getBody for bodies too large to hold: writes the body into `sink` (open for writing) as it
    // arrives, on the manager's thread; the caller leaves it alone until the future finishes, and
    // the exchange holds it until then (the last hold is let go on the client's thread). A write
    // that fails ends the exchange with UnknownApiException. On failure `sink` may hold part of
    // the body.
    QFuture<void> download(const QUrl &uri, std::shared_ptr<QIODevice> sink,
                           std::chrono::milliseconds timeout = kDefaultTimeout, const QString &userAgent = {}) const;

    // getJson's decoding step, for callers that decode a body on their own worker: ParseException
    // for a syntax error or an empty body, UnknownApiException for bytes that break the charset.
    static SafeParse::Document decodeJson(const HttpBody &body);
    // decodeJson for replies that are usually one big array: see Document::parseArrayInParts.
    static std::vector<SafeParse::Document> decodeJsonInParts(const HttpBody &body);

private:
    class NetworkThread;

    QFuture<HttpBody> start(const QUrl &uri, std::chrono::milliseconds timeout, Progress progress,
                            std::shared_ptr<QIODevice> sink, const QString &userAgent) const;

    QNetworkAccessManager *m_manager;
    std::unique_ptr<NetworkThread> m_network;
};
