#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

// An in-process HTTP/1.1 server on 127.0.0.1 for tests, driven by the test's own event loop.
// It answers with any status, headers and body, and can also misbehave the ways real servers do:
// accept and never answer, reset the connection in the middle of a body, drip a body slowly.
// With Tls::SelfSigned it serves HTTPS with a certificate made at start-up (openssl), which no
// client trusts unless a test adds certificate() to its trusted authorities.
//
// Add tests/support/LocalHttpServer.cpp to a test's SOURCES to use it.
class LocalHttpServer {
public:
    struct Request {
        QByteArray method;
        QByteArray target; // path and query exactly as sent
        QList<QPair<QByteArray, QByteArray>> headers;

        QByteArray path() const;
        QByteArray query() const; // without the "?"; empty when none
        QByteArray header(const QByteArray &name) const; // case-insensitive; first one
        int headerCount(const QByteArray &name) const;
    };

    struct Response {
        enum class Mode {
            Normal,       // status line, headers, body, then close
            NeverAnswer,  // read the request and keep the connection open without a word
            ResetMidBody, // announce the whole body, send `resetAfter` bytes of it, then abort
            Drip,         // send the body `dripChunk` bytes every `dripIntervalMs`
            DelayThenAnswer, // answer normally after `delayMs`
        };

        int status = 200;
        QByteArray reason;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        Mode mode = Mode::Normal;
        bool contentLength = true; // send a Content-Length header
        qsizetype resetAfter = 0;
        qsizetype dripChunk = 1;
        int dripIntervalMs = 50;
        int delayMs = 0;

        static Response withBody(const QByteArray &body, const QByteArray &contentType, int status = 200);
        static Response json(const QByteArray &body, int status = 200);
        static Response withStatus(int code, const QByteArray &body = QByteArray());
        static Response redirect(const QByteArray &location, int code = 302);
        static Response neverAnswer();
        static Response resetMidBody(const QByteArray &body, qsizetype resetAfter);
        static Response drip(const QByteArray &body, qsizetype chunk, int intervalMs);
        static Response delayed(Response response, int delayMs);
    };

    using Handler = std::function<Response(const Request &)>;

    enum class Tls { Off, SelfSigned };

    explicit LocalHttpServer(Tls tls = Tls::Off);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer &) = delete;
    LocalHttpServer &operator=(const LocalHttpServer &) = delete;

    // Starts listening on 127.0.0.1 with a free port; false (and a reason) when it cannot.
    bool listen();
    QString errorString() const;
    quint16 port() const;
    // "http(s)://127.0.0.1:<port>" followed by `pathAndQuery` (kept as written).
    QUrl url(const QByteArray &pathAndQuery = "/") const;
    QString baseUrl() const;

    // Answers requests whose path (without query) is `path`; later routes replace earlier ones.
    void route(const QByteArray &path, Handler handler);
    void route(const QByteArray &path, const Response &response);
    // Answers every other request (default: 404 with an empty body).
    void setFallback(Handler handler);

    QList<Request> requests() const;
    int connectionCount() const;
    // Connections the server still holds open (e.g. never answered and not yet closed by the peer).
    int openConnectionCount() const;

    // The self-signed certificate (empty without TLS).
    QSslCertificate certificate() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
