/*
 * Accepts connections on a loopback port, parses one request per connection and writes back
 * whatever the matching handler returns, either properly or broken on purpose. listen() builds the
 * plain or TLS server and passes each queued socket to accept(), which collects bytes up to the
 * end of the request head, logs the request, looks up its handler and calls respond(). The routes,
 * the log and the socket list sit in Private and are touched from event loop callbacks, so a test
 * must keep its loop running to get answers. Handlers are looked up per request, so routes may
 * change after listen().
 */
#include "LocalHttpServer.h"

#include <QFile>
#include <QHash>
#include <QPointer>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

namespace {

QByteArray reasonFor(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

} // namespace

QByteArray LocalHttpServer::Request::path() const
{
    const qsizetype q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

QByteArray LocalHttpServer::Request::query() const
{
    const qsizetype q = target.indexOf('?');
    // Only the first "?" splits the target: "/a?x=1?y" has the path "/a" and the query "x=1?y".
    return q < 0 ? QByteArray() : target.mid(q + 1);
}

QByteArray LocalHttpServer::Request::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

int LocalHttpServer::Request::headerCount(const QByteArray &name) const
{
    int count = 0;
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            ++count;
    return count;
}

LocalHttpServer::Response LocalHttpServer::Response::withBody(const QByteArray &body, const QByteArray &contentType,
                                                              int status)
{
    Response r;
    r.status = status;
    r.body = body;
    // A null type leaves the header out, while an empty but non-null one still sends an empty
    // Content-Type.
    if (!contentType.isNull())
        r.headers.append({"Content-Type", contentType});
    return r;
}

LocalHttpServer::Response LocalHttpServer::Response::json(const QByteArray &body, int status)
{
    return withBody(body, "application/json", status);
}

LocalHttpServer::Response LocalHttpServer::Response::withStatus(int code, const QByteArray &body)
{
    Response r;
    r.status = code;
    r.body = body;
    return r;
}

LocalHttpServer::Response LocalHttpServer::Response::redirect(const QByteArray &location, int code)
{
    Response r;
    r.status = code;
    r.headers.append({"Location", location});
    return r;
}

LocalHttpServer::Response LocalHttpServer::Response::neverAnswer()
{
    Response r;
    r.mode = Mode::NeverAnswer;
    return r;
}

LocalHttpServer::Response LocalHttpServer::Response::resetMidBody(const QByteArray &body, qsizetype resetAfter)
{
    Response r;
    r.body = body;
    r.mode = Mode::ResetMidBody;
    r.resetAfter = resetAfter;
    return r;
}

LocalHttpServer::Response LocalHttpServer::Response::drip(const QByteArray &body, qsizetype chunk, int intervalMs)
{
    Response r;
    r.body = body;
    r.mode = Mode::Drip;
    // At least one byte per tick: with a chunk of 0 the offset in respond() would not advance and
    // the drip would not reach its end.
    r.dripChunk = std::max<qsizetype>(1, chunk);
    r.dripIntervalMs = intervalMs;
    return r;
}

LocalHttpServer::Response LocalHttpServer::Response::delayed(Response response, int delayMs)
{
    // This replaces the mode, so a response built by drip(), resetMidBody() or neverAnswer() loses
    // that behaviour and is answered normally after the delay.
    response.mode = Mode::DelayThenAnswer;
    response.delayMs = delayMs;
    return response;
}

struct LocalHttpServer::Private {
    Tls tls = Tls::Off;
    std::unique_ptr<QTcpServer> server;
    QHash<QByteArray, Handler> routes;
    Handler fallback = [](const Request &) { return Response::withStatus(404); };
    QList<Request> requests;
    int connections = 0;
    // Sockets delete themselves after disconnecting, which turns their entries here to null. The
    // entries stay in the list, so each reader has to check for null.
    QList<QPointer<QTcpSocket>> open;
    QString error;
    QSslCertificate certificate;
    QSslKey key;
    // Declared last and therefore destroyed first, which stops the timers and the lambdas that
    // capture `this` before the members they use are gone.
    QObject context; // owns timers and connections for the server's lifetime

    // Lets the openssl program write a key and a certificate into a temporary directory and loads
    // both into memory before that directory is removed on return. Needs openssl on the PATH; each
    // failure leaves its reason in `error`.
    bool makeCertificate()
    {
        QTemporaryDir dir;
        if (!dir.isValid()) {
            error = QStringLiteral("no temporary directory");
            return false;
        }
        const QString keyPath = dir.filePath(QStringLiteral("key.pem"));
        const QString certPath = dir.filePath(QStringLiteral("cert.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                       QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certPath, QStringLiteral("-days"),
                       QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                       QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
        // waitForFinished() is false when openssl cannot be started as well as when it runs past
        // 30 seconds, and its error output may then be empty.
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
            error = QStringLiteral("openssl could not make a certificate: ") +
                    QString::fromLocal8Bit(openssl.readAllStandardError());
            return false;
        }
        QFile certFile(certPath);
        QFile keyFile(keyPath);
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("certificate files missing");
            return false;
        }
        certificate = QSslCertificate(certFile.readAll(), QSsl::Pem);
        // The algorithm has to agree with the "ec" passed to -newkey above, or the key loads as
        // null.
        key = QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem);
        if (certificate.isNull() || key.isNull()) {
            error = QStringLiteral("certificate or key unreadable");
            return false;
        }
        return true;
    }

    void accept(QTcpSocket *socket)
    {
        ++connections;
        open.append(socket);
        // The read callback runs once per arriving piece, so the buffer and the flag are shared
        // between its calls and live as long as the connection to the signal.
        auto buffer = std::make_shared<QByteArray>();
        auto handled = std::make_shared<bool>(false);
        QObject::connect(socket, &QTcpSocket::readyRead, &context, [this, socket, buffer, handled] {
            buffer->append(socket->readAll());
            // One request is answered per connection, matching the "Connection: close" in head().
            // Later bytes are still read from the socket but start no second answer.
            if (*handled)
                return;
            // A head may arrive in several pieces; nothing is parsed until the blank line that
            // ends it is there.
            const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            *handled = true;
            Request request;
            const QList<QByteArray> lines = buffer->left(headEnd).split('\n');
            // "GET /a?x=1 HTTP/1.1" gives the method "GET" and the target "/a?x=1". value() yields
            // empty strings for missing parts, so a malformed line does not index out of range.
            const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
            request.method = requestLine.value(0);
            request.target = requestLine.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                const qsizetype colon = line.indexOf(':');
                if (colon > 0)
                    request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
            }
            // Logged before the handler runs, so a handler that looks at requests() finds its own
            // request there, and unanswered requests are counted too.
            requests.append(request);
            // value() returns a copy, so a handler may replace its own route while it runs.
            const auto handler = routes.value(request.path(), fallback);
            respond(socket, handler(request));
        });
        // Deletion is deferred because the signal is emitted from inside the socket's own code.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    static QByteArray head(const Response &response)
    {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                         (response.reason.isEmpty() ? reasonFor(response.status) : response.reason) + "\r\n";
        for (const auto &[name, value] : response.headers)
            out += name + ": " + value + "\r\n";
        // The length is that of the full body even when respond() sends only part of it, which is
        // how a client can tell that a reset body was cut short.
        if (response.contentLength)
            out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        out += "Connection: close\r\n\r\n";
        return out;
    }

    void respond(QTcpSocket *socket, const Response &response)
    {
        // The delayed modes run after this call has returned, when the socket may already have
        // been deleted; the guard turns null in that case.
        QPointer<QTcpSocket> guard(socket);
        switch (response.mode) {
        case Response::Mode::NeverAnswer:
            return;
        case Response::Mode::Normal:
            socket->write(head(response) + response.body);
            // Closes only after the pending bytes have been written, unlike abort().
            socket->disconnectFromHost();
            return;
        case Response::Mode::DelayThenAnswer: {
            // The copy goes back to Normal so that the second respond() call writes the answer
            // instead of scheduling another delay.
            Response now = response;
            now.mode = Response::Mode::Normal;
            QTimer::singleShot(response.delayMs, &context, [this, guard, now] {
                if (guard)
                    respond(guard, now);
            });
            return;
        }
        case Response::Mode::ResetMidBody:
            socket->write(head(response) + response.body.left(response.resetAfter));
            // abort() discards whatever is still in the write buffer, so the partial body is
            // pushed out first and the client gets 50 ms to receive it.
            socket->flush();
            QTimer::singleShot(50, &context, [guard] {
                if (guard)
                    guard->abort();
            });
            return;
        case Response::Mode::Drip: {
            socket->write(head(response));
            auto offset = std::make_shared<qsizetype>(0);
            auto *timer = new QTimer(&context);
            timer->setInterval(response.dripIntervalMs);
            QObject::connect(timer, &QTimer::timeout, &context, [guard, timer, offset, response] {
                // Ends the drip when the client has gone away; otherwise the timer would keep
                // firing until the server is destroyed.
                if (!guard || guard->state() != QAbstractSocket::ConnectedState) {
                    timer->deleteLater();
                    return;
                }
                // A 10-byte body with a chunk of 4 goes out as 4, 4 and 2 bytes; the offset is
                // then 12, past the end, and the connection closes. The first piece follows one
                // interval after the head, and an empty body closes on the first tick.
                guard->write(response.body.mid(*offset, response.dripChunk));
                *offset += response.dripChunk;
                if (*offset >= response.body.size()) {
                    guard->disconnectFromHost();
                    timer->deleteLater();
                }
            });
            timer->start();
            return;
        }
        }
    }
};

LocalHttpServer::LocalHttpServer(Tls tls) : d(std::make_unique<Private>())
{
    d->tls = tls;
}

LocalHttpServer::~LocalHttpServer()
{
    // Aborting here, while Private is still whole, lets the sockets' signals reach live objects.
    for (const QPointer<QTcpSocket> &socket : std::as_const(d->open))
        if (socket)
            socket->abort();
}

bool LocalHttpServer::listen()
{
    if (d->tls == Tls::SelfSigned) {
        if (!d->makeCertificate())
            return false;
        auto server = std::make_unique<QSslServer>();
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(d->certificate);
        config.setPrivateKey(d->key);
        // The server asks clients for no certificate of their own.
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        server->setSslConfiguration(config);
        d->server = std::move(server);
    } else {
        d->server = std::make_unique<QTcpServer>();
    }
    // Connected before listening so that no connection is missed. The loop empties the queue, as
    // several sockets may be waiting. QSslServer queues a socket only after its TLS handshake, so
    // connectionCount() leaves out failed handshakes.
    QObject::connect(d->server.get(), &QTcpServer::pendingConnectionAvailable, &d->context, [this] {
        while (QTcpSocket *socket = d->server->nextPendingConnection())
            d->accept(socket);
    });
    // Port 0 lets the system pick a free port, so tests running side by side do not collide;
    // port() reports the choice and is 0 before listen().
    if (!d->server->listen(QHostAddress::LocalHost, 0)) {
        d->error = d->server->errorString();
        return false;
    }
    return true;
}

QString LocalHttpServer::errorString() const { return d->error; }
quint16 LocalHttpServer::port() const { return d->server ? d->server->serverPort() : 0; }

QString LocalHttpServer::baseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(d->tls == Tls::SelfSigned ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(port());
}

QUrl LocalHttpServer::url(const QByteArray &pathAndQuery) const
{
    // Strict mode makes a badly encoded path an invalid URL instead of quietly repairing it.
    return QUrl::fromEncoded(baseUrl().toLatin1() + pathAndQuery, QUrl::StrictMode);
}

void LocalHttpServer::route(const QByteArray &path, Handler handler) { d->routes.insert(path, std::move(handler)); }

void LocalHttpServer::route(const QByteArray &path, const Response &response)
{
    route(path, [response](const Request &) { return response; });
}

void LocalHttpServer::setFallback(Handler handler) { d->fallback = std::move(handler); }
QList<LocalHttpServer::Request> LocalHttpServer::requests() const { return d->requests; }
int LocalHttpServer::connectionCount() const { return d->connections; }

int LocalHttpServer::openConnectionCount() const
{
    int count = 0;
    // Sockets that are already closing but still flushing data are not in ConnectedState and are
    // left out.
    for (const QPointer<QTcpSocket> &socket : std::as_const(d->open))
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            ++count;
    return count;
}

QSslCertificate LocalHttpServer::certificate() const { return d->certificate; }
