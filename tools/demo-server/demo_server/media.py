"""Real media for the demo server, made with ffmpeg.

Movie and episode files are generated once into a cache folder (never into the source tree) and
then served from there; every file has video, two audio tracks with language and title, and
subtitles, so track selection can be tried. Live channels are encoded on the fly, paced in real
time, with the wall clock burnt into the picture so that a screenshot shows the stream is live,
either as one endless MPEG-TS per viewer or as rolling HLS per channel.
"""

import fcntl
import os
import re
import shutil
import subprocess
import tempfile
import threading
import time

from .catalogue import EPISODE_SECONDS, MOVIE_SECONDS

# Bump when a recipe changes so that old caches are not reused.
MEDIA_VERSION = "media-v1"

RECIPES = [
    {"name": "movie-a", "ext": "mp4", "seconds": MOVIE_SECONDS, "label": "Demo movie (MP4)",
     "pattern": "testsrc2", "audio": [("eng", "English", 440), ("deu", "Deutsch", 660)],
     "subtitles": [("eng", "English")]},
    {"name": "movie-b", "ext": "mkv", "seconds": MOVIE_SECONDS, "label": "Demo movie (MKV)",
     "pattern": "testsrc", "audio": [("eng", "English", 392), ("fra", "Français", 587)],
     "subtitles": [("eng", "English"), ("fra", "Français")]},
    {"name": "episode-1", "ext": "mp4", "seconds": EPISODE_SECONDS, "label": "Demo episode 1",
     "pattern": "testsrc2", "audio": [("eng", "English", 494), ("spa", "Español", 740)],
     "subtitles": [("eng", "English")]},
    {"name": "episode-2", "ext": "mkv", "seconds": EPISODE_SECONDS, "label": "Demo episode 2",
     "pattern": "smptebars", "audio": [("eng", "English", 523), ("ita", "Italiano", 784)],
     "subtitles": [("eng", "English")]},
    {"name": "episode-3", "ext": "mp4", "seconds": EPISODE_SECONDS, "label": "Demo episode 3",
     "pattern": "testsrc", "audio": [("eng", "English", 587), ("por", "Português", 880)],
     "subtitles": [("eng", "English")]},
]

MOVIE_FILES = {"mp4": ["movie-a.mp4"], "mkv": ["movie-b.mkv"]}
EPISODE_FILES = {"mp4": ["episode-1.mp4", "episode-3.mp4"], "mkv": ["episode-2.mkv"]}

_FONT_CANDIDATES = [
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/opentype/inter/Inter-Bold.otf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
]


def cache_root():
    explicit = os.environ.get("TELVORA_DEMO_CACHE")
    if explicit:
        return explicit
    base = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return os.path.join(base, "telvora-demo-server")


def find_font():
    for path in _FONT_CANDIDATES:
        if os.path.exists(path):
            return path
    try:
        out = subprocess.run(["fc-match", "-f", "%{file}", "sans:bold"], capture_output=True,
                             text=True, timeout=10).stdout.strip()
        if out and os.path.exists(out):
            return out
    except (OSError, subprocess.SubprocessError):
        pass
    return None


def _filter_text(value):
    """A value for a drawtext option inside a filter graph: quoted, with its quotes escaped."""
    return "'" + value.replace("\\", "\\\\").replace("'", "'\\''").replace(":", "\\:") + "'"


def _srt(seconds, language):
    lines = []
    for n, start in enumerate(range(1, seconds - 1, 5), start=1):
        end = min(start + 4, seconds)
        stamp = f"{start // 60:02d}:{start % 60:02d}"
        text = (f"Sous-titre n° {n} : la démo en est à {stamp}" if language == "fra"
                else f"Subtitle {n}: the demo is at {stamp}")
        lines.append(f"{n}\n00:{start // 60:02d}:{start % 60:02d},000 --> "
                     f"00:{end // 60:02d}:{end % 60:02d},000\n{text}\n")
    return "\n".join(lines)


