#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class ContentRepository;

// How far the playlist download under way has got, for the screens that wait on it (the splash
// screen during a sign-in, the media sync rows). Fed by the content repository, through which
// every playlist download runs; the screens see at most a few updates a second, however many
// network reads there are.
class PlaylistDownloadNotifier : public QObject {
    Q_OBJECT
    // A playlist is downloading (or being parsed just after).
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(double receivedBytes READ receivedBytes NOTIFY changed)
    // -1 when the server announced no length.
    Q_PROPERTY(double totalBytes READ totalBytes NOTIFY changed)
    // "12.4 MB of 23.1 MB", or "12.4 MB" without a length; empty while nothing downloads.
    Q_PROPERTY(QString text READ text NOTIFY changed)

public:
    static constexpr int kIntervalMs = 250;

    explicit PlaylistDownloadNotifier(ContentRepository &content, QObject *parent = nullptr);

    bool active() const { return m_active; }
    double receivedBytes() const { return double(m_received); }
    double totalBytes() const { return double(m_total); }
    QString text() const { return m_text; }

    // "850 KB", "12.4 MB", "1.25 GB" (decimal units), and with a length "12.4 MB of 23.1 MB".
    static QString amountText(qint64 received, qint64 total);

Q_SIGNALS:
    void changed();

private:
    void onProgress(qint64 received, qint64 total);
    void onDownloadsChanged();
    void publish();

    ContentRepository &m_content;
    QTimer m_tick;
    bool m_active = false;
    bool m_dirty = false;
    qint64 m_received = 0;
    qint64 m_total = -1;
    QString m_text;
};
