/*
 * Stores the published playback values and strips secret texts from log and error messages before
 * they are signalled. The value setters share one pattern: compare, store, then emit, so a
 * repeated value stays silent and a handler that reads the value back already sees the new one.
 * Account texts and stream texts arrive separately and are merged into one list, which the
 * publishing methods apply to outgoing text. A reset goes through the same setters, so listeners
 * hear about just the values that really changed.
 */
#include "player/PlayerEngine.h"

#include <algorithm>

PlayerEngine::PlayerEngine(QObject *parent) : QObject(parent) {}

PlayerEngine::~PlayerEngine() = default;

PlayerTrack PlayerEngine::currentTrack(PlayerTrack::Type type) const
{
    switch (type) {
    case PlayerTrack::Type::Video:
        return m_currentVideo;
    case PlayerTrack::Type::Audio:
        return m_currentAudio;
    case PlayerTrack::Type::Subtitle:
        // Subtitle leaves the switch and shares the final return, so the function has a result on
        // every path.
        break;
    }
    return m_currentSubtitle;
}

void PlayerEngine::setMaskedTexts(const QStringList &texts)
{
    // The stream's list is kept apart and stays in force, since the rebuild starts again from both
    // lists.
    m_accountTexts = texts;
    rebuildMaskedTexts();
}

void PlayerEngine::setStreamMaskedTexts(const QStringList &texts)
{
    m_streamTexts = texts;
    rebuildMaskedTexts();
}

void PlayerEngine::rebuildMaskedTexts()
{
    // Empty texts are skipped below because replacing an empty string would insert the mask
    // between all characters of a message.
    m_maskedTexts.clear();
    for (const QStringList *list : {&m_accountTexts, &m_streamTexts})
        for (const QString &text : *list)
            if (!text.isEmpty())
                m_maskedTexts.append(text);
    // Longest first, so that a secret containing another is masked whole.
    std::sort(m_maskedTexts.begin(), m_maskedTexts.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
}

QString PlayerEngine::masked(QString text) const
{
    // The order of the list matters: with "abc" and "abcdef", masking "abc" first would turn
    // "abcdef" into "****def", and the longer text would no longer be found.
    for (const QString &secret : m_maskedTexts)
        text.replace(secret, QStringLiteral("****"));
    return text;
}

void PlayerEngine::setPlaying(bool playing)
{
    if (m_playing == playing)
        return;
    m_playing = playing;
    Q_EMIT playingChanged(playing);
}

void PlayerEngine::setVolumeValue(int volume)
{
    if (m_volume == volume)
        return;
    m_volume = volume;
    Q_EMIT volumeChanged(volume);
}

void PlayerEngine::setCompleted(bool completed)
{
    if (m_completed == completed)
        return;
    m_completed = completed;
    Q_EMIT completedChanged(completed);
}

void PlayerEngine::setPosition(qint64 positionUs)
{
    if (m_position == positionUs)
        return;
    m_position = positionUs;
    Q_EMIT positionChanged(positionUs);
}

void PlayerEngine::setDuration(qint64 durationUs)
{
    if (m_duration == durationUs)
        return;
    m_duration = durationUs;
    Q_EMIT durationChanged(durationUs);
}

void PlayerEngine::setBuffering(bool buffering)
{
    if (m_buffering == buffering)
        return;
    m_buffering = buffering;
    Q_EMIT bufferingChanged(buffering);
}

void PlayerEngine::setPictureSize(QSize size)
{
    if (m_pictureSize == size)
        return;
    m_pictureSize = size;
    Q_EMIT pictureSizeChanged(size);
}

void PlayerEngine::setSubtitleTexts(const QString &main, const QString &secondary)
{
    // Both texts share one signal, so a change of both is announced once, after both are stored.
    if (m_subtitleText == main && m_secondarySubtitleText == secondary)
        return;
    m_subtitleText = main;
    m_secondarySubtitleText = secondary;
    Q_EMIT subtitleTextChanged();
}

void PlayerEngine::setTracks(const PlayerTracks &tracks)
{
    if (m_tracks == tracks)
        return;
    m_tracks = tracks;
    Q_EMIT tracksChanged();
}

void PlayerEngine::setCurrentTrack(const PlayerTrack &track)
{
    PlayerTrack &slot = track.type == PlayerTrack::Type::Video   ? m_currentVideo
                        : track.type == PlayerTrack::Type::Audio ? m_currentAudio
                                                                 : m_currentSubtitle;
    // Equality covers all fields, so the same id with a different title or selected flag still
    // counts as a change.
    if (slot == track)
        return;
    slot = track;
    Q_EMIT currentTracksChanged();
}

void PlayerEngine::setReady(bool ready)
{
    if (m_ready == ready)
        return;
    m_ready = ready;
    Q_EMIT readyChanged(ready);
}

// Readiness, volume and the masked texts are not touched. The signals go out one by one, so a
// handler of an early one can still read later values from before the reset.
void PlayerEngine::resetValues()
{
    setPlaying(false);
    setCompleted(false);
    setPosition(0);
    setDuration(0);
    setBuffering(false);
    setPictureSize({});
    setSubtitleTexts({}, {});
    resetTracks();
}

void PlayerEngine::resetTracks()
{
    setTracks({});
    // Compared before the assignments below, which would erase the difference. Writing the members
    // directly, not through setCurrentTrack, gives one signal for the three and hides half-reset
    // states from handlers.
    const bool currentChanged = m_currentVideo != PlayerTrack::automatic(PlayerTrack::Type::Video)
                                || m_currentAudio != PlayerTrack::automatic(PlayerTrack::Type::Audio)
                                || m_currentSubtitle != PlayerTrack::automatic(PlayerTrack::Type::Subtitle);
    m_currentVideo = PlayerTrack::automatic(PlayerTrack::Type::Video);
    m_currentAudio = PlayerTrack::automatic(PlayerTrack::Type::Audio);
    m_currentSubtitle = PlayerTrack::automatic(PlayerTrack::Type::Subtitle);
    if (currentChanged)
        Q_EMIT currentTracksChanged();
}

void PlayerEngine::publishLog(const QString &prefix, const QString &level, const QString &text)
{
    Q_EMIT logEntry(masked(prefix), level, masked(text));
}

void PlayerEngine::publishError(const QString &text)
{
    Q_EMIT errorOccurred(masked(text));
}