class MediaLibrary:
    """The generated files: made on first use in the background, waited for by requests."""

    def __init__(self, root=None, log=print):
        self.root = root or cache_root()
        self.folder = os.path.join(self.root, MEDIA_VERSION)
        self.log = log
        self.font = find_font()
        self._state = "pending"
        self._error = None
        self._done = threading.Event()
        self._thread = None
        self._stopping = False
        self._ffmpeg = None

    @property
    def state(self):
        return self._state if self._error is None else f"failed: {self._error}"

    def path(self, file_name):
        return os.path.join(self.folder, file_name)

    def start(self):
        if self._thread is None:
            self._thread = threading.Thread(target=self._prepare, name="media", daemon=True)
            self._thread.start()

    def wait(self, timeout=None):
        """True once every file exists; False on failure or time-out."""
        self.start()
        return self._done.wait(timeout) and self._error is None

    def stop(self):
        """Ends a generation in progress (the files made so far are kept, the partial one is not)."""
        self._stopping = True
        process = self._ffmpeg
        if process is not None and process.poll() is None:
            process.kill()

    def _missing(self):
        return [r for r in RECIPES if not os.path.exists(self.path(f"{r['name']}.{r['ext']}"))]

    def _prepare(self):
        try:
            os.makedirs(self.folder, exist_ok=True)
            if self._missing():
                # Several servers may start at once (parallel tests): one generates, others wait.
                with open(os.path.join(self.root, f"{MEDIA_VERSION}.lock"), "w") as lock:
                    fcntl.flock(lock, fcntl.LOCK_EX)
                    for entry in os.listdir(self.folder):
                        if entry.startswith("tmp"):       # left by a run that was killed
                            shutil.rmtree(os.path.join(self.folder, entry), ignore_errors=True)
                    missing = self._missing()
                    if missing:
                        self._state = "generating"
                        self.log(f"demo-server: generating {len(missing)} media files into {self.folder} "
                                 "(first run only, about a minute)")
                        for recipe in missing:
                            if self._stopping:
                                raise RuntimeError("stopped")
                            self._generate(recipe)
            self._state = "ready"
        except Exception as error:  # reported through /demo/info and 503 replies
            self._error = str(error) or type(error).__name__
            self.log(f"demo-server: media generation failed: {self._error}")
        finally:
            self._done.set()

    def _generate(self, recipe):
        if shutil.which("ffmpeg") is None:
            raise RuntimeError("ffmpeg is not installed (run scripts/setup)")
        seconds = recipe["seconds"]
        final = self.path(f"{recipe['name']}.{recipe['ext']}")
        with tempfile.TemporaryDirectory(dir=self.folder) as work:
            cmd = ["ffmpeg", "-y", "-hide_banner", "-loglevel", "error", "-nostdin",
                   "-f", "lavfi", "-i", f"{recipe['pattern']}=size=640x360:rate=25:duration={seconds}"]
            for _, _, freq in recipe["audio"]:
                cmd += ["-f", "lavfi", "-i",
                        f"sine=frequency={freq}:beep_factor=4:sample_rate=48000:duration={seconds}"]
            for lang, _ in recipe["subtitles"]:
                srt = os.path.join(work, f"{lang}.srt")
                with open(srt, "w", encoding="utf-8") as f:
                    f.write(_srt(seconds, lang))
                cmd += ["-i", srt]
            video = "[0:v]"
            if self.font:
                font = _filter_text(self.font)
                video += (f"drawtext=fontfile={font}:text={_filter_text(recipe['label'])}:x=24:y=40:"
                          "fontsize=30:fontcolor=white:box=1:boxcolor=black@0.6:boxborderw=8,"
                          f"drawtext=fontfile={font}:text='%{{pts\\:hms}}':x=24:y=h-64:"
                          "fontsize=30:fontcolor=yellow:box=1:boxcolor=black@0.6:boxborderw=8")
            else:
                video += "null"
            cmd += ["-filter_complex", f"{video}[v]", "-map", "[v]"]
            audio_count = len(recipe["audio"])
            for i in range(audio_count):
                cmd += ["-map", f"{1 + i}:a"]
            for i in range(len(recipe["subtitles"])):
                cmd += ["-map", f"{1 + audio_count + i}:s"]
            cmd += ["-c:v", "libx264", "-preset", "veryfast", "-crf", "30", "-pix_fmt", "yuv420p",
                    "-g", "50", "-c:a", "aac", "-b:a", "64k", "-ac", "2"]
            mp4 = recipe["ext"] == "mp4"
            cmd += ["-c:s", "mov_text" if mp4 else "srt"]
            for kind, tracks in (("a", recipe["audio"]), ("s", recipe["subtitles"])):
                for i, track in enumerate(tracks):
                    lang, title = track[0], track[1]
                    cmd += [f"-metadata:s:{kind}:{i}", f"language={lang}",
                            f"-metadata:s:{kind}:{i}", f"title={title}",
                            f"-disposition:{kind}:{i}", "default" if i == 0 else "0"]
                    if mp4:
                        # MP4 keeps a track's title in its handler name
                        cmd += [f"-metadata:s:{kind}:{i}", f"handler_name={title}"]
            cmd += ["-metadata", f"title={recipe['label']}"]
            if mp4:
                cmd += ["-movflags", "+faststart"]
            partial = os.path.join(work, f"out.{recipe['ext']}")
            cmd.append(partial)
            self._ffmpeg = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                            stdin=subprocess.DEVNULL, text=True)
            _, errors = self._ffmpeg.communicate()
            if self._ffmpeg.returncode != 0:
                if self._stopping:
                    raise RuntimeError("stopped")
                raise RuntimeError(f"ffmpeg failed for {recipe['name']}: {errors.strip()[-400:]}")
            os.replace(partial, final)


