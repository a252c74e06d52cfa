#!/usr/bin/env python3
"""Script-level checks of the demo IPTV server: starts `tools/demo-server/serve --port 0` and
talks to it over HTTP like a panel client would, with ffprobe for the media.

Usage: check_demo_server.py SOURCE_DIR [unittest arguments]
The media cache folder comes from $TELVORA_DEMO_CACHE (CTest points it into the build tree).
"""

import base64
import concurrent.futures
import datetime
import gzip
import http.client
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.parse
import urllib.request
import xml.etree.ElementTree as ElementTree
import zoneinfo

SOURCE_DIR = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else
                             os.path.join(os.path.dirname(__file__), "..", "..", ".."))
SERVE = os.path.join(SOURCE_DIR, "tools", "demo-server", "serve")
FIRST_LINE = re.compile(r"^DEMO_SERVER url=(http://127\.0\.0\.1:(\d+)) username=(\S+) password=(\S+)$")


class Server:
    def __init__(self, *args):
        self.process = subprocess.Popen([sys.executable, SERVE, "--port", "0", "--stop-on-stdin-eof", *args],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True)
        line = self.process.stdout.readline().strip()
        match = FIRST_LINE.match(line)
        if not match:
            self.stop()
            raise AssertionError(f"unexpected first line: {line!r}")
        self.url, self.port, self.username, self.password = match.group(1), int(match.group(2)), \
            match.group(3), match.group(4)
        # the rest of the banner is not needed; drain it so the pipe never fills
        self.process.stdout.close()

    def stop(self):
        if self.process.poll() is None:
            self.process.stdin.close()      # --stop-on-stdin-eof
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def api(self, **params):
        query = {"username": self.username, "password": self.password}
        query.update(params)
        return self.url + "/player_api.php?" + urllib.parse.urlencode(query)

    def stream(self, kind, ident, ext, username=None, password=None):
        return f"{self.url}/{kind}/{username or self.username}/{password or self.password}/{ident}.{ext}"


def fetch(url, headers=None, timeout=30):
    """(status, headers, body) without raising on HTTP errors."""
    request = urllib.request.Request(url, headers=headers or {})
    try:
        with urllib.request.urlopen(request, timeout=timeout) as reply:
            return reply.status, reply.headers, reply.read()
    except urllib.error.HTTPError as error:
        return error.code, error.headers, error.read()


def fetch_json(url):
    status, _, body = fetch(url)
    assert status == 200, status
    return json.loads(body)


def set_faults(server, *specs):
    query = urllib.parse.urlencode({"set": ",".join(specs)}) if specs else "clear=1"
    return fetch(f"{server.url}/demo/faults?{query}")


def wait_for_media(server):
    """The first run on a machine generates the media files with ffmpeg (about a minute)."""
    deadline = time.monotonic() + 15 * 60
    state = None
    while time.monotonic() < deadline:
        state = fetch_json(f"{server.url}/demo/info")["media"]
        if state == "ready" or state.startswith("failed"):
            break
        time.sleep(1)
    assert state == "ready", f"media: {state}"


SERVER = None


def setUpModule():
    global SERVER
    SERVER = Server()


def tearDownModule():
    SERVER.stop()


