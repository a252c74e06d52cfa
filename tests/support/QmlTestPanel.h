#pragma once

#include "support/LocalHttpServer.h"

#include <QObject>

// A local playlist server for Qt Quick Tests: `TestPanel.playlistUrl` serves a small playlist,
// answered after `delayMs`, so a test can sign in and watch states load.
class QmlTestPanel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString playlistUrl READ playlistUrl CONSTANT)
    Q_PROPERTY(int delayMs MEMBER m_delayMs)
    Q_PROPERTY(int playlistDownloads READ playlistDownloads)

public:
    explicit QmlTestPanel(QObject *parent = nullptr);
    QString playlistUrl() const;
    int playlistDownloads() const;

private:
    LocalHttpServer m_server;
    int m_delayMs = 0;
};
