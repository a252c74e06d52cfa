"""The programme guide of the live channels as an XMLTV document.

The programmes are the ones the short EPG gives (same seed, same schedule), from 12 hours ago to two
days ahead. The channel ids are the channels' `epg_channel_id`, which is also their `tvg-id` in the
playlists; radio and channels without one are left out. The document carries the quirks real guides
have, each on a fixed share of the channels: times in several offsets and without seconds, a
programme whose start is not a time, one without a stop, elements a reader does not know, character
references, display names that differ from the playlist names in case or quality suffix.
"""

import datetime
import gzip
import re
import threading
from xml.sax.saxutils import escape, quoteattr

PAST = 12 * 3600
AHEAD = 2 * 86400
REFRESH = 600  # one rendering serves this many seconds
# The large catalogue's 50,000 channels would make a guide of most of a gigabyte: the guide stops
# after this many channels, which is still more than a big real guide holds.
MAX_CHANNELS = 5000
OFFSETS = [0, 60, -300, 330]  # minutes east of UTC, one per channel in turn
QUALITY_SUFFIX = re.compile(r"\s+(HD|FHD|UHD|4K|SD)$")


def _stamp(seconds, offset_minutes, with_seconds=True):
    zone = datetime.timezone(datetime.timedelta(minutes=offset_minutes))
    moment = datetime.datetime.fromtimestamp(seconds, zone)
    sign = "-" if offset_minutes < 0 else "+"
    hours, minutes = divmod(abs(offset_minutes), 60)
    return moment.strftime("%Y%m%d%H%M%S" if with_seconds else "%Y%m%d%H%M") + f" {sign}{hours:02d}{minutes:02d}"


def _display_name(index, name):
    if index % 4 == 0:
        return name.upper()
    if index % 4 == 1:
        return QUALITY_SUFFIX.sub("", name)
    return name


def render(catalogue, now):
    """The whole document, UTF-8, for the window around `now` (Unix seconds)."""
    begin, end = now - PAST, now + AHEAD
    channels = []
    for index in range(catalogue.conf["live"]):
        item = catalogue.live_item(index)
        if item["epg_channel_id"] and item["stream_type"] == "live":
            channels.append((index, item))
            if len(channels) == MAX_CHANNELS:
                break
    out = ['<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE tv SYSTEM "xmltv.dtd">\n'
           '<tv generator-info-name="Telvora demo server">\n']
    for index, item in channels:
        out.append(f'  <channel id={quoteattr(item["epg_channel_id"])}>\n'
                   f'    <display-name>{escape(_display_name(index, item["name"]))}</display-name>\n')
        if item["stream_icon"]:
            out.append(f'    <icon src={quoteattr(item["stream_icon"])}/>\n')
        out.append("  </channel>\n")
    for index, item in channels:
        offset = OFFSETS[index % len(OFFSETS)]
        with_seconds = index % 7 != 0
        channel_attr = quoteattr(item["epg_channel_id"])
        for position, (start, stop, title, _uid) in enumerate(catalogue.programmes_between(index, begin, end)):
            start_text = _stamp(start, offset, with_seconds)
            if index % 11 == 4 and position == 2:
                start_text = datetime.datetime.fromtimestamp(start).strftime("%Y-%m-%d %H:%M:%S")  # not a time
            stop_part = "" if index % 13 == 6 and position == 4 else f' stop="{_stamp(stop, offset, with_seconds)}"'
            out.append(f'  <programme start="{start_text}"{stop_part} channel={channel_attr}>\n'
                       f'    <title lang="en">{escape(title)}</title>\n'
                       f'    <desc lang="en">{escape(title)} &#8211; a generated programme on '
                       f'{escape(item["name"])}.</desc>\n')
            if index % 5 == 1:
                out.append('    <category lang="en">Demo</category>\n'
                           '    <telvora-demo-note kind="unknown"><inner>ignored</inner></telvora-demo-note>\n')
            out.append("  </programme>\n")
    out.append("</tv>\n")
    return "".join(out).encode("utf-8")


class GuideCache:
    """The rendered guide, plain and gzip-compressed, made again every REFRESH seconds."""

    def __init__(self, catalogue, finish):
        self._catalogue = catalogue
        self._finish = finish  # puts the server's address into the rendered text
        self._lock = threading.Lock()
        self._made_for = None
        self._plain = b""
        self._compressed = b""

    def get(self, now, compressed):
        bucket = int(now) - int(now) % REFRESH
        with self._lock:
            if self._made_for != bucket:
                self._plain = self._finish(render(self._catalogue, bucket))
                self._compressed = gzip.compress(self._plain, compresslevel=6, mtime=0)
                self._made_for = bucket
            return self._compressed if compressed else self._plain