class PlayerApi(unittest.TestCase):
    def setUp(self):
        set_faults(SERVER)

    def test_first_line_and_loopback_only(self):
        self.assertEqual((SERVER.username, SERVER.password), ("demo", "demo"))
        info = fetch_json(f"{SERVER.url}/demo/info")
        self.assertEqual(info["url"], SERVER.url)
        # Another address of this machine must not reach the server.
        try:
            other = {a[4][0] for a in socket.getaddrinfo(socket.gethostname(), None, socket.AF_INET)}
        except OSError:
            other = set()
        for address in other - {"127.0.0.1"}:
            if address.startswith("127."):
                continue
            with self.assertRaises(OSError, msg=address):
                socket.create_connection((address, SERVER.port), timeout=2).close()

    def test_login(self):
        status, headers, body = fetch(SERVER.api())
        self.assertEqual(status, 200)
        self.assertEqual(headers.get_content_type(), "application/json")
        reply = json.loads(body)
        user = reply["user_info"]
        self.assertEqual((user["auth"], user["status"], user["username"]), (1, "Active", "demo"))
        self.assertRegex(user["exp_date"], r"^\d{10}$")
        self.assertGreater(int(user["exp_date"]), time.time())
        self.assertIsInstance(user["max_connections"], str)
        self.assertEqual(reply["server_info"]["port"], str(SERVER.port))
        for password in ("wrong", ""):
            self.assertEqual(fetch(SERVER.api(password=password))[2], b'{"user_info":{"auth":0}}')
        self.assertEqual(fetch(SERVER.api(username="nobody", action="get_live_streams"))[2],
                         b'{"user_info":{"auth":0}}')

    def test_lists_match_the_catalogue_counts(self):
        counts = fetch_json(f"{SERVER.url}/demo/info")["counts"]
        self.assertEqual((counts["live"], counts["vod"], counts["series"]), (300, 1200, 150))
        for kind, action in (("live", "get_live_streams"), ("vod", "get_vod_streams"), ("series", "get_series")):
            whole = fetch_json(SERVER.api(action=action))
            self.assertEqual(len(whole), counts[kind], kind)
            categories = fetch_json(SERVER.api(action=f"get_{kind}_categories"))
            self.assertEqual(len(categories), counts["categories"][kind])
            self.assertTrue(all(isinstance(c["category_id"], str) for c in categories))
            per_category = 0
            for category in categories:
                items = fetch_json(SERVER.api(action=action, category_id=category["category_id"]))
                self.assertTrue(all(i["category_id"] == category["category_id"] for i in items))
                self.assertEqual(len(items), counts["items_per_category"][kind][category["category_id"]])
                per_category += len(items)
            uncategorised = counts["live_without_category"] if kind == "live" else 0
            self.assertEqual(per_category + uncategorised, len(whole), kind)
            self.assertTrue(counts["empty_categories"][kind], f"{kind} has an empty category")
        self.assertEqual(fetch_json(SERVER.api(action="get_vod_streams", category_id="424242")), [])

    def test_same_seed_same_catalogue_other_seed_other_catalogue(self):
        def lists(server):
            out = []
            for action in ("get_live_streams", "get_vod_streams", "get_series"):
                body = fetch(server.api(action=action))[2]
                out.append(body.replace(server.url.replace("/", "\\/").encode(), b"BASE"))
            out.append(fetch(server.api(action="get_series_info", series_id="3005"))[2]
                       .replace(server.url.replace("/", "\\/").encode(), b"BASE"))
            return out

        twin, other = Server("--seed", "1"), Server("--seed", "2")
        try:
            mine = lists(SERVER)
            self.assertEqual(lists(twin), mine)
            self.assertNotEqual(lists(other)[1], mine[1])
        finally:
            twin.stop()
            other.stop()

    def test_big_live_category_comes_first_and_leaves_the_rest(self):
        big = Server("--big-live-category", "10000")
        try:
            categories = fetch_json(big.api(action="get_live_categories"))
            first = categories[0]["category_id"]
            channels = fetch_json(big.api(action="get_live_streams", category_id=first))
            self.assertEqual(len(channels), 10000)
            self.assertEqual(len({c["stream_id"] for c in channels}), 10000, "ids are unique")
            counts = fetch_json(f"{big.url}/demo/info")["counts"]
            self.assertEqual(counts["live"], 300 + 10000)
            self.assertEqual(len(fetch_json(big.api(action="get_live_streams"))), counts["live"])
            # the usual categories are all still there, with their empty one
            self.assertEqual(len(categories), len(fetch_json(SERVER.api(action="get_live_categories"))) + 1)
            self.assertTrue(counts["empty_categories"]["live"])
        finally:
            big.stop()

    def test_replies_carry_the_quirks_of_real_panels(self):
        raw = fetch(SERVER.api(action="get_series"))[2]
        self.assertIn(b"\\/", raw, "slashes escaped as PHP does")
        live = fetch_json(SERVER.api(action="get_live_streams"))
        movies = fetch_json(SERVER.api(action="get_vod_streams"))
        series = fetch_json(SERVER.api(action="get_series"))
        names = " ".join(i["name"] for i in live + movies + series)
        for sample, script in (("é", "Latin accents"), ("Д", "Cyrillic"), ("ا", "Arabic"),
                               ("台", "CJK"), ("🎵", "emoji")):
            self.assertIn(sample, names, script)
        self.assertTrue(any(len(i["name"]) > 90 for i in live), "a long channel name")
        self.assertTrue(any(i["stream_type"] == "radio_streams" for i in live), "a radio stream")
        self.assertTrue(any(i["category_id"] is None for i in live), "a channel without category")
        self.assertTrue(any(i["stream_icon"] in ("", None) for i in live))
        ratings = [m["rating"] for m in movies]
        self.assertTrue(any(isinstance(r, str) and "." in r for r in ratings), "a rating as text")
        self.assertTrue(any(isinstance(r, float) for r in ratings), "a rating as a number")
        self.assertIn("", ratings)
        self.assertIn(None, ratings)
        self.assertTrue(any("added" not in m for m in movies), "a movie without an added date")
        self.assertTrue(any(isinstance(m["stream_id"], str) for m in movies), "ids as text")
        self.assertTrue(any(m["container_extension"] == "mkv" for m in movies))
        shapes = {type(s["backdrop_path"]).__name__ + ("-empty" if not s["backdrop_path"] else "")
                  for s in series}
        self.assertTrue({"list", "list-empty", "str", "str-empty", "NoneType-empty"} <= shapes, shapes)

    def test_movie_details(self):
        movie = fetch_json(SERVER.api(action="get_vod_streams"))[10]
        reply = fetch_json(SERVER.api(action="get_vod_info", vod_id=str(movie["stream_id"])))
        info, data = reply["info"], reply["movie_data"]
        for key in ("plot", "cast", "director", "genre", "duration", "rating", "backdrop_path",
                    "youtube_trailer", "movie_image", "description"):
            self.assertIn(key, info)
        self.assertEqual(info["duration"], "00:03:00")
        self.assertEqual(int(data["stream_id"]), int(movie["stream_id"]))
        self.assertEqual(data["container_extension"], movie["container_extension"])
        self.assertEqual(fetch(SERVER.api(action="get_vod_info", vod_id="999"))[2], b'{"info":[]}')
        self.assertEqual(fetch(SERVER.api(action="get_vod_info"))[2], b'{"info":[]}')

    def test_series_details(self):
        series = fetch_json(SERVER.api(action="get_series"))
        specials = skipping = 0
        for item in series:
            reply = fetch_json(SERVER.api(action="get_series_info", series_id=str(item["series_id"])))
            self.assertIsInstance(reply["episodes"], dict)
            self.assertIsInstance(reply["seasons"], list)
            for season, episodes in reply["episodes"].items():
                numbers = [int(e["episode_num"]) for e in episodes]
                self.assertEqual(numbers, sorted(numbers))
                specials += season == "0"
                skipping += numbers != list(range(1, len(numbers) + 1))
                for episode in episodes:
                    self.assertIsInstance(episode["id"], str)
                    self.assertIn(episode["container_extension"], ("mp4", "mkv"))
                    if episode["info"] is not None:
                        self.assertEqual(episode["info"]["duration"], "00:01:00")
                        self.assertIn("movie_image", episode["info"])
                        self.assertIn("plot", episode["info"])
        self.assertGreater(specials, 0, "a season 0 of specials")
        self.assertGreater(skipping, 0, "episode numbers that skip")
        missing = fetch_json(SERVER.api(action="get_series_info", series_id="1"))
        self.assertEqual(missing["seasons"], [])
        self.assertIsNone(missing["info"]["name"])

    def test_short_epg(self):
        live = fetch_json(SERVER.api(action="get_live_streams"))
        with_guide = [c for c in live if c["epg_channel_id"]]
        without = [c for c in live if not c["epg_channel_id"]]
        decoded = set()
        for channel in with_guide[:20]:
            reply = fetch_json(SERVER.api(action="get_short_epg", stream_id=str(channel["stream_id"]), limit="6"))
            listings = reply["epg_listings"]
            self.assertEqual(len(listings), 6)
            now = time.time()
            first = listings[0]
            start = datetime.datetime.strptime(first["start"], "%Y-%m-%d %H:%M:%S").timestamp()
            self.assertRegex(first["end"], r"^\d+$")
            self.assertLessEqual(start, now)
            self.assertGreater(int(first["end"]), now)
            self.assertNotIn("now_playing", first)
            for a, b in zip(listings, listings[1:]):
                self.assertEqual(a["stop_timestamp"], b["start_timestamp"])
            decoded |= {base64.b64decode(p["title"]).decode("utf-8") for p in listings}
        self.assertTrue(any(not t.isascii() for t in decoded), decoded)
        default = fetch_json(SERVER.api(action="get_short_epg", stream_id=str(with_guide[0]["stream_id"])))
        self.assertEqual(len(default["epg_listings"]), 4)
        self.assertEqual(fetch_json(SERVER.api(action="get_short_epg", stream_id=str(without[0]["stream_id"]))),
                         {"epg_listings": []})
        table = fetch_json(SERVER.api(action="get_simple_data_table", stream_id=str(with_guide[0]["stream_id"])))
        self.assertEqual(sum(p["now_playing"] for p in table["epg_listings"]), 1)

    def test_playlists(self):
        status, headers, body = fetch(f"{SERVER.url}/get.php?username=demo&password=demo&type=m3u_plus&output=ts")
        self.assertEqual(status, 200)
        self.assertEqual(headers["Content-Type"], "audio/x-mpegurl")
        text = body.decode("utf-8")
        counts = fetch_json(f"{SERVER.url}/demo/info")["counts"]
        urls = [line for line in text.splitlines() if line and not line.startswith("#")]
        self.assertEqual(sum("/live/" in u for u in urls), counts["live"])
        self.assertEqual(sum("/movie/" in u for u in urls), counts["vod"])
        self.assertEqual(sum("/series/" in u for u in urls), counts["episodes"])
        self.assertEqual(text.count("#EXTINF"), len(urls))
        self.assertIn('tvg-id="demo1002.tv" tvg-name="Télé Démo Montréal"', text)
        self.assertEqual(fetch(f"{SERVER.url}/get.php?username=demo&password=nope&type=m3u_plus")[0], 401)
        status, headers, body = fetch(f"{SERVER.url}/playlist/demo.m3u")
        self.assertEqual((status, headers["Content-Type"]), (200, "audio/x-mpegurl"))
        static = counts["static_playlist"]
        urls = [line for line in body.decode("utf-8").splitlines() if line and not line.startswith("#")]
        self.assertEqual(sum("/live/" in u or "/protected/" in u for u in urls), static["live"])
        self.assertEqual(sum("/movie/" in u for u in urls), static["vod"])

    def test_artwork(self):
        live = fetch_json(SERVER.api(action="get_live_streams"))
        logos = [c["stream_icon"] for c in live if c["stream_icon"] and "/logo/" in c["stream_icon"]][:40]
        with concurrent.futures.ThreadPoolExecutor(40) as pool:
            replies = list(pool.map(fetch, logos))
        for status, headers, body in replies:
            self.assertEqual(status, 200)
            self.assertEqual(headers["Content-Type"], "image/png")
            self.assertEqual(body[:8], b"\x89PNG\r\n\x1a\n")
        series = fetch_json(SERVER.api(action="get_series"))
        backdrop = next(s["backdrop_path"][0] for s in series
                        if isinstance(s["backdrop_path"], list) and s["backdrop_path"] and s["backdrop_path"][0])
        self.assertEqual(fetch(backdrop)[0], 200)
        self.assertEqual(fetch(f"{SERVER.url}/images/logo/5.png")[0], 404)


