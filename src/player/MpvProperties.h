/*
 * Holds libmpv property, option and hook names as null-terminated constant arrays, which pass
 * directly as const char * to its C API or through QString::fromLatin1; a misspelt name would
 * still compile and show up only at run time.
 */
#pragma once

// Every libmpv name the player uses, in one place.
namespace MpvName {

// Observed properties.
inline constexpr char Pause[] = "pause";
// libmpv counts this in seconds while PlayerEngine::seek() takes microseconds, so 1.5 here
// corresponds to 1500000 there.
inline constexpr char TimePos[] = "time-pos";
inline constexpr char Duration[] = "duration";
inline constexpr char CoreIdle[] = "core-idle";
inline constexpr char PausedForCache[] = "paused-for-cache";
inline constexpr char EofReached[] = "eof-reached";
inline constexpr char TrackList[] = "track-list";
inline constexpr char VideoParams[] = "video-params";
inline constexpr char SubText[] = "sub-text";
inline constexpr char SecondarySubText[] = "secondary-sub-text";
inline constexpr char IdleActive[] = "idle-active";
inline constexpr char Volume[] = "volume"; // also written

// Written properties.
inline constexpr char Vid[] = "vid";
inline constexpr char Aid[] = "aid";
inline constexpr char Sid[] = "sid";
inline constexpr char Vo[] = "vo";
inline constexpr char Hwdec[] = "hwdec";
inline constexpr char PlaylistPos[] = "playlist-pos";
inline constexpr char Start[] = "start";
inline constexpr char End[] = "end";
inline constexpr char HttpHeaderFields[] = "http-header-fields";
inline constexpr char DemuxerLavfOptions[] = "demuxer-lavf-o";
inline constexpr char DemuxerMaxBytes[] = "demuxer-max-bytes";
inline constexpr char DemuxerMaxBackBytes[] = "demuxer-max-back-bytes";
// MpvVideoItem::applyFit() writes "1.0" for the fit "fill" and "0.0" for any other text, so an
// unknown fit shows the whole picture.
inline constexpr char Panscan[] = "panscan";
inline constexpr char KeepAspect[] = "keepaspect";

// Hooks.
inline constexpr char OnLoad[] = "on_load";
// As with the hook above, libmpv waits until mpv_hook_continue() is called with the hook event's
// id, so a handler path that skips it stalls playback.
inline constexpr char OnUnload[] = "on_unload";

} // namespace MpvName