# The requested start of an archive stream, drawn so that a test can read it back from a frame or a
# screenshot: a black band across the 640x360 picture (y 160 to 200) holding 34 cells 16 pixels
# wide from x = 48; cell k is white (a 12x24 box centred at x = 56 + 16k, y = 180) or black. Cells
# 0 and 33 are always white; cells 1 to 32 are the start in Unix seconds, most significant bit
# first, white for 1.
ARCHIVE_CODE = {"width": 640, "height": 360, "band_top": 160, "band_height": 40, "first_cell_x": 48,
                "cell_width": 16, "cells": 34, "bits": 32}


def archive_code_cells(start):
    """Which cells of ARCHIVE_CODE are white for `start`."""
    bits = [(start >> (31 - k)) & 1 == 1 for k in range(32)]
    return [True] + bits + [True]


def archive_code_filter(start):
    code = ARCHIVE_CODE
    out = (f",drawbox=x=0:y={code['band_top']}:w={code['width']}:h={code['band_height']}:"
           "color=black:t=fill")
    for k, white in enumerate(archive_code_cells(start)):
        if white:
            x = code["first_cell_x"] + k * code["cell_width"] + 2
            out += f",drawbox=x={x}:y={code['band_top'] + 8}:w=12:h=24:color=white:t=fill"
    return out