class Media(unittest.TestCase):
    def setUp(self):
        set_faults(SERVER)
        wait_for_media(SERVER)

    def test_ranges(self):
        url = SERVER.stream("movie", 200001, "mp4")
        status, headers, whole = fetch(url)
        self.assertEqual(status, 200)
        self.assertEqual(headers["Accept-Ranges"], "bytes")
        size = len(whole)
        self.assertGreater(size, 1_000_000)
        for header, start, end in (("bytes=1000-1999", 1000, 1999), (f"bytes={size - 10}-", size - 10, size - 1),
                                   ("bytes=-500", size - 500, size - 1),
                                   (f"bytes=5-{size + 100}", 5, size - 1)):
            status, headers, part = fetch(url, {"Range": header})
            self.assertEqual(status, 206, header)
            self.assertEqual(headers["Content-Range"], f"bytes {start}-{end}/{size}")
            self.assertEqual(part, whole[start:end + 1], header)
        status, headers, _ = fetch(url, {"Range": f"bytes={size}-"})
        self.assertEqual((status, headers["Content-Range"]), (416, f"bytes */{size}"))

    def test_wrong_credentials_and_unknown_ids(self):
        for kind, ident, ext in (("movie", 200001, "mp4"), ("series", 5000000, "mp4"), ("live", 1001, "ts")):
            self.assertEqual(fetch(SERVER.stream(kind, ident, ext, password="bad"))[0], 401)
        self.assertEqual(fetch(SERVER.stream("movie", 1, "mp4"))[0], 404)
        self.assertEqual(fetch(SERVER.stream("movie", 200001, "avi"))[0], 404)
        set_faults(SERVER, "banned")
        self.assertEqual(fetch(SERVER.stream("movie", 200001, "mp4"))[0], 403)

    def test_protected_channels_need_their_header(self):
        info = fetch_json(f"{SERVER.url}/demo/info")["protected_channels"]
        self.assertEqual({c["form"] for c in info}, {"vlcopt", "attribute", "exthttp", "pipe"})
        self.assertEqual({c["needs"] for c in info}, {"Referer", "User-Agent", "Cookie"})
        static = fetch(f"{SERVER.url}/playlist/demo.m3u")[2].decode("utf-8")
        for channel in info:
            with self.subTest(channel=channel["name"]):
                path = urllib.parse.urlsplit(channel["url"]).path
                self.assertIn(channel["url"], static)
                if channel["form"] == "pipe":
                    self.assertIn(f'{channel["url"]}|{channel["needs"]}=' + urllib.parse.quote(channel["value"], safe=""),
                                  static)
                self.assertEqual(fetch(channel["url"])[0], 403)
                self.assertEqual(fetch(channel["url"], headers={channel["needs"]: "something else"})[0], 403)
                self.assertEqual(fetch(channel["url"].replace("/demo/demo/", "/demo/bad/"),
                                       headers={channel["needs"]: channel["value"]})[0], 401)
                connection = http.client.HTTPConnection("127.0.0.1", SERVER.port, timeout=20)
                value = channel["value"] if channel["needs"] != "Cookie" else "theme=dark; " + channel["value"]
                connection.request("GET", path, headers={channel["needs"]: value})
                reply = connection.getresponse()
                self.assertEqual((reply.status, reply.getheader("Content-Type")), (200, "video/mp2t"))
                self.assertEqual(reply.read1(188)[0], 0x47, "MPEG-TS sync byte")
                connection.close()

    def test_ffprobe_movies_and_episodes(self):
        if not shutil.which("ffprobe"):
            self.skipTest("ffprobe is not installed")
        for kind, ident, ext, titles in (("movie", 200001, "mp4", False), ("movie", 200002, "mkv", True),
                                         ("series", 5000001, "mkv", True)):
            out = subprocess.run(["ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "json",
                                  SERVER.stream(kind, ident, ext)], capture_output=True, text=True, timeout=60)
            self.assertEqual(out.returncode, 0, out.stderr)
            probe = json.loads(out.stdout)
            streams = probe["streams"]
            kinds = [s["codec_type"] for s in streams]
            self.assertEqual(kinds.count("video"), 1, kinds)
            self.assertEqual(kinds.count("audio"), 2, kinds)
            self.assertGreaterEqual(kinds.count("subtitle"), 1, kinds)
            audio = [s for s in streams if s["codec_type"] == "audio"]
            languages = [s["tags"]["language"] for s in audio]
            self.assertEqual(len(set(languages)), 2, languages)
            self.assertNotIn("und", languages)
            key = "title" if titles else "handler_name"
            self.assertTrue(all(s["tags"].get(key) for s in audio), audio)
            self.assertGreater(float(probe["format"]["duration"]), 50)

    def test_live_keeps_going_in_real_time(self):
        connection = http.client.HTTPConnection("127.0.0.1", SERVER.port, timeout=20)
        connection.request("GET", f"/live/demo/demo/1005.ts")
        reply = connection.getresponse()
        self.assertEqual((reply.status, reply.getheader("Content-Type")), (200, "video/mp2t"))
        started, total, late = time.monotonic(), 0, 0
        first = reply.read1(188 * 10)
        self.assertEqual(first[0], 0x47, "MPEG-TS sync byte")
        while time.monotonic() - started < 6:
            chunk = reply.read1(65536)
            self.assertTrue(chunk, "the live stream ended")
            total += len(chunk)
            if time.monotonic() - started > 4:
                late += len(chunk)
        connection.close()
        self.assertGreater(late, 20_000, "still delivering after four seconds")
        self.assertLess(total, 6 * 400_000, "paced in real time, not as fast as possible")


