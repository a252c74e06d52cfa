/*
 * Paces the repository's progress reports into a text for the screens. onProgress stores the
 * figures and marks them dirty; publish, run at once while the timer is idle and otherwise by the
 * tick, builds the text and emits changed. A tick with nothing new stops the timer, so a figure
 * after a quiet spell shows at once.
 */
#include "state/local/PlaylistDownloadNotifier.h"

#include "data/repositories/ContentRepository.h"

namespace {

QString amount(qint64 bytes)
{
    // Adding 500 rounds to the nearest KB: 1,499 bytes give 1 KB, 1,500 give 2 KB.
    if (bytes < 1000 * 1000)
        return QStringLiteral("%1 KB").arg((bytes + 500) / 1000);
    if (bytes < qint64(1000) * 1000 * 1000)
        return QString::number(double(bytes) / 1e6, 'f', 1) + QStringLiteral(" MB");
    return QString::number(double(bytes) / 1e9, 'f', 2) + QStringLiteral(" GB");
}

} // namespace

PlaylistDownloadNotifier::PlaylistDownloadNotifier(ContentRepository &content, QObject *parent)
    : QObject(parent), m_content(content)
{
    m_tick.setInterval(kIntervalMs);
    connect(&m_tick, &QTimer::timeout, this, [this] {
        if (m_dirty)
            publish();
        else
            m_tick.stop();
    });
    connect(&content, &ContentRepository::playlistDownloadProgress, this, &PlaylistDownloadNotifier::onProgress);
    connect(&content, &ContentRepository::playlistDownloadsChanged, this,
            &PlaylistDownloadNotifier::onDownloadsChanged);
    m_active = content.runningPlaylistDownloads() > 0;
}

QString PlaylistDownloadNotifier::amountText(qint64 received, qint64 total)
{
    if (total > 0)
        return amount(received) + QStringLiteral(" of ") + amount(total);
    return amount(received);
}

void PlaylistDownloadNotifier::onProgress(qint64 received, qint64 total)
{
    m_received = received;
    m_total = total;
    m_dirty = true;
    // The first figure shows at once; later ones wait for the next tick.
    if (!m_tick.isActive()) {
        publish();
        m_tick.start();
    }
}

void PlaylistDownloadNotifier::onDownloadsChanged()
{
    const bool active = m_content.runningPlaylistDownloads() > 0;
    // Only the change between none and some running counts; a second download beside the first
    // keeps the figures.
    if (active == m_active)
        return;
    m_active = active;
    m_received = 0;
    m_total = -1;
    m_tick.stop();
    m_dirty = false;
    m_text.clear();
    Q_EMIT changed();
}

void PlaylistDownloadNotifier::publish()
{
    m_dirty = false;
    // A figure that arrives with no download running is not shown, so it can't bring the text
    // back.
    if (!m_active)
        return;
    m_text = amountText(m_received, m_total);
    Q_EMIT changed();
}
