#pragma once

#include "data/models/PlayerRequest.h"

#include <optional>

struct ActiveSource;

// Player requests for programmes from a channel's archive. Times are UTC Unix seconds of the
// programme as the guide shows it; `now` is the caller's clock, so that tests fix it.

// Whether the channel's archive holds the programme at `now`; `fromBeginning` for the programme on
// air, started over.
bool catchupPlayable(const LiveChannel &channel, qint64 start, qint64 end, qint64 now, bool fromBeginning = false);

// The request that plays the programme from `start` to `end` of `channel` from its archive, the
// channel list travelling along as live; none when the archive does not hold it or the channel's
// address does not fit its archive's form. A programme still on air (start past, end ahead)
// plays from its beginning.
std::optional<PlayerRequest> catchupRequest(const ActiveSource &source, const LiveChannel &channel,
                                            PlayerRequest::Channels channels, qint64 start, qint64 end,
                                            const QString &title, qint64 now);

// The same programme of a catch-up request opened again `offsetSeconds` into it (a seek); an
// Xtream archive starts on whole minutes, so the request's offset may lie a little before the
// one asked for. None when `current` is not a catch-up request or the archive no longer holds it.
std::optional<PlayerRequest> catchupRequestAt(const ActiveSource &source, const PlayerRequest &current,
                                              qint64 offsetSeconds, qint64 now);

// The channel's live request again, the same list kept: what "Live" returns to.
PlayerRequest liveRequestOf(const ActiveSource &source, const PlayerRequest &catchup);