HLS_TYPE = "application/vnd.apple.mpegurl"


XMLTV_TIME = re.compile(r"^(\d{12})(\d{2})? ([+-])(\d{2})(\d{2})$")


def xmltv_time(text):
    """Unix seconds of an XMLTV time, or None when the text is not one."""
    match = XMLTV_TIME.match(text or "")
    if not match:
        return None
    local = datetime.datetime.strptime(match.group(1) + (match.group(2) or "00"), "%Y%m%d%H%M%S")
    offset = datetime.timedelta(hours=int(match.group(4)), minutes=int(match.group(5)))
    zone = datetime.timezone(offset if match.group(3) == "+" else -offset)
    return local.replace(tzinfo=zone).timestamp()


class ProgrammeGuide(unittest.TestCase):
    def setUp(self):
        set_faults(SERVER)

    def guide(self):
        status, headers, body = fetch(f"{SERVER.url}/xmltv.php?username=demo&password=demo")
        self.assertEqual(status, 200)
        self.assertTrue(headers["Content-Type"].startswith("application/xml"))
        return body

    def test_plain_and_gzip_forms_carry_the_same_document(self):
        plain = self.guide()
        status, headers, packed = fetch(f"{SERVER.url}/epg.xml.gz")
        self.assertEqual((status, headers["Content-Type"]), (200, "application/gzip"))
        self.assertEqual(packed[:2], b"\x1f\x8b")
        self.assertEqual(gzip.decompress(packed), plain)
        self.assertLess(len(packed), len(plain) // 4)

    def test_ids_agree_with_the_panel_and_the_playlists(self):
        root = ElementTree.fromstring(self.guide())
        live = fetch_json(SERVER.api(action="get_live_streams"))
        tagged = {c["epg_channel_id"] for c in live if c["epg_channel_id"] and c["stream_type"] == "live"}
        channel_ids = [c.get("id") for c in root.findall("channel")]
        self.assertEqual(len(channel_ids), len(set(channel_ids)))
        self.assertEqual(set(channel_ids), tagged)
        self.assertLessEqual({p.get("channel") for p in root.findall("programme")}, tagged)
        panel = fetch(f"{SERVER.url}/get.php?username=demo&password=demo&type=m3u_plus")[2].decode("utf-8")
        self.assertEqual(set(re.findall(r'tvg-id="([^"]+)"', panel)), tagged)
        # The plain playlist points at the guide and leaves out some ids, so names must match them.
        static = fetch(f"{SERVER.url}/playlist/demo.m3u")[2].decode("utf-8")
        self.assertIn(f'x-tvg-url="{SERVER.url}/epg.xml.gz"', static.splitlines()[0])
        by_name = {c["name"]: c["epg_channel_id"] for c in live}
        untagged = re.findall(r'^#EXTINF:-1 tvg-id="" [^,]*,(.*)$', static, re.M)
        self.assertTrue(any(by_name.get(name.strip()) in tagged for name in untagged), untagged)

    def test_window_and_agreement_with_the_short_guide(self):
        root = ElementTree.fromstring(self.guide())
        now = time.time()
        starts = [xmltv_time(p.get("start")) for p in root.findall("programme")]
        valid = [s for s in starts if s is not None]
        self.assertLessEqual(min(valid), now - 11 * 3600)
        self.assertGreaterEqual(max(valid), now + 47 * 3600)
        self.assertLess(max(valid), now + 49 * 3600)
        live = fetch_json(SERVER.api(action="get_live_streams"))
        checked = 0
        for channel in [c for c in live if c["epg_channel_id"] and c["stream_type"] == "live"][:10]:
            short = fetch_json(SERVER.api(action="get_short_epg", stream_id=str(channel["stream_id"]), limit="1"))
            on_air = short["epg_listings"][0]
            matches = [p for p in root.findall("programme") if p.get("channel") == channel["epg_channel_id"]
                       and xmltv_time(p.get("start")) == int(on_air["start_timestamp"])]
            if not matches:
                continue  # the programme on air may be one whose start was written broken
            self.assertEqual(xmltv_time(matches[0].get("stop")), int(on_air["stop_timestamp"]))
            self.assertEqual(matches[0].findtext("title"), base64.b64decode(on_air["title"]).decode("utf-8"))
            checked += 1
        self.assertGreater(checked, 5)

    def test_carries_the_quirks_of_real_guides(self):
        body = self.guide()
        root = ElementTree.fromstring(body)
        programmes = root.findall("programme")
        self.assertTrue(any(xmltv_time(p.get("start")) is None for p in programmes), "a start that is no time")
        self.assertTrue(any(p.get("stop") is None for p in programmes), "a programme without a stop")
        self.assertTrue(any(p.find("telvora-demo-note") is not None for p in programmes), "an unknown element")
        self.assertIn(b"&#8211;", body)
        self.assertIn("\u2013", programmes[0].findtext("desc"))
        offsets = {p.get("stop")[-5:] for p in programmes if p.get("stop")}
        self.assertLessEqual({"+0000", "+0100", "-0500"}, offsets)

    def test_refusals(self):
        self.assertEqual(fetch(f"{SERVER.url}/xmltv.php?username=demo&password=nope")[0], 401)
        set_faults(SERVER, "expired")
        self.assertEqual(fetch(f"{SERVER.url}/xmltv.php?username=demo&password=demo")[0], 403)
        set_faults(SERVER, "error=502@xmltv.php")
        self.assertEqual(fetch(f"{SERVER.url}/xmltv.php?username=demo&password=demo")[0], 502)


def fetch_segment(url):
    """(status, content type, body, cut) of one request; cut when the body stopped short of its
    Content-Length."""
    parts = urllib.parse.urlsplit(url)
    connection = http.client.HTTPConnection(parts.hostname, parts.port, timeout=30)
    try:
        connection.request("GET", parts.path)
        reply = connection.getresponse()
        try:
            body, cut = reply.read(), False
        except http.client.IncompleteRead as error:
            body, cut = error.partial, True
        return reply.status, reply.getheader("Content-Type"), body, cut
    finally:
        connection.close()


class LivePlaylist:
    """One fetch of a live HLS playlist: its media sequence and absolute segment addresses."""

    def __init__(self, url):
        self.url = url
        self.status, headers, body = fetch(url, timeout=60)
        self.content_type = headers.get("Content-Type")
        self.text = body.decode("utf-8", "replace")
        found = re.search(r"^#EXT-X-MEDIA-SEQUENCE:(\d+)$", self.text, re.M)
        self.sequence = int(found.group(1)) if found else None
        self.uris = [line for line in self.text.splitlines() if line and not line.startswith("#")]
        self.segments = [urllib.parse.urljoin(url, uri) for uri in self.uris]


def wait_for(what, check, seconds=90, step=0.5):
    """Polls `check` until it gives something true; fails with `what` after `seconds`."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(step)
    raise AssertionError(f"timed out waiting: {what}")


def hls_channels(server):
    return fetch_json(f"{server.url}/demo/info")["hls_channels"]


class LiveHls(unittest.TestCase):
    def setUp(self):
        set_faults(SERVER)

    def tearDown(self):
        set_faults(SERVER)

    def test_playlists_offer_live_channels_as_hls(self):
        counts = fetch_json(f"{SERVER.url}/demo/info")["counts"]
        body = fetch(f"{SERVER.url}/get.php?username=demo&password=demo&type=m3u_plus&output=m3u8")[2]
        live = [u for u in body.decode("utf-8").splitlines() if "/live/" in u]
        self.assertEqual(len(live), counts["live"])
        self.assertTrue(all(re.fullmatch(rf"{SERVER.url}/live/demo/demo/\d+\.m3u8", u) for u in live), live[:3])
        static = fetch(f"{SERVER.url}/playlist/demo.m3u")[2].decode("utf-8").splitlines()
        hls = [u for u in static if "/live/" in u and ".m3u8" in u]
        self.assertEqual(len(hls), counts["static_playlist"]["hls"])
        self.assertTrue(0 < len(hls) < counts["static_playlist"]["live"], "a share of the channels, not all")

    def test_live_playlist_slides_and_its_segments_are_mpeg_ts(self):
        if not shutil.which("ffprobe"):
            self.skipTest("ffprobe is not installed")
        radio = next(c["stream_id"] for c in fetch_json(SERVER.api(action="get_live_streams"))
                     if c["stream_type"] == "radio_streams")
        for stream_id, kinds in ((1005, ["video", "audio"]), (radio, ["audio"])):
            with self.subTest(stream_id=stream_id):
                url = SERVER.stream("live", stream_id, "m3u8")
                first = LivePlaylist(url)
                self.assertEqual((first.status, first.content_type), (200, HLS_TYPE))
                self.assertTrue(first.text.startswith("#EXTM3U\n"), first.text)
                self.assertIn("#EXT-X-TARGETDURATION:", first.text)
                self.assertNotIn("#EXT-X-ENDLIST", first.text)
                self.assertTrue(first.uris, "a first playlist lists a segment")
                self.assertIsNotNone(first.sequence)
                # Segment addresses are relative to the playlist and numbered by the media sequence.
                self.assertEqual(first.uris, [f"{stream_id}/{first.sequence + i}.ts" for i in range(len(first.uris))])

                status, content_type, segment, cut = fetch_segment(first.segments[-1])
                self.assertEqual((status, content_type, cut), (200, "video/mp2t", False))
                self.assertEqual(segment[0], 0x47, "MPEG-TS sync byte")
                with tempfile.NamedTemporaryFile(suffix=".ts") as saved:
                    saved.write(segment)
                    saved.flush()
                    # The segment on its own, and the playlist through libavformat's HLS demuxer.
                    for source in (saved.name, url):
                        probe = subprocess.run(["ffprobe", "-v", "error", "-show_streams", "-of", "json", source],
                                               capture_output=True, text=True, timeout=60)
                        self.assertEqual(probe.returncode, 0, probe.stderr)
                        streams = json.loads(probe.stdout)["streams"]
                        self.assertEqual(sorted(s["codec_type"] for s in streams), sorted(kinds), source)

                # A live window: the media sequence moves on and old segments leave it.
                later = wait_for("the media sequence to advance",
                                 lambda: (lambda p: p if p.sequence > first.sequence else None)(LivePlaylist(url)))
                self.assertNotIn("#EXT-X-ENDLIST", later.text)
                self.assertNotIn(first.uris[0], later.uris)
                self.assertLessEqual(len(later.uris), 10)
                self.assertIn(stream_id, hls_channels(SERVER))

    def test_refusals(self):
        playlist = LivePlaylist(SERVER.stream("live", 1005, "m3u8"))
        self.assertEqual(playlist.status, 200)
        segment = playlist.segments[-1]
        wrong = segment.replace("/demo/demo/", "/demo/nope/")
        self.assertEqual(fetch(SERVER.stream("live", 1005, "m3u8", password="nope"))[0], 401)
        self.assertEqual(fetch(wrong)[0], 401)
        self.assertEqual(fetch(SERVER.stream("live", 5, "m3u8"))[0], 404, "no such channel")
        self.assertEqual(fetch(f"{SERVER.url}/live/demo/demo/1005/1.ts")[0], 404, "not in the window")
        self.assertEqual(fetch(f"{SERVER.url}/live/demo/demo/1005/index.m3u8")[0], 404)
        self.assertEqual(fetch(f"{SERVER.url}/live/demo/demo/1006/{playlist.sequence}.ts")[0], 404,
                         "a channel nobody watches has no segments")
        for fault in ("expired", "banned"):
            set_faults(SERVER, fault)
            self.assertEqual(fetch(SERVER.stream("live", 1005, "m3u8"))[0], 403, fault)
            self.assertEqual(fetch(segment)[0], 403, fault)

    def test_drop_stream_stops_the_channel(self):
        url = SERVER.stream("live", 1012, "m3u8")
        self.assertEqual(LivePlaylist(url).status, 200)
        set_faults(SERVER, "drop-stream=150000")
        sent, cut_seen = 0, False
        while not cut_seen:
            playlist = LivePlaylist(url)
            self.assertEqual(playlist.status, 200)
            for segment in playlist.segments:
                status, _, body, cut = fetch_segment(segment)
                self.assertEqual(status, 200)
                sent += len(body)
                if cut:
                    cut_seen = True
                    break
            self.assertLessEqual(sent, 150000)
        self.assertEqual(sent, 150000, "the channel's segments stop after the fault's bytes")
        self.assertNotIn(1012, hls_channels(SERVER), "its encoder has stopped")
        # The playlist stands still, without an end marker, and later segments are cut at once.
        frozen = LivePlaylist(url)
        time.sleep(5)
        again = LivePlaylist(url)
        self.assertEqual((again.status, again.text), (200, frozen.text))
        self.assertNotIn("#EXT-X-ENDLIST", again.text)
        status, _, body, cut = fetch_segment(again.segments[-1])
        self.assertEqual((status, body, cut), (200, b"", True))

        # Lifted: the channel starts again further on.
        set_faults(SERVER)
        resumed = LivePlaylist(url)
        self.assertEqual(resumed.status, 200)
        self.assertGreater(resumed.sequence, frozen.sequence)
        status, _, body, cut = fetch_segment(resumed.segments[-1])
        self.assertEqual((status, cut), (200, False))
        self.assertEqual(body[0], 0x47)

    def test_hostile_playlist_names_a_local_file(self):
        target = "/tmp/telvora demo/secret.ts"
        address = f"{SERVER.url}/demo/hostile.m3u8?" + urllib.parse.urlencode({"path": target})
        self.assertEqual(fetch(address)[0], 404, "off unless the hostile-hls fault is set")
        set_faults(SERVER, "hostile-hls")
        status, headers, body = fetch(address)
        self.assertEqual((status, headers["Content-Type"]), (200, HLS_TYPE))
        lines = body.decode("utf-8").splitlines()
        self.assertEqual(lines[0], "#EXTM3U")
        self.assertIn("#EXT-X-PLAYLIST-TYPE:VOD", lines)
        self.assertEqual(lines[-1], "#EXT-X-ENDLIST")
        self.assertEqual([l for l in lines if not l.startswith("#")], [f"file://{target}"])
        for bad in ("relative/secret.ts", "", "/tmp/x.ts\n#EXTINF:1,\nhttp://elsewhere/"):
            query = urllib.parse.urlencode({"path": bad})
            self.assertEqual(fetch(f"{SERVER.url}/demo/hostile.m3u8?{query}")[0], 400, repr(bad))


class LiveEncoderLimits(unittest.TestCase):
    """A server of its own, allowed one live encoder that stops after two idle seconds."""

    def test_idle_hls_channels_stop_and_the_encoders_are_bounded(self):
        server = Server("--max-encoders", "1", "--hls-idle", "2")
        try:
            self.assertEqual(LivePlaylist(server.stream("live", 1005, "m3u8")).status, 200)
            self.assertEqual(hls_channels(server), [1005])
            # The one encoder is taken: another channel, or a plain TS viewer, is refused.
            self.assertEqual(fetch(server.stream("live", 1006, "m3u8"))[0], 503)
            self.assertEqual(fetch(server.stream("live", 1006, "ts"))[0], 503)
            # Once nobody asks for 1005, its encoder stops and frees the place.
            wait_for("the idle channel's encoder to stop", lambda: hls_channels(server) == [], seconds=60)
            other = LivePlaylist(server.stream("live", 1006, "m3u8"))
            self.assertEqual(other.status, 200)
            self.assertEqual(hls_channels(server), [1006])
        finally:
            server.stop()


sys.path.insert(0, os.path.join(SOURCE_DIR, "tools", "demo-server"))
from demo_server.media import read_archive_code  # noqa: E402


def archive_start_in_picture(url):
    """The start an archive stream's first frame shows (its drawn code), or None."""
    frame = subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-i", url, "-frames:v", "1",
                            "-f", "rawvideo", "-pix_fmt", "gray", "-s", "640x360", "-"],
                           capture_output=True, timeout=60).stdout
    return read_archive_code(frame, 640, 360) if len(frame) == 640 * 360 else None


