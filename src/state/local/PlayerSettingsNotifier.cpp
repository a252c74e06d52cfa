/*
 * Keeps the player settings as one record, read from the store at construction. Its setters write
 * the store first and replace the record afterwards, so a failed write leaves the record alone and
 * returns the error text. The remembered series tracks, the archive query form accounts and the
 * last channel are not part of that record: they are read from the store on each call, and writing
 * them emits no signal and reports no error.
 */
#include "state/local/PlayerSettingsNotifier.h"

#include "core/utils/LanguageCodes.h"
#include "data/services/SettingsKeys.h"
#include "data/services/StorageService.h"
#include "state/core/ErrorText.h"

namespace {

// Runs one read and turns a wrong stored type into the fallback; other exceptions pass through. T
// is deduced from the fallback alone and the read's result is converted to it, which is why the
// integer defaults are cast to qint64 by the callers.
template <typename Read, typename T>
T orDefault(Read read, T fallback)
{
    try {
        return read();
    } catch (const SettingTypeException &) {
        // Only an edited backup can store another type here; the record needs a valid value.
        return fallback;
    }
}

} // namespace

PlayerSettingsNotifier::PlayerSettingsNotifier(StorageService &storage, QObject *parent)
    : QObject(parent), m_storage(storage), m_value(read(storage))
{
}

PlayerSettings PlayerSettingsNotifier::read(const StorageService &storage)
{
    using namespace SettingsKeys;
    PlayerSettings s;
    s.bufferSeconds = int(orDefault([&] { return storage.getInt(playerBufferSeconds, defaultPlayerBufferSeconds); },
                                    qint64(defaultPlayerBufferSeconds)));
    const qint64 aspect = orDefault([&] { return storage.getInt(playerDefaultAspect, defaultPlayerDefaultAspect); },
                                    qint64(defaultPlayerDefaultAspect));
    // Every number but 1 reads as Auto, so a stored 7 cannot become an invalid enumerator.
    s.aspect = aspect == 1 ? VideoAspect::Fill : VideoAspect::Auto;
    s.autoPlayNextEpisode = orDefault(
        [&] { return storage.getBool(playerAutoNextEpisode, defaultPlayerAutoNextEpisode); }, defaultPlayerAutoNextEpisode);
    s.preferHardwareDecoding =
        orDefault([&] { return storage.getBool(playerHwDecode, defaultPlayerHwDecode); }, defaultPlayerHwDecode);
    // Unknown codes or other types (an edited backup) fall back like an absent value.
    const QVariant audio = storage.getRawSetting(playerAudioLanguage);
    // The type is tested first because toString() would also turn a number into text. A value that
    // is not a string, or a code that normalizes to nothing, ends up empty and takes the system
    // language below.
    s.audioLanguage = audio.metaType().id() == QMetaType::QString ? LanguageCodes::normalized(audio.toString()) : QString();
    if (s.audioLanguage.isEmpty())
        s.audioLanguage = LanguageCodes::systemCode();
    s.startWithLastChannel = orDefault(
        [&] { return storage.getBool(playerStartLastChannel, defaultPlayerStartLastChannel); }, defaultPlayerStartLastChannel);
    const QVariant subtitle = storage.getRawSetting(playerSubtitleLanguage);
    // Unlike the audio language, an empty result stays empty here and does not fall back to the
    // system language.
    s.subtitleLanguage =
        subtitle.metaType().id() == QMetaType::QString ? LanguageCodes::normalized(subtitle.toString()) : QString();
    return s;
}

void PlayerSettingsNotifier::replace(const PlayerSettings &next)
{
    // Setting a value that is already in place still writes the store, but emits no changed().
    if (next == m_value)
        return;
    m_value = next;
    Q_EMIT changed();
}

QString PlayerSettingsNotifier::setBufferSeconds(int seconds)
{
    return attempt([&] {
        m_storage.setSetting(SettingsKeys::playerBufferSeconds, qint64(seconds));
        // copyWith goes by position, and nullopt keeps a field: aspect, next episode, buffer
        // seconds, hardware decoding. A value put in the wrong place could change another setting.
        replace(m_value.copyWith(std::nullopt, std::nullopt, seconds));
    });
}

QString PlayerSettingsNotifier::setAspect(int aspectIndex)
{
    return attempt([&] {
        const VideoAspect aspect = aspectIndex == 1 ? VideoAspect::Fill : VideoAspect::Auto;
        // read() compares the stored number with 1, so Fill has to keep the enumerator value 1 for
        // the choice to survive a restart.
        m_storage.setSetting(SettingsKeys::playerDefaultAspect, qint64(aspect));
        replace(m_value.copyWith(aspect));
    });
}

QString PlayerSettingsNotifier::setAutoPlayNextEpisode(bool value)
{
    return attempt([&] {
        m_storage.setSetting(SettingsKeys::playerAutoNextEpisode, value);
        replace(m_value.copyWith(std::nullopt, value));
    });
}

QString PlayerSettingsNotifier::setPreferHardwareDecoding(bool value)
{
    return attempt([&] {
        m_storage.setSetting(SettingsKeys::playerHwDecode, value);
        replace(m_value.copyWith(std::nullopt, std::nullopt, std::nullopt, value));
    });
}

QVariantList PlayerSettingsNotifier::languages() const
{
    QVariantList list;
    for (const LanguageCodes::Choice &c : LanguageCodes::choices())
        list << QVariantMap{{QStringLiteral("code"), c.code}, {QStringLiteral("name"), c.name}};
    return list;
}

