"""HTTP side of the demo server: the Xtream Codes player API, playlists, artwork and media."""

import datetime
import functools
import html
import os
import re
import select
import socket
import threading
import time
import urllib.parse
from email.utils import formatdate
from http import HTTPStatus
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from . import faults as faultlib
from . import archive as archivelib
from . import images, lists, protected, xmltv
from .catalogue import ARCHIVE_DAYS, LIVE_ID_BASE, Catalogue, php_json
from .media import ARCHIVE_CODE, ARCHIVE_KEY, EPISODE_FILES, MOVIE_FILES, LiveEncoders, MediaLibrary

LIST_ACTIONS = {"get_live_streams": "live", "get_vod_streams": "vod", "get_series": "series"}
CATEGORY_ACTIONS = {"get_live_categories": "live", "get_vod_categories": "vod",
                    "get_series_categories": "series"}
STREAM_PATH = re.compile(r"^/(live|movie|series)/([^/]*)/([^/]*)/([^/]+)$")
HLS_SEGMENT_PATH = re.compile(r"^/live/([^/]*)/([^/]*)/(\d+)/([^/]+)$")
# A live channel named the way Flussonic names it, and the archive addresses made from that name.
FLUSSONIC_PATH = re.compile(r"^/live/([^/]*)/([^/]*)/(\d+)/(index\.m3u8|video\.m3u8|mpegts"
                            r"|archive-(\d+)-(\d+)\.m3u8|timeshift_abs-(\d+)\.ts)$")
TIMESHIFT_PATH = re.compile(r"^/timeshift/([^/]*)/([^/]*)/([^/]+)/([^/]+)/([^/.]+)\.(ts|m3u8)$")
CATCHUP_PATH = re.compile(r"^/catchup/([^/]*)/([^/]*)/(\d+)/([^/]+)\.ts$")
ARCHIVE_SEGMENT_PATH = re.compile(r"^/archive-segments/([^/]*)/([^/]*)/([^/]+)/([^/]+)$")
HLS_TYPE = "application/vnd.apple.mpegurl"
IMAGE_PATH = re.compile(r"^/images/(logo|cover|still)/(\d+)\.png$"
                        r"|^/images/poster/vod/(\d+)\.png$"
                        r"|^/images/backdrop/(vod|series)/(\d+)_(\d)\.png$")
MEDIA_TYPES = {"mp4": "video/mp4", "mkv": "video/x-matroska"}
# Shown by panels whose PHP breaks; the reply is cut after the warning.
BROKEN_REPLY = (b"<br />\n<b>Warning</b>:  mysqli_connect(): (HY000/2002): Connection refused in "
                b"<b>/home/xtreamcodes/iptv/wwwdir/includes/Database.php</b> on line <b>31</b><br />\n"
                b'{"user_info":{"username":"demo","auth":')
PLACEHOLDER_BYTES = lists.PLACEHOLDER.encode()
STARTED = formatdate(time.time(), usegmt=True)
ARCHIVE_INFO_LIMIT = 1000