def panel_time(moment, zone):
    return datetime.datetime.fromtimestamp(moment, zone).strftime("%Y-%m-%d:%H-%M")


class Archive(unittest.TestCase):
    def setUp(self):
        set_faults(SERVER)
        self.info = fetch_json(f"{SERVER.url}/demo/info")["archive"]
        self.start = (int(time.time()) - 3 * 3600) // 60 * 60

    def test_live_streams_name_the_archive_in_every_shape(self):
        live = fetch_json(SERVER.api(action="get_live_streams"))
        archived = [c for c in live if c["tv_archive"] in (1, "1")]
        self.assertEqual(sorted(c["stream_id"] for c in archived), self.info["stream_ids"])
        self.assertEqual({type(c["tv_archive"]) for c in archived}, {int, str})
        self.assertEqual({c["tv_archive_duration"] for c in archived}, {3, "3"})
        others = {json.dumps(c["tv_archive"]) for c in live if c not in archived}
        self.assertEqual(others, {"0", '"0"', "null"})
        self.assertFalse(any(c["stream_type"] == "radio_streams" for c in archived))

    def test_archive_times_are_read_in_the_panel_zone(self):
        # A zone far from UTC: a time written in UTC instead names another moment (or the future).
        server = Server("--panel-timezone", "America/New_York")
        try:
            self.assertEqual(fetch_json(server.api())["server_info"]["timezone"], "America/New_York")
            zone = zoneinfo.ZoneInfo("America/New_York")
            stream_id = fetch_json(f"{server.url}/demo/info")["archive"]["stream_ids"][2]
            path = f"{server.url}/timeshift/demo/demo/30/{panel_time(self.start, zone)}/{stream_id}.ts"
            self.assertEqual(archive_start_in_picture(path), self.start)
            query = (f"{server.url}/streaming/timeshift.php?username=demo&password=demo&stream={stream_id}"
                     f"&start={panel_time(self.start, zone)}&duration=30")
            self.assertEqual(archive_start_in_picture(query), self.start)
            as_utc = f"{server.url}/timeshift/demo/demo/30/{panel_time(self.start, datetime.timezone.utc)}/{stream_id}.ts"
            self.assertEqual(fetch(as_utc)[0], 404, "three hours ago in UTC is in New York's future")
        finally:
            server.stop()

    def flussonic_channel(self):
        return next(c["stream_id"] for c in self.info["playlist"] if c["mode"] == "flussonic-ts")

    def test_any_second_within_the_archive(self):
        stream_id = self.flussonic_channel()
        for ago in (59, 3600 + 17, 3 * 86400 - 120):
            start = int(time.time()) - ago
            with self.subTest(ago=ago):
                url = f"{SERVER.url}/live/demo/demo/{stream_id}/timeshift_abs-{start}.ts"
                self.assertEqual(archive_start_in_picture(url), start)

    def test_an_archive_of_a_set_length_ends(self):
        stream_id = self.info["stream_ids"][1]
        stamp = datetime.datetime.fromtimestamp(self.start, datetime.timezone.utc).strftime("%Y%m%d-%H%M%S")
        status, headers, body = fetch(f"{SERVER.url}/catchup/demo/demo/{stream_id}/{stamp}.ts?duration=3", timeout=60)
        self.assertEqual((status, headers["Content-Type"]), (200, "video/mp2t"))
        with tempfile.NamedTemporaryFile(suffix=".ts") as f:
            f.write(body)
            f.flush()
            probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                                    f.name], capture_output=True, text=True, timeout=60)
        self.assertAlmostEqual(float(probe.stdout.strip()), 3.0, delta=0.5)
        # As HLS: an event playlist that gets its end marker once the length is done.
        stream_id = self.flussonic_channel()
        url = f"{SERVER.url}/live/demo/demo/{stream_id}/archive-{self.start}-4.m3u8"
        ended = wait_for("the archive playlist's end marker",
                         lambda: "#EXT-X-ENDLIST" in (playlist := LivePlaylist(url)).text and playlist, seconds=60)
        self.assertIn("#EXT-X-PLAYLIST-TYPE:EVENT", ended.text)
        self.assertTrue(ended.segments)
        for segment in ended.segments:
            status, content_type, _, cut = fetch_segment(segment)
            self.assertEqual((status, content_type, cut), (200, "video/mp2t", False))
        self.assertIn(f"a{stream_id}-{self.start}-4", fetch_json(f"{SERVER.url}/demo/info")["archive_streams"])

    def test_flussonic_names_play_live(self):
        flussonic = {c["mode"]: c["url"] for c in self.info["playlist"]}
        self.assertTrue(flussonic["flussonic"].endswith("/index.m3u8"))
        self.assertTrue(flussonic["flussonic-ts"].endswith("/mpegts"))
        playlist = LivePlaylist(flussonic["flussonic"])
        self.assertEqual((playlist.status, playlist.content_type), (200, HLS_TYPE))
        self.assertTrue(all(re.fullmatch(r"\d+\.ts", uri) for uri in playlist.uris), playlist.uris)
        self.assertEqual(fetch_segment(playlist.segments[0])[:2], (200, "video/mp2t"))
        # Only the channels the playlist names so have these names.
        plain = self.info["stream_ids"][0]
        self.assertEqual(fetch(f"{SERVER.url}/live/demo/demo/{plain}/index.m3u8")[0], 404)
        self.assertEqual(fetch(f"{SERVER.url}/live/demo/demo/{plain}/timeshift_abs-{self.start}.ts")[0], 404)
        connection = http.client.HTTPConnection("127.0.0.1", SERVER.port, timeout=20)
        connection.request("GET", urllib.parse.urlsplit(flussonic["flussonic-ts"]).path)
        reply = connection.getresponse()
        self.assertEqual((reply.status, reply.getheader("Content-Type")), (200, "video/mp2t"))
        self.assertGreater(len(reply.read(188 * 100)), 0)
        connection.close()

    def test_path_form_fault(self):
        stream_id = self.info["stream_ids"][3]
        zone = zoneinfo.ZoneInfo(self.info["panel_timezone"])
        path = f"{SERVER.url}/timeshift/demo/demo/30/{panel_time(self.start, zone)}/{stream_id}.m3u8"
        query = (f"{SERVER.url}/streaming/timeshift.php?username=demo&password=demo&stream={stream_id}"
                 f"&start={panel_time(self.start, zone)}&duration=30")
        set_faults(SERVER, "no-timeshift-path")
        self.assertEqual(fetch(path)[0], 404)
        self.assertEqual(archive_start_in_picture(query), self.start)
        set_faults(SERVER, "no-timeshift-path=page")
        status, headers, _ = fetch(path)
        self.assertEqual((status, headers.get_content_type()), (200, "text/html"))
        self.assertEqual(set_faults(SERVER, "no-timeshift-path=sometimes")[0], 400)
        self.assertEqual(set_faults(SERVER, "no-timeshift-path@login")[0], 400)
        set_faults(SERVER)
        self.assertEqual(fetch(path)[0], 200)


