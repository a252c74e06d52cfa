/*
 * Builds player requests for archived programmes and the way back to live. catchupRequest and
 * catchupRequestAt both go through build, which checks the times, has archiveAddress pick the
 * address form for the source, and lays the result over the channel's live request. The offset
 * travels down as asked and comes back as the address really starts, since Xtream addresses are
 * moved to a whole minute.
 */
#include "state/player/CatchupRequest.h"

#include "data/models/ActiveSource.h"
#include "data/repositories/ContentRepository.h"
#include "data/services/CatchupAddress.h"
#include "state/player/PlayerLauncher.h"

#include <algorithm>

namespace {

constexpr qint64 secondsPerMinute = 60;

struct ArchiveAddress {
    QString url;
    std::optional<QString> alternateUrl; // the Xtream query form
    qint64 offsetSeconds = 0;
};

std::optional<ArchiveAddress> xtreamAddress(const XtreamArchiveAccount &account, const QString &streamId,
                                            bool hls, qint64 start, qint64 end, qint64 offset)
{
    // Panels take archive times in whole minutes: open at the minute the asked moment lies in.
    qint64 from = start + offset;
    // With start 36030, an offset of 100 gives 36130, cut to 36120, so the request reports offset
    // 90. An offset of 10 would be cut to 36000, before the programme, and is held at start.
    // Offset 0 keeps start as it is, even off the minute.
    if (offset > 0)
        from = std::max(start, from - from % secondsPerMinute);
    ArchiveAddress address;
    address.offsetSeconds = from - start;
    address.url = CatchupAddress::xtreamTimeshiftPath(account, streamId, from, end, hls);
    address.alternateUrl = CatchupAddress::xtreamTimeshiftQuery(account, streamId, from, end);
    return address;
}

std::optional<ArchiveAddress> archiveAddress(const ActiveSource &source, const LiveChannel &channel, qint64 start,
                                             qint64 end, qint64 offset, qint64 now)
{
    if (source.isXtream()) {
        // The account below dereferences the password, so a source without one ends here.
        if (!source.password)
            return std::nullopt;
        const XtreamArchiveAccount account{source.profile.serverUrl, source.profile.username, *source.password,
                                           source.profile.panelZone()};
        // The archive speaks the format the account's live streams are played in.
        const bool hls = ContentRepository::liveStreamUrl(source, channel).endsWith(QLatin1String(".m3u8"),
                                                                                   Qt::CaseInsensitive);
        return xtreamAddress(account, channel.streamId, hls, start, end, offset);
    }
    const QString channelUrl = ContentRepository::liveStreamUrl(source, channel);
    if (channel.archive.mode == CatchupMode::Xtream) {
        // A playlist's "xc" channel: its own address names the panel; its zone is not known.
        const std::optional<CatchupAddress::XtreamLiveAddress> live =
            CatchupAddress::parseXtreamLiveAddress(channelUrl);
        if (!live)
            return std::nullopt;
        // Account, stream id and format all come from the parsed address here, not from the
        // source's profile.
        return xtreamAddress(live->account, live->streamId,
                             live->extension.compare(QLatin1String("m3u8"), Qt::CaseInsensitive) == 0, start, end,
                             offset);
    }
    // No minute rounding in this form: the start is exact to the second, and the offset handed
    // back equals the one asked for.
    const qint64 from = start + std::max<qint64>(offset, 0);
    const std::optional<QString> url = CatchupAddress::playlistAddress(channel.archive, channelUrl, from, end, now);
    if (!url)
        return std::nullopt;
    return ArchiveAddress{*url, std::nullopt, from - start};
}

std::optional<PlayerRequest> build(const ActiveSource &source, const LiveChannel &channel,
                                   PlayerRequest::Channels channels, qint64 start, qint64 end, const QString &title,
                                   qint64 offset, qint64 now)
{
    // A programme on air has no finished recording yet, so this flag asks for it as one started
    // over.
    const bool onAir = start <= now && end > now;
    // The asked moment must lie inside the programme and not ahead of the clock. For a programme
    // from 1000 to 4600 at now 2000, offset 1000 is the last one accepted and 1001 gives none.
    if (!catchupPlayable(channel, start, end, now, onAir) || offset < 0 || start + offset >= end ||
        start + offset > now)
        return std::nullopt;
    const std::optional<ArchiveAddress> address = archiveAddress(source, channel, start, end, offset, now);
    if (!address)
        return std::nullopt;
    // Starting from the live request keeps the channel and its list; only the stream address and
    // the programme details are then put on top.
    PlayerRequest request = liveChannelRequest(source, channel, std::move(channels));
    request.streamUrl = address->url;
    CatchupProgramme programme;
    programme.start = start;
    programme.end = end;
    programme.title = title;
    // The offset of the address, not the one asked for, so that positions counted from the
    // programme's start match what plays.
    programme.offsetSeconds = address->offsetSeconds;
    programme.alternateUrl = address->alternateUrl;
    request.catchup = programme;
    return request;
}

} // namespace

bool catchupPlayable(const LiveChannel &channel, qint64 start, qint64 end, qint64 now, bool fromBeginning)
{
    // The order matters: the day range is asked only for a channel that has an archive and a
    // programme of positive length.
    return channel.archive.exists() && end > start &&
           CatchupAddress::isPlayable(channel.archive.days, start, end, now, fromBeginning);
}

std::optional<PlayerRequest> catchupRequest(const ActiveSource &source, const LiveChannel &channel,
                                            PlayerRequest::Channels channels, qint64 start, qint64 end,
                                            const QString &title, qint64 now)
{
    return build(source, channel, std::move(channels), start, end, title, 0, now);
}

std::optional<PlayerRequest> catchupRequestAt(const ActiveSource &source, const PlayerRequest &current,
                                              qint64 offsetSeconds, qint64 now)
{
    if (!current.catchup || !current.channel)
        return std::nullopt;
    // Start and end stay those of the whole programme, so each seek counts from its beginning and
    // not from the previous seek.
    const CatchupProgramme &programme = *current.catchup;
    return build(source, *current.channel, current.channels, programme.start, programme.end, programme.title,
                 offsetSeconds, now);
}

PlayerRequest liveRequestOf(const ActiveSource &source, const PlayerRequest &catchup)
{
    // Without a channel no live address can be built, so the copy keeps its stream address and
    // only loses the programme.
    if (!catchup.channel) {
        PlayerRequest live = catchup;
        live.catchup.reset();
        return live;
    }
    return liveChannelRequest(source, *catchup.channel, catchup.channels);
}