class DemoServer(ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = 256
    allow_reuse_address = True

    def __init__(self, port, size, seed, username, password, fault_specs, media_root=None,
                 verbose=False, log=print, hls_idle=20.0, max_encoders=16, big_live_category=0,
                 panel_timezone=archivelib.PANEL_ZONE_NAME):
        super().__init__(("127.0.0.1", port), Handler)
        self.port = self.server_address[1]
        self.base_url = f"http://127.0.0.1:{self.port}"
        self.username = username
        self.password = password
        self.verbose = verbose
        self.log = log
        self.stopping = threading.Event()
        self.faults = faultlib.Faults(fault_specs)
        self.plain_base = self.base_url.encode()
        self.json_base = self.base_url.replace("/", "\\/").encode()
        self.catalogue = Catalogue(seed, size, lists.PLACEHOLDER, big_live_category)
        self.media = MediaLibrary(media_root, log=log)
        self.live = LiveEncoders(self.media.font, limit=max_encoders, hls_idle=hls_idle)
        # The panel's zone: named by the sign-in reply, and the zone archive times are written in.
        self.zone = archivelib.panel_zone(panel_timezone)
        self.timezone = panel_timezone
        if self.zone is None:               # no tzdata: the panel then says UTC
            self.zone, self.timezone = datetime.timezone.utc, "UTC"
        cat = self.catalogue
        archived = [LIVE_ID_BASE + i for i in range(cat.conf["live"]) if cat.has_archive(i)]
        self.archive_modes = {stream_id: archivelib.playlist_mode(n) for n, stream_id in enumerate(archived)}
        self._render_lists()
        self._playlists = {}
        self._playlist_lock = threading.Lock()
        self.guide = xmltv.GuideCache(self.catalogue, lambda body: self.with_address(body, escaped=False))

    def _render_lists(self):
        """Every list reply is rendered once; a request only joins the ready fragments."""
        cat = self.catalogue
        rendered = lists.render(cat.seed, cat.size, self.media.root, cat.big_live_category)
        self.category_replies = {kind: php_json(cat.category_list(kind)).encode()
                                 for kind in CATEGORY_ACTIONS.values()}
        self.fragments, self.rows, self.by_category = {}, {}, {}
        for kind, (frags, rows) in rendered.items():
            groups = {c["id"]: [] for c in cat.categories[kind]}
            for i, frag in enumerate(frags):
                home = cat.category_of(kind, i)
                if home is not None:
                    groups[home["id"]].append(frag)
            self.fragments[kind], self.rows[kind], self.by_category[kind] = frags, rows, groups

    def with_address(self, body, escaped):
        """Puts the server's address where the rendered text holds the placeholder."""
        return body.replace(PLACEHOLDER_BYTES, self.json_base if escaped else self.plain_base)

    def list_reply(self, kind, category_id):
        if category_id:
            frags = self.by_category[kind].get(category_id, [])
        else:
            frags = self.fragments[kind]
        return b"[" + b",".join(frags) + b"]"

    def counts(self):
        cat = self.catalogue
        radio = sum(1 for i in range(cat.conf["live"]) if cat.is_radio(i))
        return {
            "live": cat.conf["live"], "radio": radio,
            "live_without_category": sum(1 for i in range(cat.conf["live"])
                                         if cat.category_of("live", i) is None),
            "vod": cat.conf["vod"], "series": cat.conf["series"], "episodes": cat.episode_count,
            "categories": {kind: len(cat.categories[kind]) for kind in CATEGORY_ACTIONS.values()},
            "empty_categories": {kind: [c["id"] for c in cat.categories[kind] if not c["size"]]
                                 for kind in CATEGORY_ACTIONS.values()},
            "items_per_category": {kind: {c["id"]: c["size"] for c in cat.categories[kind]}
                                   for kind in CATEGORY_ACTIONS.values()},
            "static_playlist": self.static_playlist_counts(),
        }

    # ---- playlists -----------------------------------------------------------------------------
    def playlist(self, kind_of_list, live_ext, username, password):
        """The panel playlist (get.php), rendered once per form and kept; live addresses end in
        `live_ext` ("ts" or "m3u8")."""
        key = (kind_of_list, live_ext, username, password)
        with self._playlist_lock:
            if key not in self._playlists:
                self._playlists[key] = self._render_playlist(kind_of_list, live_ext, username, password)
            return self._playlists[key]

    def _render_playlist(self, kind_of_list, live_ext, username, password):
        cat = self.catalogue
        plus = kind_of_list == "m3u_plus"
        base = lists.PLACEHOLDER
        creds = f"{username}/{password}"
        lines = ["#EXTM3U"]

        def entry(name, url, tvg_id, logo, group, number=None, archive=False):
            if plus:
                clean = name.replace('"', "'")
                chno = f'tvg-chno="{number}" ' if number is not None else ""
                # The panel's own archive, named as the panel form ("xc").
                extra = f' catchup="xc" catchup-days="{ARCHIVE_DAYS}"' if archive else ""
                lines.append(f'#EXTINF:-1 tvg-id="{tvg_id}" tvg-name="{clean}" {chno}tvg-logo="{logo}" '
                             f'group-title="{group}"{extra},{name}')
            else:
                lines.append(f"#EXTINF:-1,{name}")
            lines.append(url)

        for name, stream_id, epg, icon, group, number in self.rows["live"]:
            entry(name, f"{base}/live/{creds}/{stream_id}.{live_ext}", epg, icon, group, number,
                  archive=stream_id in self.archive_modes)
        for name, stream_id, icon, group, ext in self.rows["vod"]:
            entry(name, f"{base}/movie/{creds}/{stream_id}.{ext or 'mp4'}", "", icon, group)
        for i, (title, cover, group) in enumerate(self.rows["series"]):
            for season, episode_id, number, ext in cat.episodes(i):
                entry(f"{title} S{season:02d} E{number:02d}", f"{base}/series/{creds}/{episode_id}.{ext}",
                      "", cover, group)
        return self.with_address(("\n".join(lines) + "\n").encode("utf-8"), escaped=False)

    def static_playlist(self):
        """A hand-kept-looking playlist file, as people host them: live channels and movies with the
        usual quirks (player options, an entry without attributes, a URL with a query), a third of
        the channels as HLS."""
        with self._playlist_lock:
            if "static" not in self._playlists:
                self._playlists["static"] = self._render_static()
            return self._playlists["static"]

    def _render_static(self):
        base = lists.PLACEHOLDER
        creds = f"{self.username}/{self.password}"
        lines = [f'#EXTM3U x-tvg-url="{base}/epg.xml.gz"']
        for i, (name, stream_id, epg, icon, group, number) in enumerate(self.rows["live"]):
            url, mode = self._static_live_address(i, base, creds)
            archive = ""
            if mode:
                archive = " " + archivelib.playlist_entry(mode, base, creds, stream_id)[0]
            if i % 25 == 3:
                lines.append(f'#EXTINF:-1 tvg-id="" tvg-logo="" group-title=""{archive},{name}')
            elif i % 25 == 11:
                # Some hand-kept files use the other attribute name.
                lines.append(f'#EXTINF:-1 tvg-id="{epg}" channel-number="{number}" tvg-logo="{icon}" '
                             f'group-title="{group}"{archive},{name}')
            else:
                lines.append(f'#EXTINF:-1 tvg-id="{epg}" tvg-chno="{number}" tvg-logo="{icon}" '
                             f'group-title="{group}"{archive},{name}')
            if i % 40 == 5:
                lines.append("#EXTVLCOPT:http-user-agent=TelvoraDemo/1.0")
            lines.append(url)
        lines.extend(protected.playlist_lines(base, creds))
        lines.append("# a stream somebody added by hand, without an info line")
        lines.append(f"{base}/live/{creds}/{LIVE_ID_BASE}.ts")
        for name, stream_id, icon, group, ext in self.rows["vod"]:
            lines.append(f'#EXTINF:-1 tvg-logo="{icon}" group-title="{group}",{name}')
            lines.append(f"{base}/movie/{creds}/{stream_id}.{ext or 'mp4'}")
        return self.with_address(("\r\n".join(lines) + "\r\n").encode("utf-8"), escaped=False)

    def _static_live_address(self, index, base, creds):
        """(live address, archive mode or None) of channel `index` in the plain playlist file."""
        stream_id = LIVE_ID_BASE + index
        mode = self.archive_modes.get(stream_id)
        if mode:
            url = archivelib.playlist_entry(mode, base, creds, stream_id)[1]
        else:
            url = f"{base}/live/{creds}/{stream_id}.{_static_live_ext(index)}"
        # An address with a query: appending to it would make a second "?".
        if index % 50 == 7 and mode != "append":
            url += "?token=demo"
        return url, mode

    @functools.cached_property
    def _static_hls_count(self):
        creds = f"{self.username}/{self.password}"
        return sum(1 for i in range(self.catalogue.conf["live"])
                   if ".m3u8" in self._static_live_address(i, "", creds)[0])

    def static_playlist_counts(self):
        conf = self.catalogue.conf
        return {"live": conf["live"] + 1 + len(protected.CHANNELS), "vod": conf["vod"], "series": 0,
                "hls": self._static_hls_count}

    @functools.cached_property
    def _archive_info(self):
        creds = f"{self.username}/{self.password}"
        first = sorted(self.archive_modes.items())[:ARCHIVE_INFO_LIMIT]
        playlist = []
        for stream_id, mode in first:
            index = stream_id - LIVE_ID_BASE
            playlist.append({"stream_id": stream_id, "entry_id": f"m3u_{index + 1}", "mode": mode,
                             "url": self._static_live_address(index, self.base_url, creds)[0]})
        return {"days": ARCHIVE_DAYS, "panel_timezone": self.timezone, "count": len(self.archive_modes),
                "stream_ids": [stream_id for stream_id, _ in first], "playlist": playlist,
                "code": ARCHIVE_CODE}

    def archive_info(self):
        """The archive channels, for tests: their ids, and the plain playlist's mode of each (the
        first ARCHIVE_INFO_LIMIT of a large catalogue)."""
        return self._archive_info

    def shutdown_all(self):
        self.stopping.set()
        self.media.stop()
        self.live.stop_all()


def _static_live_ext(index):
    return "m3u8" if index % 3 == 1 else "ts"


@functools.lru_cache(maxsize=4096)
def _artwork(catalogue, kind, ident, extra):
    cat = catalogue
    if kind == "logo":
        index = cat.live_index(ident)
        if index is None:
            return None
        item = cat.live_item(index)
        return images.channel_logo(item["name"], item["stream_id"], ident)
    if kind == "poster":
        index = cat.vod_index(ident)
        if index is None:
            return None
        item = cat.vod_item(index)
        return images.poster(item["title"], "MOVIE", item["year"], ident)
    if kind == "cover":
        index = cat.series_index(ident)
        if index is None:
            return None
        item = cat.series_item(index)
        return images.poster(item["title"], "SERIES", item["year"], ident)
    if kind == "still":
        found = cat.episode_lookup(ident)
        if found is None:
            return None
        series_index, season, number = found
        return images.episode_still(cat.series_item(series_index)["title"], season, number, ident)
    if kind in ("backdrop-vod", "backdrop-series"):
        if kind == "backdrop-vod":
            index = cat.vod_index(ident)
            item = cat.vod_item(index) if index is not None else None
        else:
            index = cat.series_index(ident)
            item = cat.series_item(index) if index is not None else None
        if item is None or extra > 2:
            return None
        return images.backdrop(item["title"], extra, ident)
    return None


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "telvora-demo-server"
    server: DemoServer

    def version_string(self):
        return self.server_version

    def log_message(self, format, *args):  # noqa: A002 - the base class names it so
        if self.server.verbose:
            super().log_message(format, *args)

    # ---- plumbing ------------------------------------------------------------------------------
    def do_GET(self):
        self._route(head=False)

    def do_HEAD(self):
        self._route(head=True)

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode("utf-8", "replace") if length else ""
        self._route(head=False, form=body)

    def _route(self, head, form=""):
        parsed = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(parsed.query, keep_blank_values=True))
        if form:
            query.update(urllib.parse.parse_qsl(form, keep_blank_values=True))
        path = parsed.path
        try:
            if path == "/player_api.php":
                self._player_api(query)
            elif path == "/get.php":
                self._get_playlist(query, head)
            elif path in ("/playlist/demo.m3u", "/playlist/demo-utf8.m3u"):
                content_type = "audio/x-mpegurl" + ("; charset=utf-8" if "utf8" in path else "")
                self._send_bytes(self.server.static_playlist(), content_type, head)
            elif path == "/xmltv.php":
                self._xmltv(query, head)
            elif path == "/epg.xml.gz":
                self._send_bytes(self.server.guide.get(time.time(), compressed=True), "application/gzip", head)
            elif path.startswith("/images/"):
                self._image(path, head)
            elif STREAM_PATH.match(path):
                self._stream(STREAM_PATH.match(path), head, query)
            elif path == "/streaming/timeshift.php":
                self._timeshift_query(query, head)
            elif TIMESHIFT_PATH.match(path):
                self._timeshift_path(TIMESHIFT_PATH.match(path), head)
            elif CATCHUP_PATH.match(path):
                self._catchup_source(CATCHUP_PATH.match(path), query, head)
            elif FLUSSONIC_PATH.match(path):
                self._flussonic(FLUSSONIC_PATH.match(path), head)
            elif ARCHIVE_SEGMENT_PATH.match(path):
                self._archive_segment(ARCHIVE_SEGMENT_PATH.match(path), head)
            elif protected.PATH.match(path):
                self._protected(protected.PATH.match(path), head)
            elif HLS_SEGMENT_PATH.match(path):
                self._hls_segment(HLS_SEGMENT_PATH.match(path), head)
            elif path == "/demo/info":
                self._info()
            elif path == "/demo/faults":
                self._faults(query)
            elif path == "/demo/hostile.m3u8":
                self._hostile_hls(query, head)
            elif path in ("/", "/index.html"):
                self._index(head)
            else:
                self._plain(HTTPStatus.NOT_FOUND, "Not found")
        except (BrokenPipeError, ConnectionResetError, socket.timeout):
            self.close_connection = True

    def _send(self, status, body, content_type, extra=(), head=False):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        if not head:
            self.wfile.write(body)

    def _plain(self, status, text, head=False):
        self._send(status, (text + "\n").encode(), "text/plain; charset=utf-8", head=head)

    def _json(self, body):
        if isinstance(body, (dict, list)):
            body = php_json(body).encode()
        self._send(HTTPStatus.OK, self.server.with_address(body, escaped=True), "application/json")

    # ---- faults --------------------------------------------------------------------------------
    def _api_fault(self, action):
        """Applies the API faults in force; True when the request has been dealt with."""
        faults = self.server.faults
        if faults.find("hang", action)[1]:
            self._hang()
            return True
        seconds, slow = faults.find("slow", action)
        if slow and self.server.stopping.wait(seconds):
            self.close_connection = True
            return True
        status, error = faults.find("error", action)
        if error:
            body = f"<html><head><title>{status}</title></head><body><h1>{status}</h1></body></html>\n"
            self._send(status, body.encode(), "text/html")
            return True
        return False

    def _hang(self):
        """Keeps the connection open without answering until the client gives up."""
        self.close_connection = True
        conn = self.connection
        while not self.server.stopping.is_set():
            readable, _, _ = select.select([conn], [], [], 0.5)
            if readable:
                try:
                    if not conn.recv(1, socket.MSG_PEEK):
                        return
                except OSError:
                    return
                time.sleep(0.5)

    def _drop_limit(self):
        value, on = self.server.faults.find("drop-stream")
        return value if on else None

    # ---- player API ----------------------------------------------------------------------------
    def _credentials_ok(self, username, password):
        return username == self.server.username and password == self.server.password

    def _user_info(self, status):
        now = int(time.time())
        active = status == "Active"
        expires = now + 365 * 86400 if active else now - 3 * 86400
        return {
            "user_info": {
                "username": self.server.username,
                "password": self.server.password,
                "message": "Welcome to the Telvora demo server" if active else "",
                "auth": 1 if active else 0,
                "status": status,
                "exp_date": str(expires - expires % 86400),
                "is_trial": "0",
                "active_cons": str(self.server.live.count()),
                "created_at": str(self.server.catalogue.created),
                "max_connections": "2",
                "allowed_output_formats": ["m3u8", "ts", "rtmp"],
            },
            "server_info": {
                "url": "127.0.0.1",
                "port": str(self.server.port),
                "https_port": "",
                "server_protocol": "http",
                "rtmp_port": "",
                "timezone": self.server.timezone,
                "timestamp_now": now,
                "time_now": datetime.datetime.fromtimestamp(now, self.server.zone).strftime("%Y-%m-%d %H:%M:%S"),
                "process": True,
            },
        }

    def _player_api(self, query):
        action = query.get("action", "")
        if self._api_fault(action or "login"):
            return
        if not self._credentials_ok(query.get("username"), query.get("password")):
            self._json({"user_info": {"auth": 0}})
            return
        # Left alone by a plain invalid-json, so that signing in still works while the lists fail.
        if action == "" and self.server.faults.set_for("invalid-json", "login"):
            self._send(HTTPStatus.OK, BROKEN_REPLY, "application/json")
            return
        status = self.server.faults.account_status()
        if action == "" or status != "Active":
            self._json(self._user_info(status))
            return
        if self.server.faults.find("invalid-json", action)[1]:
            self._send(HTTPStatus.OK, BROKEN_REPLY, "application/json")
            return
        cat = self.server.catalogue
        if action in CATEGORY_ACTIONS:
            self._json(self.server.category_replies[CATEGORY_ACTIONS[action]])
        elif action in LIST_ACTIONS:
            self._json(self.server.list_reply(LIST_ACTIONS[action], query.get("category_id", "")))
        elif action == "get_vod_info":
            index = cat.vod_index(_number(query.get("vod_id")))
            self._json(cat.vod_info(index) if index is not None else b'{"info":[]}')
        elif action == "get_series_info":
            index = cat.series_index(_number(query.get("series_id")))
            self._json(cat.series_info(index) if index is not None else cat.series_not_found())
        elif action in ("get_short_epg", "get_simple_data_table"):
            index = cat.live_index(_number(query.get("stream_id")))
            table = action == "get_simple_data_table"
            limit = _number(query.get("limit"))
            if limit <= 0:
                limit = 48 if table else 4
            if index is None:
                self._json({"epg_listings": []})
            else:
                self._json(cat.short_epg(index, time.time(), max(1, min(limit, 100)), table))
        else:
            self._json(b"[]")

    def _get_playlist(self, query, head):
        if self._api_fault("get.php"):
            return
        username, password = query.get("username"), query.get("password")
        if not self._credentials_ok(username, password):
            self._plain(HTTPStatus.UNAUTHORIZED, "Invalid username or password", head)
            return
        if self.server.faults.account_status() != "Active":
            self._plain(HTTPStatus.FORBIDDEN, "Account not active", head)
            return
        kind = "m3u_plus" if query.get("type", "m3u_plus") == "m3u_plus" else "m3u"
        live_ext = "m3u8" if query.get("output") in ("m3u8", "hls") else "ts"
        body = self.server.playlist(kind, live_ext, username, password)
        self._send(HTTPStatus.OK, body, "audio/x-mpegurl",
                   extra=[("Content-Disposition", 'attachment; filename="playlist.m3u"')], head=head)

    def _xmltv(self, query, head):
        if self._api_fault("xmltv.php"):
            return
        if not self._credentials_ok(query.get("username"), query.get("password")):
            self._plain(HTTPStatus.UNAUTHORIZED, "Invalid username or password", head)
            return
        if self.server.faults.account_status() != "Active":
            self._plain(HTTPStatus.FORBIDDEN, "Account not active", head)
            return
        self._send_bytes(self.server.guide.get(time.time(), compressed=False), "application/xml; charset=utf-8",
                         head)

    # ---- artwork -------------------------------------------------------------------------------
    def _image(self, path, head):
        match = IMAGE_PATH.match(path)
        body = None
        if match:
            if match.group(1):
                body = _artwork(self.server.catalogue, match.group(1), int(match.group(2)), 0)
            elif match.group(3):
                body = _artwork(self.server.catalogue, "poster", int(match.group(3)), 0)
            else:
                body = _artwork(self.server.catalogue, f"backdrop-{match.group(4)}",
                                int(match.group(5)), int(match.group(6)))
        if body is None:
            self._plain(HTTPStatus.NOT_FOUND, "Not found", head)
            return
        self._send(HTTPStatus.OK, body, "image/png",
                   extra=[("Cache-Control", "public, max-age=86400"), ("Last-Modified", STARTED)],
                   head=head)

    # ---- media ---------------------------------------------------------------------------------
    def _stream_allowed(self, username, password, head):
        """Checks a stream address's account; False when the refusal has been sent."""
        username, password = urllib.parse.unquote(username), urllib.parse.unquote(password)
        if not self._credentials_ok(username, password):
            self._plain(HTTPStatus.UNAUTHORIZED, "Invalid username or password", head)
            return False
        if self.server.faults.account_status() != "Active":
            self._plain(HTTPStatus.FORBIDDEN, "Account not active", head)
            return False
        return True

    def _stream(self, match, head, query):
        kind, username, password, name = match.groups()
        if not self._stream_allowed(username, password, head):
            return
        stem, _, ext = name.partition(".")
        ident = _number(stem)
        cat = self.server.catalogue
        if kind == "live":
            index = cat.live_index(ident)
            if index is not None and ext in ("", "ts", "m3u8") and ("utc" in query or "start" in query):
                self._live_archive_query(ident, query, ext == "m3u8", username, password, head)
            elif index is None or ext not in ("", "ts", "m3u8"):
                self._plain(HTTPStatus.NOT_FOUND, "Not found", head)
            elif ext == "m3u8":
                self._live_hls(index, head)
            else:
                self._live(index, head)
            return
        if kind == "movie":
            files = MOVIE_FILES.get(ext)
            found = cat.vod_index(ident) is not None
            pick = ident
        else:
            files = EPISODE_FILES.get(ext)
            where = cat.episode_lookup(ident)
            found = where is not None
            pick = where[2] if found else 0
        if not files or not found:
            self._plain(HTTPStatus.NOT_FOUND, "Not found", head)
            return
        if not self.server.media.wait(timeout=900):
            self._plain(HTTPStatus.SERVICE_UNAVAILABLE, f"Media not available: {self.server.media.state}", head)
            return
        self._send_file(self.server.media.path(files[pick % len(files)]), MEDIA_TYPES[ext], head,
                        limit=self._drop_limit())

    def _protected(self, match, head):
        """A protected channel: the live stream of an ordinary channel, refused (403) without
        the header it needs."""
        need, username, password, index = match.groups()
        if not self._stream_allowed(username, password, head):
            return
        if not protected.allowed(need, self.headers):
            header = protected.NEEDS[need][0]
            self._plain(HTTPStatus.FORBIDDEN, f"This channel needs its {header} header", head)
            return
        cat = self.server.catalogue
        # The protected channels show the pictures of the first channels that are not radio.
        pictures = [i for i in range(cat.conf["live"]) if not cat.is_radio(i)]
        index = int(index)
        if index >= len(protected.CHANNELS) or not pictures:
            self._plain(HTTPStatus.NOT_FOUND, "Not found", head)
            return
        self._live(pictures[index % len(pictures)], head)

    def _range(self, size):
        """(start, end) of a single satisfiable byte range, None for the whole file, or "bad"."""
        header = self.headers.get("Range")
        if not header:
            return None
        match = re.fullmatch(r"\s*bytes\s*=\s*(\d*)\s*-\s*(\d*)\s*", header)
        if not match or (not match.group(1) and not match.group(2)):
            return None                      # several ranges or a malformed one: send it all
        first, last = match.groups()
        if first:
            start = int(first)
            end = min(int(last), size - 1) if last else size - 1
            if last and int(last) < start:
                return None
        else:
            start, end = max(0, size - int(last)), size - 1
            if int(last) == 0:
                return "bad"
        if start >= size:
            return "bad"
        return start, end

    def _send_file(self, path, content_type, head, limit=None, extra=()):
        """Serves a file with ranges; with a `limit` (a number of bytes, or a function of the
        body's length giving one) the connection is cut after that much of the body."""
        with open(path, "rb") as f:                   # open first: the file may be replaced meanwhile
            stat = os.fstat(f.fileno())
            size = stat.st_size
            wanted = self._range(size)
            common = [("Accept-Ranges", "bytes"), ("Last-Modified", formatdate(stat.st_mtime, usegmt=True))]
            common += list(extra)
            if wanted == "bad":
                self._send(HTTPStatus.REQUESTED_RANGE_NOT_SATISFIABLE, b"", content_type,
                           extra=[("Content-Range", f"bytes */{size}")] + common, head=head)
                return
            start, end = wanted if wanted else (0, size - 1)
            self.send_response(HTTPStatus.PARTIAL_CONTENT if wanted else HTTPStatus.OK)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(end - start + 1))
            if wanted:
                self.send_header("Content-Range", f"bytes {start}-{end}/{size}")
            for name, value in common:
                self.send_header(name, value)
            self.end_headers()
            if head:
                return
            count = end - start + 1
            if callable(limit):
                limit = limit(count)
            if limit is not None:
                count = min(count, limit)
            if count > 0:
                self.connection.sendfile(f, start, count)
        if limit is not None and count < end - start + 1:
            self._cut()

    def _send_bytes(self, body, content_type, head):
        """In-memory content served like a file: with ranges."""
        size = len(body)
        wanted = self._range(size) if size else None
        extra = [("Accept-Ranges", "bytes"), ("Last-Modified", STARTED)]
        if wanted == "bad":
            self._send(HTTPStatus.REQUESTED_RANGE_NOT_SATISFIABLE, b"", content_type,
                       extra=[("Content-Range", f"bytes */{size}")] + extra, head=head)
        elif wanted:
            start, end = wanted
            self._send(HTTPStatus.PARTIAL_CONTENT, body[start:end + 1], content_type,
                       extra=[("Content-Range", f"bytes {start}-{end}/{size}")] + extra, head=head)
        else:
            self._send(HTTPStatus.OK, body, content_type, extra=extra, head=head)

    def _cut(self):
        """Ends the connection mid-body, as a stream that drops does."""
        self.close_connection = True
        try:
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def _live(self, index, head, archive_start=None, seconds=None):
        cat = self.server.catalogue
        item = cat.live_item(index)
        process = None
        if not head:
            process = self.server.live.open(item["stream_id"], item["name"], cat.is_radio(index),
                                            archive_start, seconds)
            if process is None:
                self._plain(HTTPStatus.SERVICE_UNAVAILABLE, "Too many live viewers")
                return
        # An endless body: no length, the end of the connection ends it.
        self.send_response(HTTPStatus.OK)
        self.send_header("Content-Type", "video/mp2t")
        self.send_header("Cache-Control", "no-cache")
        self.send_header("Connection", "close")
        self.close_connection = True
        if head:
            self.end_headers()
            return
        limit = self._drop_limit()
        sent = 0
        try:
            self.end_headers()
            source = process.stdout.fileno()
            while not self.server.stopping.is_set():
                chunk = os.read(source, 188 * 64)
                if not chunk:
                    break
                if limit is not None and sent + len(chunk) >= limit:
                    self.wfile.write(chunk[:max(0, limit - sent)])
                    self._cut()
                    break
                self.wfile.write(chunk)
                sent += len(chunk)
        except (BrokenPipeError, ConnectionResetError, OSError):
            pass
        finally:
            self.server.live.close(process)

    def _live_hls(self, index, head, segments_beside=False):
        """The channel's rolling HLS playlist. Under drop-stream a channel whose budget is spent
        stays stopped: its playlist stands still (without an end marker), as a stalled live stream.
        `segments_beside`: the playlist is asked for as /live/USER/PASS/ID/NAME.m3u8, so segments
        are named beside it."""
        cat = self.server.catalogue
        item = cat.live_item(index)
        dropping = self._drop_limit() is not None
        channel = self.server.live.hls(item["stream_id"], item["name"], cat.is_radio(index),
                                       keep_dropped=dropping)
        if channel is None:
            self._plain(HTTPStatus.SERVICE_UNAVAILABLE, "Too many live channels", head)
            return
        body = channel.playlist(self.server.stopping)
        if body is None:
            self._plain(HTTPStatus.SERVICE_UNAVAILABLE, "Live channel not available", head)
            return
        if segments_beside:
            prefix = f"{item['stream_id']}/".encode()
            body = b"\n".join(line[len(prefix):] if line.startswith(prefix) else line
                              for line in body.split(b"\n"))
        self._send(HTTPStatus.OK, body, HLS_TYPE, extra=[("Cache-Control", "no-cache")], head=head)

    # ---- the archive ---------------------------------------------------------------------------
    def _archive(self, stream_id, start, seconds, hls, username, password, head):
        """A channel's archive from `start` (Unix seconds), `seconds` long (None: without end), as
        MPEG-TS or HLS; 404 for an unknown channel, one without an archive, or a start that is not
        within its reach."""
        cat = self.server.catalogue
        index = cat.live_index(stream_id) if stream_id is not None else None
        if index is None or not cat.has_archive(index):
            self._plain(HTTPStatus.NOT_FOUND, "No archive for this channel", head)
            return
        if not archivelib.within_reach(start) or seconds == 0:
            self._plain(HTTPStatus.NOT_FOUND, "Not in the archive", head)
            return
        if not hls:
            self._live(index, head, archive_start=start, seconds=seconds)
            return
        item = cat.live_item(index)
        channel = self.server.live.archive_hls(item["stream_id"], item["name"], start, seconds,
                                               f"/archive-segments/{username}/{password}/")
        if channel is None:
            self._plain(HTTPStatus.SERVICE_UNAVAILABLE, "Too many live channels", head)
            return
        body = channel.playlist(self.server.stopping)
        if body is None:
            self._plain(HTTPStatus.SERVICE_UNAVAILABLE, "Archive not available", head)
            return
        self._send(HTTPStatus.OK, body, HLS_TYPE, extra=[("Cache-Control", "no-cache")], head=head)

    def _archive_segment(self, match, head):
        username, password, key, name = match.groups()
        if not self._stream_allowed(username, password, head):
            return
        channel = self.server.live.find_hls(key) if ARCHIVE_KEY.fullmatch(key) else None
        path = channel.segment(name) if channel is not None else None
        if path is None:
            self._plain(HTTPStatus.NOT_FOUND, "Not found", head)
            return
        try:
            self._send_file(path, "video/mp2t", head, extra=[("Cache-Control", "max-age=60")])
        except FileNotFoundError:
            self._plain(HTTPStatus.NOT_FOUND, "Not found", head)

    def _timeshift_path(self, match, head):
        """/timeshift/USER/PASS/MINUTES/YYYY-MM-DD:HH-MM/ID.ts|m3u8, the date in the panel's zone."""
        username, password, minutes, when, stream_id, ext = match.groups()
        if not self._stream_allowed(username, password, head):
            return
        refusal, found = self.server.faults.find("no-timeshift-path")
        if found:
            if refusal == "page":
                body = b"<html><head><title>Archive</title></head><body>Channel not found</body></html>\n"
                self._send(HTTPStatus.OK, body, "text/html; charset=utf-8", head=head)
            else:
                self._plain(HTTPStatus.NOT_FOUND, "Not found", head)
            return
        start = archivelib.xtream_start(urllib.parse.unquote(when), self.server.zone)
        minutes = archivelib.whole_number(minutes)
        stream = archivelib.whole_number(stream_id)
        if start is None or minutes is None:
            self._plain(HTTPStatus.NOT_FOUND, "Not in the archive", head)
            return
        self._archive(stream, start, minutes * 60, ext == "m3u8", username, password, head)

    def _timeshift_query(self, query, head):
        """/streaming/timeshift.php?username=&password=&stream=&start=YYYY-MM-DD:HH-MM&duration=MINUTES"""
        username, password = query.get("username", ""), query.get("password", "")
        if not self._stream_allowed(urllib.parse.quote(username), urllib.parse.quote(password), head):
            return
        start = archivelib.xtream_start(query.get("start"), self.server.zone)
        minutes = archivelib.whole_number(query.get("duration"))
        stream = archivelib.whole_number(query.get("stream"))
        if start is None or minutes is None:
            self._plain(HTTPStatus.NOT_FOUND, "Not in the archive", head)
            return
        self._archive(stream, start, minutes * 60, False, urllib.parse.quote(username),
                      urllib.parse.quote(password), head)

    def _live_archive_query(self, stream_id, query, hls, username, password, head):
        """A live address with the archive in its query: "?utc=START[&lutc=NOW]" (the shift form),
        or "?start=START&end=END" (what the plain playlist's append channels add)."""
        if "utc" in query:
            start, seconds = archivelib.whole_number(query["utc"]), None
        else:
            start, end = archivelib.whole_number(query.get("start")), archivelib.whole_number(query.get("end"))
            seconds = end - start if start is not None and end is not None and end > start else None
            if seconds is None:
                start = None
        if start is None:
            self._plain(HTTPStatus.NOT_FOUND, "Not in the archive", head)
            return
        self._archive(stream_id, start, seconds, hls, username, password, head)

    def _catchup_source(self, match, query, head):
        """/catchup/USER/PASS/ID/YYYYmmdd-HHMMSS.ts?duration=SECONDS, the plain playlist's full
        catchup-source (the date in UTC)."""
        username, password, stream_id, when = match.groups()
        if not self._stream_allowed(username, password, head):
            return
        start = archivelib.utc_stamp_start(when)
        seconds = archivelib.whole_number(query.get("duration")) if "duration" in query else None
        if start is None or ("duration" in query and seconds is None):
            self._plain(HTTPStatus.NOT_FOUND, "Not in the archive", head)
            return
        self._archive(int(stream_id), start, seconds, False, username, password, head)

    def _flussonic(self, match, head):
        """A channel the plain playlist names the Flussonic way: live as .../index.m3u8,
        .../video.m3u8 or .../mpegts; its archive as .../archive-START-SECONDS.m3u8 or
        .../timeshift_abs-START.ts. Other channels have no such names."""
        username, password, stream_id, last, hls_start, hls_seconds, ts_start = match.groups()
        if not self._stream_allowed(username, password, head):
            return
        stream_id = int(stream_id)
        if self.server.archive_modes.get(stream_id) not in archivelib.FLUSSONIC_MODES:
            self._plain(HTTPStatus.NOT_FOUND, "Not found", head)
            return
        if hls_start is not None:
            self._archive(stream_id, int(hls_start), int(hls_seconds), True, username, password, head)
            return
        if ts_start is not None:
            self._archive(stream_id, int(ts_start), None, False, username, password, head)
            return
        index = self.server.catalogue.live_index(stream_id)
        if last == "mpegts":
            self._live(index, head)
        else:
            self._live_hls(index, head, segments_beside=True)

    def _hls_segment(self, match, head):
        username, password, stream_id, name = match.groups()
        if not self._stream_allowed(username, password, head):
            return
        channel = self.server.live.find_hls(int(stream_id))
        path = channel.segment(name) if channel is not None else None
        if path is None:
            self._plain(HTTPStatus.NOT_FOUND, "Not found", head)
            return
        limit = self._drop_limit()
        budget = None
        if limit is not None:
            def budget(size):
                return self.server.live.drop_budget(channel, size, limit)
        try:
            self._send_file(path, "video/mp2t", head, limit=budget,
                            extra=[("Cache-Control", "max-age=60")])
        except FileNotFoundError:              # left the window before it was asked for
            self._plain(HTTPStatus.NOT_FOUND, "Not found", head)

    def _hostile_hls(self, query, head):
        """A VOD playlist whose one segment is a local file, to check that a player refuses it. The
        path is only named, never read here; control characters would add lines, so they are refused."""
        if not self.server.faults.find("hostile-hls")[1]:
            self._plain(HTTPStatus.NOT_FOUND, "Not found (needs the hostile-hls fault)", head)
            return
        path = query.get("path", "")
        if not path.startswith("/") or any(ord(c) < 0x20 or ord(c) == 0x7f for c in path):
            self._plain(HTTPStatus.BAD_REQUEST, "path must be an absolute local path", head)
            return
        body = ("#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-PLAYLIST-TYPE:VOD\n#EXT-X-TARGETDURATION:10\n"
                "#EXT-X-MEDIA-SEQUENCE:0\n#EXTINF:10.0,\n"
                f"file://{path}\n#EXT-X-ENDLIST\n")
        self._send(HTTPStatus.OK, body.encode("utf-8"), HLS_TYPE, extra=[("Cache-Control", "no-cache")],
                   head=head)

    # ---- control and information ---------------------------------------------------------------
    def _info(self):
        server = self.server
        self._json({
            "url": server.base_url, "username": server.username, "password": server.password,
            "size": server.catalogue.size, "seed": server.catalogue.seed,
            "counts": server.counts(),
            "media": server.media.state, "media_folder": server.media.folder,
            "live_viewers": server.live.count(),
            "hls_channels": server.live.hls_channels(),
            # Named only by the static playlist; their streams answer 403 without the header.
            "protected_channels": protected.describe(server.base_url, f"{server.username}/{server.password}"),
            "faults": [faultlib.describe(f) for f in server.faults.active()],
            # Channels with an archive: their ids, the plain playlist's mode of each, the panel's
            # zone and how the start of an archive stream is drawn into its picture.
            "archive": server.archive_info(),
            "archive_streams": server.live.archive_streams(),
        })

    def _faults(self, query):
        if "set" in query or "clear" in query:
            specs = [] if "clear" in query else [s for s in query["set"].split(",") if s.strip()]
            before = self.server.faults.active()
            try:
                self.server.faults.replace(specs)
            except faultlib.FaultError as error:
                self._send(HTTPStatus.BAD_REQUEST, php_json({"error": str(error)}).encode(),
                           "application/json")
                return
            if self.server.faults.active() != before:
                self.server.log(f"demo-server: faults now: "
                                f"{', '.join(map(faultlib.describe, self.server.faults.active())) or 'none'}")
        self._json({"faults": [faultlib.describe(f) for f in self.server.faults.active()]})

    def _index(self, head):
        s = self.server
        api = f"{s.base_url}/player_api.php?username={s.username}&password={s.password}"
        rows = [
            ("Xtream Codes server", s.base_url), ("Username", s.username), ("Password", s.password),
            ("Player API", api),
            ("Panel playlist", f"{s.base_url}/get.php?username={s.username}&password={s.password}"
                               "&type=m3u_plus&output=ts"),
            ("Panel playlist (live as HLS)", f"{s.base_url}/get.php?username={s.username}"
                                             f"&password={s.password}&type=m3u_plus&output=m3u8"),
            ("Static playlist", f"{s.base_url}/playlist/demo.m3u"),
            ("Programme guide (XMLTV)", f"{s.base_url}/xmltv.php?username={s.username}&password={s.password}"),
            ("Programme guide (gzip)", f"{s.base_url}/epg.xml.gz"),
            ("Catalogue and media state", f"{s.base_url}/demo/info"),
            ("Faults", f"{s.base_url}/demo/faults?set=slow=3 (or clear=1)"),
        ]
        body = "<!doctype html><meta charset=utf-8><title>Telvora demo server</title>" \
               "<h1>Telvora demo IPTV server</h1><table>" + "".join(
                   f"<tr><th align=left>{html.escape(k)}</th><td><code>{html.escape(v)}</code></td></tr>"
                   for k, v in rows) + "</table>"
        self._send(HTTPStatus.OK, body.encode(), "text/html; charset=utf-8", head=head)


def _number(text):
    try:
        return int(str(text).strip())
    except (TypeError, ValueError):
        return -1