def read_archive_code(gray, width, height):
    """The start drawn by archive_code_filter into a frame of `width` x `height` 8-bit grey pixels
    (any size: the code scales with the picture), or None when the guard cells are not there."""
    code = ARCHIVE_CODE
    y = int((code["band_top"] + code["band_height"] / 2) * height / code["height"])

    def white(k):
        x = int((code["first_cell_x"] + k * code["cell_width"] + code["cell_width"] / 2) * width / code["width"])
        return gray[y * width + x] > 128

    def black(x):
        return gray[y * width + int(x * width / code["width"])] < 128

    # the band is black left and right of the cells
    if not (white(0) and white(code["cells"] - 1) and black(code["first_cell_x"] // 2)
            and black(code["width"] - code["first_cell_x"] // 2)):
        return None
    value = 0
    for k in range(1, code["bits"] + 1):
        value = (value << 1) | (1 if white(k) else 0)
    return value


HLS_SEGMENT_SECONDS = 2
HLS_WINDOW = 6                  # segments in the live playlist
HLS_FIRST_PLAYLIST_SECONDS = 20  # the longest a first request waits for the encoder's first segment


class HlsChannel:
    """One live channel as rolling HLS: an ffmpeg writes TS segments and the playlist into a folder
    of its own, shared by everyone watching the channel. Segment numbers count from the start time
    in seconds, so a channel started again never goes back in its media sequence."""

    def __init__(self, stream_id, folder, cmd):
        self.stream_id = stream_id
        self.folder = folder
        self.last_used = time.monotonic()
        self.dropped = False      # stopped by the drop-stream fault: the playlist no longer advances
        self.fault_bytes = 0      # segment bytes sent while drop-stream is in force
        os.makedirs(folder, exist_ok=True)
        self.process = subprocess.Popen(cmd + [os.path.join(folder, "index.m3u8")],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        stdin=subprocess.DEVNULL, start_new_session=True)

    def encoding(self):
        return self.process.poll() is None

    def finished(self):
        """The encoder reached the end it was given (an archive stream of a set length)."""
        return self.process.poll() == 0

    def playlist(self, stopping):
        """The current playlist once it lists a segment; None if the encoder failed or the server is
        stopping before then."""
        path = os.path.join(self.folder, "index.m3u8")
        deadline = time.monotonic() + HLS_FIRST_PLAYLIST_SECONDS
        while True:
            self.last_used = time.monotonic()     # someone waiting is someone asking
            try:
                with open(path, "rb") as f:     # ffmpeg replaces it whole, never rewrites it in place
                    body = f.read()
                if b"#EXTINF" in body:
                    return body
            except FileNotFoundError:
                pass
            if not self.encoding() or time.monotonic() > deadline or stopping.wait(0.1):
                return None

    def segment(self, name):
        """The path of segment `name` (digits and ".ts"), or None."""
        if not SEGMENT_NAME.fullmatch(name):
            return None
        return os.path.join(self.folder, name)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()      # killed, not ended: ffmpeg would add an end marker otherwise
        self.process.wait()

    def remove(self):
        self.stop()
        shutil.rmtree(self.folder, ignore_errors=True)


SEGMENT_NAME = re.compile(r"\d{1,20}\.ts")
ARCHIVE_KEY = re.compile(r"a\d+-\d+-\d+")


def archive_key(stream_id, start, seconds):
    return f"a{int(stream_id)}-{int(start)}-{int(seconds or 0)}"


class LiveEncoders:
    """The real-time ffmpegs behind live channels: one per MPEG-TS viewer, one per HLS channel
    (shared by its viewers, stopped once nobody has asked for it for `hls_idle` seconds). Together
    they never run more than `limit` processes; all of them stop when the server stops."""

    def __init__(self, font, limit=16, hls_idle=20.0):
        self.font = font
        self.limit = limit
        self.hls_idle = hls_idle
        self._lock = threading.Lock()
        self._running = set()
        self._hls = {}
        self._work_dir = tempfile.mkdtemp(prefix="telvora-demo-live-")
        self._stopping = threading.Event()
        self._reaper = threading.Thread(target=self._reap_idle, name="hls-reaper", daemon=True)
        self._reaper.start()

    def _source(self, stream_id, name, radio, archive_start=None):
        """ffmpeg arguments up to the output format: the channel's picture with its name and the
        wall clock, and its tone, encoded in real time (radio: the tone only). From the archive
        (`archive_start`, Unix seconds), the clock runs from that moment instead and the moment is
        also drawn as ARCHIVE_CODE."""
        tone = 330 + (stream_id * 37) % 500
        cmd = ["ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin"]
        if radio:
            cmd += ["-re", "-f", "lavfi", "-i", f"sine=frequency={tone}:beep_factor=2:sample_rate=48000",
                    "-map", "0:a"]
        else:
            cmd += ["-re", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25",
                    "-re", "-f", "lavfi", "-i", f"sine=frequency={tone}:beep_factor=2:sample_rate=48000"]
            video = f"[0:v]hue=h={(stream_id * 47) % 360}"
            if self.font:
                text_file = os.path.join(self._work_dir, f"{stream_id}.txt")
                partial = f"{text_file}.{threading.get_ident()}"
                with open(partial, "w", encoding="utf-8") as f:
                    f.write(name)
                os.replace(partial, text_file)   # another encoder of the channel may be reading it
                font = _filter_text(self.font)
                box = "box=1:boxcolor=black@0.6:boxborderw=8"
                if archive_start is None:
                    clock = "'LIVE %{localtime}'"
                else:
                    clock = (f"'ARCHIVE %{{pts\\:gmtime\\:{int(archive_start)}\\:"
                             "%Y-%m-%d %H\\\\\\:%M\\\\\\:%S} UTC'")
                video += (f",drawtext=fontfile={font}:textfile={_filter_text(text_file)}:expansion=none:"
                          f"x=24:y=40:fontsize=28:fontcolor=white:{box}"
                          f",drawtext=fontfile={font}:text={clock}:x=24:y=h-64:"
                          f"fontsize=30:fontcolor=yellow:{box}")
            if archive_start is not None:
                video += archive_code_filter(int(archive_start))
            # A key frame every second, so that HLS segments can be cut on the second.
            cmd += ["-filter_complex", f"{video}[v]", "-map", "[v]", "-map", "1:a",
                    "-c:v", "libx264", "-preset", "ultrafast", "-tune", "zerolatency",
                    "-g", "25", "-keyint_min", "25", "-sc_threshold", "0",
                    "-b:v", "500k", "-maxrate", "700k", "-bufsize", "700k", "-pix_fmt", "yuv420p"]
        cmd += ["-c:a", "aac", "-b:a", "64k", "-ac", "2"]
        return cmd

    def _processes(self):
        return len(self._running) + sum(1 for c in self._hls.values() if c.encoding())

    def open(self, stream_id, name, radio, archive_start=None, seconds=None):
        """A started ffmpeg whose stdout is the endless MPEG-TS stream (from the archive: from
        `archive_start`, `seconds` long when given), or None when too busy."""
        with self._lock:    # checked and started under one lock, so the limit holds
            if self._processes() >= self.limit:
                return None
            cmd = self._source(stream_id, name, radio, archive_start)
            if seconds:
                cmd += ["-t", str(seconds)]
            cmd += ["-f", "mpegts", "-flush_packets", "1", "pipe:1"]
            process = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                       stdin=subprocess.DEVNULL, start_new_session=True)
            self._running.add(process)
        return process

    def close(self, process):
        if process.poll() is None:
            process.kill()
        process.wait()
        if process.stdout:
            process.stdout.close()
        with self._lock:
            self._running.discard(process)

    def hls(self, stream_id, name, radio, keep_dropped=False):
        """The HLS channel for `stream_id`, started if needed; None when too busy. A channel that the
        drop-stream fault stopped stays stopped while `keep_dropped`, and starts again otherwise."""
        with self._lock:
            channel = self._hls.get(stream_id)
            if channel is not None and ((channel.dropped and not keep_dropped)
                                        or (not channel.dropped and not channel.encoding())):
                del self._hls[stream_id]
                channel.remove()
                channel = None
            if channel is None:
                if self._processes() >= self.limit:
                    return None
                cmd = self._source(stream_id, name, radio)
                cmd += ["-f", "hls", "-hls_time", str(HLS_SEGMENT_SECONDS),
                        "-hls_list_size", str(HLS_WINDOW),
                        "-hls_delete_threshold", "3",
                        "-hls_flags", "delete_segments+temp_file+omit_endlist+independent_segments",
                        "-hls_start_number_source", "epoch",
                        # segment addresses relative to /live/USER/PASS/ID.m3u8
                        "-hls_base_url", f"{stream_id}/",
                        "-hls_segment_filename", os.path.join(self._work_dir, f"hls-{stream_id}", "%d.ts")]
                channel = HlsChannel(stream_id, os.path.join(self._work_dir, f"hls-{stream_id}"), cmd)
                self._hls[stream_id] = channel
            if not keep_dropped:
                channel.fault_bytes = 0
            channel.last_used = time.monotonic()
            return channel

    def archive_hls(self, stream_id, name, start, seconds, segment_base):
        """An archive stream as HLS, shared by everyone asking for the same channel, start and
        length: an event playlist that grows in real time from the start and ends (with its end
        marker) after `seconds` when given. Its segments are named `segment_base` + KEY/N.ts, where
        KEY is archive_key(); None when too busy."""
        key = archive_key(stream_id, start, seconds)
        with self._lock:
            channel = self._hls.get(key)
            if channel is not None and not channel.encoding() and not channel.finished():
                del self._hls[key]
                channel.remove()
                channel = None
            if channel is None:
                if self._processes() >= self.limit:
                    return None
                folder = os.path.join(self._work_dir, f"hls-{key}")
                cmd = self._source(stream_id, name, False, start)
                if seconds:
                    cmd += ["-t", str(seconds)]
                cmd += ["-f", "hls", "-hls_time", str(HLS_SEGMENT_SECONDS), "-hls_list_size", "0",
                        "-hls_playlist_type", "event", "-hls_flags", "temp_file+independent_segments",
                        "-hls_base_url", f"{segment_base}{key}/",
                        "-hls_segment_filename", os.path.join(folder, "%d.ts")]
                channel = HlsChannel(key, folder, cmd)
                self._hls[key] = channel
            channel.last_used = time.monotonic()
            return channel

    def find_hls(self, stream_id):
        """The HLS channel for `stream_id` (or an archive key) if it exists (its segments are being
        asked for)."""
        with self._lock:
            channel = self._hls.get(stream_id)
            if channel is not None:
                channel.last_used = time.monotonic()
            return channel

    def drop_budget(self, channel, size, limit):
        """How many bytes of a `size`-byte segment may go out under drop-stream=`limit`. The channel
        drops (its encoder stops, its playlist stands still) once `limit` bytes have gone out."""
        with self._lock:
            if channel.dropped:
                return 0
            allowed = min(size, max(0, limit - channel.fault_bytes))
            channel.fault_bytes += allowed
            if channel.fault_bytes >= limit:
                channel.dropped = True
                channel.stop()
            return allowed

    def hls_channels(self):
        """Stream ids of the HLS channels whose encoder is running."""
        with self._lock:
            return sorted(i for i, c in self._hls.items() if isinstance(i, int) and c.encoding())

    def archive_streams(self):
        """Keys of the archive HLS streams being kept."""
        with self._lock:
            return sorted(i for i in self._hls if not isinstance(i, int))

    def count(self):
        with self._lock:
            return self._processes()

    def _reap_idle(self):
        while not self._stopping.wait(1.0):
            now = time.monotonic()
            with self._lock:
                idle = [i for i, c in self._hls.items() if now - c.last_used > self.hls_idle]
                gone = [self._hls.pop(i) for i in idle]
            for channel in gone:
                channel.remove()

    def stop_all(self):
        self._stopping.set()
        with self._lock:
            running = list(self._running)
            channels = list(self._hls.values())
            self._hls.clear()
        for process in running:
            self.close(process)
        for channel in channels:
            channel.remove()
        shutil.rmtree(self._work_dir, ignore_errors=True)
