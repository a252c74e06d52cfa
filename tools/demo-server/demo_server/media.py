"""Real media for the demo server, made with ffmpeg.

Movie and episode files are generated once into a cache folder (never into the source tree) and
then served from there; every file has video, two audio tracks with language and title, and
subtitles, so track selection can be tried. Live channels are encoded on the fly, paced in real
time, with the wall clock burnt into the picture so that a screenshot shows the stream is live.
"""

import fcntl
import os
import shutil
import subprocess
import tempfile
import threading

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


class LiveEncoders:
    """One real-time ffmpeg per live viewer; all of them are stopped when the server stops."""

    def __init__(self, font, limit=16):
        self.font = font
        self.limit = limit
        self._lock = threading.Lock()
        self._running = set()
        self._text_dir = tempfile.mkdtemp(prefix="telvora-demo-live-")

    def open(self, stream_id, name, radio):
        """A started ffmpeg whose stdout is the endless MPEG-TS stream, or None when too busy."""
        with self._lock:
            if len(self._running) >= self.limit:
                return None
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
                text_file = os.path.join(self._text_dir, f"{stream_id}.txt")
                with open(text_file, "w", encoding="utf-8") as f:
                    f.write(name)
                font = _filter_text(self.font)
                box = "box=1:boxcolor=black@0.6:boxborderw=8"
                video += (f",drawtext=fontfile={font}:textfile={_filter_text(text_file)}:expansion=none:"
                          f"x=24:y=40:fontsize=28:fontcolor=white:{box}"
                          f",drawtext=fontfile={font}:text='LIVE %{{localtime}}':x=24:y=h-64:"
                          f"fontsize=30:fontcolor=yellow:{box}")
            cmd += ["-filter_complex", f"{video}[v]", "-map", "[v]", "-map", "1:a",
                    "-c:v", "libx264", "-preset", "ultrafast", "-tune", "zerolatency", "-g", "50",
                    "-b:v", "500k", "-maxrate", "700k", "-bufsize", "700k", "-pix_fmt", "yuv420p"]
        cmd += ["-c:a", "aac", "-b:a", "64k", "-ac", "2", "-f", "mpegts", "-flush_packets", "1", "pipe:1"]
        process = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                   stdin=subprocess.DEVNULL, start_new_session=True)
        with self._lock:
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

    def count(self):
        with self._lock:
            return len(self._running)

    def stop_all(self):
        with self._lock:
            running = list(self._running)
        for process in running:
            self.close(process)
        shutil.rmtree(self._text_dir, ignore_errors=True)