QString PlayerSettingsNotifier::languageName(const QString &code)
{
    return LanguageCodes::nameOf(code);
}

QString PlayerSettingsNotifier::setAudioLanguage(const QString &code)
{
    const QString normalized = LanguageCodes::normalized(code);
    // An empty code is refused here as well, since the audio language always has a value in the
    // record: read() fills a missing one in.
    if (normalized.isEmpty())
        return QStringLiteral("Unknown language.");
    return attempt([&] {
        m_storage.setSetting(SettingsKeys::playerAudioLanguage, normalized);
        PlayerSettings next = m_value;
        next.audioLanguage = normalized;
        replace(next);
    });
}

QString PlayerSettingsNotifier::setSubtitleLanguage(const QString &code)
{
    const QString normalized = LanguageCodes::normalized(code);
    // Only a non-empty code that normalizes to nothing is refused. An empty code is a valid choice
    // and is stored as it is, replacing an earlier language.
    if (!code.isEmpty() && normalized.isEmpty())
        return QStringLiteral("Unknown language.");
    return attempt([&] {
        m_storage.setSetting(SettingsKeys::playerSubtitleLanguage, normalized);
        PlayerSettings next = m_value;
        next.subtitleLanguage = normalized;
        replace(next);
    });
}

std::optional<SeriesTrackMemory::Entry> PlayerSettingsNotifier::seriesTracks(const QString &accountId,
                                                                             const QString &seriesId) const
{
    const auto entries = SeriesTrackMemory::fromVariant(m_storage.getRawSetting(SettingsKeys::playerSeriesTracks));
    const SeriesTrackMemory::Entry *entry = SeriesTrackMemory::find(entries, SeriesTrackMemory::keyFor(accountId, seriesId));
    // Copied out of the result, because `entries` is local and ends with this call; a missing
    // entry gives nullopt.
    return entry ? std::optional<SeriesTrackMemory::Entry>(*entry) : std::nullopt;
}

void PlayerSettingsNotifier::rememberSeriesTrack(const QString &accountId, const QString &seriesId, bool subtitle,
                                                 const SeriesTrackMemory::Choice &choice)
{
    // All series share one settings key, so the whole collection is read, changed for this account
    // and series, and written back. Writing just the new entry would lose the others.
    auto entries = SeriesTrackMemory::fromVariant(m_storage.getRawSetting(SettingsKeys::playerSeriesTracks));
    SeriesTrackMemory::remember(entries, SeriesTrackMemory::keyFor(accountId, seriesId), subtitle, choice);
    attempt([&] { m_storage.setSetting(SettingsKeys::playerSeriesTracks, SeriesTrackMemory::toVariant(entries)); });
}

QString PlayerSettingsNotifier::setStartWithLastChannel(bool value)
{
    return attempt([&] {
        m_storage.setSetting(SettingsKeys::playerStartLastChannel, value);
        PlayerSettings next = m_value;
        next.startWithLastChannel = value;
        replace(next);
    });
}

namespace {

// A stored value of another shape reads as no account at all.
QStringList archiveQueryFormAccounts(const StorageService &storage)
{
    try {
        // An account is listed here exactly when it uses the query form, so an empty list means
        // none does.
        return storage.getTextList(SettingsKeys::playerArchiveQueryForm, {});
    } catch (...) {
        return {};
    }
}

} // namespace

bool PlayerSettingsNotifier::archiveQueryForm(const QString &accountId) const
{
    return !accountId.isEmpty() && archiveQueryFormAccounts(m_storage).contains(accountId);
}

void PlayerSettingsNotifier::setArchiveQueryForm(const QString &accountId, bool queryForm)
{
    // Nothing is written when the list already says what is asked, for example `false` for an
    // account that is not on it.
    if (accountId.isEmpty() || archiveQueryForm(accountId) == queryForm)
        return;
    QStringList accounts = archiveQueryFormAccounts(m_storage);
    // For `false` this removal is the whole change, and it takes duplicates too, since one left
    // behind would still read as true. For `true` the check above has shown the account is absent,
    // so it is added just once.
    accounts.removeAll(accountId);
    if (queryForm)
        accounts << accountId;
    attempt([&] { m_storage.setSetting(SettingsKeys::playerArchiveQueryForm, accounts); });
}

std::optional<PlayerSettingsNotifier::LastChannel> PlayerSettingsNotifier::lastChannel() const
{
    const QVariant stored = m_storage.getRawSetting(SettingsKeys::playerLastChannel);
    // A value of another type counts as no last channel, as if none had been stored.
    if (stored.metaType().id() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = stored.toMap();
    LastChannel last{map.value(QStringLiteral("account")).toString(), map.value(QStringLiteral("stream")).toString()};
    // A missing key reads as an empty string, so a map with only one of the two ids is rejected:
    // the stream id is kept together with its account.
    if (last.accountId.isEmpty() || last.streamId.isEmpty())
        return std::nullopt;
    return last;
}

void PlayerSettingsNotifier::setLastChannel(const QString &accountId, const QString &streamId)
{
    if (accountId.isEmpty() || streamId.isEmpty())
        return;
    const std::optional<LastChannel> before = lastChannel();
    // Opening the same channel again costs a read but no write; a change in either id stores the
    // pair anew.
    if (before && before->accountId == accountId && before->streamId == streamId)
        return;
    attempt([&] {
        m_storage.setSetting(SettingsKeys::playerLastChannel,
                             QVariantMap{{QStringLiteral("account"), accountId}, {QStringLiteral("stream"), streamId}});
    });
}