class Faults(unittest.TestCase):
    def tearDown(self):
        set_faults(SERVER)

    def test_api_faults(self):
        set_faults(SERVER, "slow=1.2@get_series", "error=503@get_vod_streams", "invalid-json@get_live_categories")
        started = time.monotonic()
        self.assertEqual(fetch(SERVER.api(action="get_series"))[0], 200)
        self.assertGreaterEqual(time.monotonic() - started, 1.2)
        self.assertEqual(fetch(SERVER.api(action="get_vod_streams"))[0], 503)
        status, _, body = fetch(SERVER.api(action="get_live_categories"))
        self.assertEqual(status, 200)
        with self.assertRaises(ValueError):
            json.loads(body)
        self.assertEqual(fetch(SERVER.api(action="get_live_streams"))[0], 200, "other actions unaffected")

    def test_hang(self):
        set_faults(SERVER, "hang@login")
        started = time.monotonic()
        with self.assertRaises((socket.timeout, TimeoutError, urllib.error.URLError)):
            fetch(SERVER.api(), timeout=1.5)
        self.assertGreaterEqual(time.monotonic() - started, 1.4)
        self.assertEqual(fetch(SERVER.api(action="get_series"))[0], 200)

    def test_account_status(self):
        for fault, status in (("expired", "Expired"), ("banned", "Banned")):
            set_faults(SERVER, fault)
            user = fetch_json(SERVER.api())["user_info"]
            self.assertEqual((user["auth"], user["status"]), (0, status))
            self.assertIsInstance(fetch_json(SERVER.api(action="get_live_streams")), dict)
            self.assertEqual(fetch(f"{SERVER.url}/get.php?username=demo&password=demo")[0], 403)

    def test_drop_stream(self):
        wait_for_media(SERVER)
        set_faults(SERVER, "drop-stream=200000")
        connection = http.client.HTTPConnection("127.0.0.1", SERVER.port, timeout=20)
        connection.request("GET", "/movie/demo/demo/200001.mp4")
        reply = connection.getresponse()
        self.assertGreater(int(reply.getheader("Content-Length")), 200000)
        with self.assertRaises(http.client.IncompleteRead) as cut:
            reply.read()
        self.assertEqual(len(cut.exception.partial), 200000)
        connection.close()

    def test_bad_fault_is_refused(self):
        status, _, body = fetch(f"{SERVER.url}/demo/faults?set=melt")
        self.assertEqual(status, 400)
        self.assertIn(b"unknown fault", body)
        status = subprocess.run([sys.executable, SERVE, "--port", "0", "--fault", "melt"],
                                capture_output=True, timeout=30).returncode
        self.assertNotEqual(status, 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
