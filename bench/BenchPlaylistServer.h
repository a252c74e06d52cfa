#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>
#include <memory>

namespace Bench {

// Answers every GET on `server` with `body` as a playlist (the whole body, then close), the way
// a panel's get.php does; with `logRequests`, prints "GET <target>" for each one on stdout.
// `body` must outlive the server.
inline void servePlaylist(QTcpServer &server, const QByteArray &body, bool logRequests)
{
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server, &body, logRequests] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            auto request = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, request, &body, logRequests] {
                request->append(socket->readAll());
                if (!request->contains("\r\n\r\n"))
                    return;
                if (logRequests) {
                    std::printf("GET %s\n", request->split(' ').value(1).constData());
                    std::fflush(stdout);
                }
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: audio/x-mpegurl\r\nConnection: close\r\n"
                              "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n");
                socket->write(body);
                socket->disconnectFromHost();
            });
        }
    });
}

} // namespace Bench
