"""The archive of the channels that keep one (catch-up TV): which addresses name a past moment and
how the demo playlists describe them.

Xtream panels answer two forms, both naming the start in the panel's own time zone:
  /timeshift/USER/PASS/MINUTES/YYYY-MM-DD:HH-MM/ID.ts (or .m3u8)
  /streaming/timeshift.php?username=&password=&stream=ID&start=YYYY-MM-DD:HH-MM&duration=MINUTES
The plain playlist file gives its archive channels every "catchup" mode a playlist can name; the
addresses those modes lead to are answered too (see PLAYLIST_MODES).
"""

import datetime
import re
import time
import zoneinfo

from .catalogue import ARCHIVE_DAYS

# A real zone with daylight saving and never at UTC's time, so that a player that ignores the
# panel's zone is off by an hour or two all year.
PANEL_ZONE_NAME = "Europe/Berlin"

XTREAM_TIME = re.compile(r"(\d{4})-(\d{2})-(\d{2}):(\d{2})-(\d{2})")
UTC_STAMP = re.compile(r"(\d{4})(\d{2})(\d{2})-(\d{2})(\d{2})(\d{2})")

# The modes of the plain playlist's archive channels, in turn. "timeshift" stands for a channel
# that only carries the older timeshift="3" attribute.
PLAYLIST_MODES = ("default", "append", "shift", "timeshift", "flussonic", "flussonic-hls",
                  "flussonic-ts", "fs", "xc")
FLUSSONIC_MODES = ("flussonic", "flussonic-hls", "flussonic-ts", "fs")


def panel_zone(name=PANEL_ZONE_NAME):
    """The zone named `name`, or None when there is no such zone."""
    try:
        return zoneinfo.ZoneInfo(name)
    except (zoneinfo.ZoneInfoNotFoundError, ValueError):
        return None


def xtream_start(text, zone):
    """Unix seconds of an Xtream archive time ("YYYY-MM-DD:HH-MM" in the panel's zone), or None."""
    match = XTREAM_TIME.fullmatch(text or "")
    if not match:
        return None
    try:
        moment = datetime.datetime(*(int(g) for g in match.groups()), tzinfo=zone)
    except ValueError:
        return None
    return int(moment.timestamp())


def utc_stamp_start(text):
    """Unix seconds of "YYYYmmdd-HHMMSS" (UTC), or None."""
    match = UTC_STAMP.fullmatch(text or "")
    if not match:
        return None
    try:
        moment = datetime.datetime(*(int(g) for g in match.groups()), tzinfo=datetime.timezone.utc)
    except ValueError:
        return None
    return int(moment.timestamp())


def whole_number(text):
    """A non-negative whole number written in decimal digits, or None."""
    text = str(text if text is not None else "").strip()
    return int(text) if text.isdigit() and len(text) <= 12 else None


def within_reach(start, now=None):
    """Whether `start` lies in the archive: from ARCHIVE_DAYS days ago up to now."""
    now = time.time() if now is None else now
    return start is not None and now - ARCHIVE_DAYS * 86400 <= start <= now


def playlist_mode(ordinal):
    """The mode of the `ordinal`-th archive channel of the plain playlist."""
    return PLAYLIST_MODES[ordinal % len(PLAYLIST_MODES)]


def playlist_entry(mode, base, creds, stream_id):
    """(attributes for the "#EXTINF" line, the channel's live address) of an archive channel."""
    days = f'catchup-days="{ARCHIVE_DAYS}"'
    live_ts = f"{base}/live/{creds}/{stream_id}.ts"
    if mode == "default":
        source = (f"{base}/catchup/{creds}/{stream_id}/{{Y}}{{m}}{{d}}-{{H}}{{M}}{{S}}.ts"
                  "?duration={duration}&now={lutc}")
        return f'catchup="default" {days} catchup-source="{source}"', live_ts
    if mode == "append":
        return f'catchup="append" {days} catchup-source="?start=${{start}}&end=${{end}}"', live_ts
    if mode == "shift":
        return f'catchup="shift" {days}', live_ts
    if mode == "timeshift":
        return f'timeshift="{ARCHIVE_DAYS}"', live_ts
    if mode in FLUSSONIC_MODES:
        last = {"flussonic": "index.m3u8", "flussonic-hls": "video.m3u8"}.get(mode, "mpegts")
        return f'catchup="{mode}" {days}', f"{base}/live/{creds}/{stream_id}/{last}"
    return f'catchup="xc" {days}', live_ts
