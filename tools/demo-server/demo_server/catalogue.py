"""The generated catalogue: categories, channels, movies, series, episodes and programme guide.

Everything is a pure function of (seed, size, item index), so the same seed always gives the same
catalogue and any single item can be rebuilt on demand without keeping it in memory. Replies are
shaped like those of real Xtream Codes panels, quirks included: numbers as text, nulls, empty
texts, several shapes of "backdrop_path", PHP-style escaping, radio streams among the channels.
"""

import base64
import bisect
import datetime
import json
import random
import time

SIZES = {
    # channels, movies, series and how many categories of each hold them (one empty category
    # per kind comes on top)
    "small": {"live": 300, "live_categories": 15, "vod": 1200, "vod_categories": 20,
              "series": 150, "series_categories": 12, "max_seasons": 4, "max_episodes": 8},
    "large": {"live": 50000, "live_categories": 200, "vod": 150000, "vod_categories": 300,
              "series": 20000, "series_categories": 100, "max_seasons": 3, "max_episodes": 5},
}

LIVE_ID_BASE = 1001
VOD_ID_BASE = 200001
SERIES_ID_BASE = 3001
EPISODE_ID_BASE = 5000000
EPISODE_SLOTS = 100          # episode ids per series
LIVE_CATEGORY_BASE = 1
VOD_CATEGORY_BASE = 1000
SERIES_CATEGORY_BASE = 3000
UNCATEGORISED_RADIO = 2      # radio streams at the end of the list with a null category, as panels send

MOVIE_SECONDS = 180          # length of the generated movie files
EPISODE_SECONDS = 60         # length of the generated episode files

LIVE_CATEGORY_NAMES = [
    "UK | News", "UK | Entertainment", "US | Sports", "FR | Cinéma & Séries", "DE | Nachrichten",
    "ES | Deportes", "PT | Notícias", "RU | Новости", "AR | الأخبار", "JP | ニュース", "Kids",
    "Music", "Documentaries", "4K UHD",
]
VOD_CATEGORY_NAMES = [
    "Action", "Adventure", "Animation", "Comedy", "Crime", "Documentary", "Drama", "Family",
    "Fantasy", "History", "Horror", "Music", "Mystery", "Romance", "Science Fiction", "Thriller",
    "War", "Western", "Cinéma français", "Новинки кино",
]
SERIES_CATEGORY_NAMES = [
    "Drama Series", "Comedy Series", "Crime Series", "Kids Series", "Documentary Series",
    "Sci-Fi & Fantasy", "Reality", "Anime | アニメ", "Türk Dizileri", "Telenovelas", "Mini-Series",
    "Сериалы",
]
EMPTY_CATEGORY = {"live": "PPV Events", "vod": "4K Collection", "series": "Coming Soon"}

COUNTRY_PREFIX = ["UK", "US", "FR", "DE", "ES", "PT", "IT", "NL", "PL", "TR", "RU", "AR", "IN", "JP"]
CHANNEL_BRANDS = ["Aurora", "Atlas", "Nova", "Polar", "Vista", "Orbit", "Echo", "Zenith", "Comet",
                  "Harbor", "Summit", "Meridian", "Prism", "Quartz", "Beacon", "Pulse"]
CHANNEL_THEMES = ["News", "Sports", "Movies", "Cinema", "Kids", "Music", "Docs", "Nature",
                  "Weather", "Business", "Comedy", "Drama", "Travel", "Food", "Science", "History",
                  "Auto", "Fashion", "Classics", "Family"]
CHANNEL_QUALITY = ["", "", " HD", " FHD", " SD", " 4K", " HEVC", " (720p)", " (1080p)", " +1"]
RADIO_NAMES = ["Radio Demo FM", "Jazz Lounge Radio", "Радио Демо", "Classic Hits 101.5",
               "Talk Radio Live", "Lo-Fi Beats Radio"]

ADJECTIVES = ["Silent", "Broken", "Golden", "Hidden", "Last", "Crimson", "Frozen", "Distant",
              "Endless", "Secret", "Wild", "Iron", "Forgotten", "Midnight", "Electric", "Paper",
              "Hollow", "Burning", "Quiet", "Restless", "Velvet", "Northern", "Lonely", "Bright"]
NOUNS = ["Harbor", "River", "Garden", "Kingdom", "Signal", "Mirror", "Horizon", "Storm", "Orchard",
         "Empire", "Voyage", "Lantern", "Island", "Frontier", "Compass", "Shadow", "Machine",
         "Letter", "Summer", "Highway", "Station", "Winter", "Circus", "Echo"]
PLACES = ["Paris", "the North", "Lisbon", "the Valley", "Tokyo", "the Coast", "Cairo", "Berlin",
          "the Moon", "Nowhere", "Avalon", "the City"]
PEOPLE = ["Anna", "Marco", "Yuki", "Omar", "Elena", "Jonas", "Priya", "Lucas", "Amara", "Noah"]
GENRES = ["Action", "Adventure", "Animation", "Comedy", "Crime", "Documentary", "Drama", "Family",
          "Fantasy", "History", "Horror", "Music", "Mystery", "Romance", "Science Fiction",
          "Thriller", "War", "Western"]
FIRST_NAMES = ["Emma", "Liam", "Sofia", "Mateo", "Chloé", "Lukas", "Aiko", "Ivan", "Leila",
               "Diego", "Freya", "Kwame", "Zoë", "Björn", "Ana", "Hiro", "Maya", "Tomás"]
LAST_NAMES = ["Walker", "Moreau", "Schmidt", "Rossi", "Tanaka", "Petrov", "Haddad", "García",
              "Okafor", "Nilsson", "Silva", "Kowalski", "Dubois", "Yilmaz", "Müller", "Chen"]
COUNTRIES = ["United States", "France", "Germany", "Japan", "Spain", "Italy", "Brazil",
             "United Kingdom", "Canada", "South Korea"]

SPECIAL_CHANNELS = ["Télé Démo Montréal", "Canal Saúde Açores", "Первый Демо HD",
                    "قناة العرض التجريبية", "演示电视台 CCTV-Demo", "デモ放送 ニュース",
                    "Music 🎵 Hits 24/7",
                    "Demo Channel With An Exceptionally Long Name That Goes On And On To Test "
                    "Truncation In Cards And Lists (HD) [Backup Feed 2]"]
SPECIAL_MOVIES = [("Amélie à Paris", 2001), ("Брат: Демо", 1997), ("الرحلة الطويلة", 2019),
                  ("千と千尋のデモ", 2001), ("Émile & Zoë: Été Éternel", 2021),
                  ("🎬 Popcorn Night", 2023), ("Hello, Goodbye", 2015),
                  ("Crème brûlée — Le Film", 2018),
                  ("The Extraordinarily Long and Winding Chronicle of a Film Whose Title Never "
                   "Seems to End No Matter How Wide the Screen Is", 2012)]
SPECIAL_SERIES = [("Тайны Демограда", 2020), ("مسلسل الاختبار", 2022), ("デモの物語", 2019),
                  ("Mañana Será Otro Día", 2018), ("🐉 Dragon Demo", 2024),
                  ("A Series With a Title So Long That Every Card Has To Cut It Somewhere Sensible",
                   2016)]
EPG_TITLES = ["Morning News", "Demo Sports Live", "Nature: The Deep Blue", "Новости дня",
              "Le Journal de 20h", "ニュース7", "أخبار المساء", "Weather 🌦 Update",
              "Cooking with Ana", "Late Night Talk", "Film: The Silent Harbor", "Kids Club",
              "Music Charts", "Documentary: Cities of Tomorrow", "Business Today",
              "Champions League Highlights", "Cinéma: Été Éternel", "Quiz Night"]


def php_json(value):
    """JSON as PHP's json_encode writes it: ASCII only, slashes escaped, no blanks."""
    return json.dumps(value, ensure_ascii=True, separators=(",", ":")).replace("/", "\\/")


def _split(total, parts, rng):
    """Splits `total` items into `parts` non-empty groups of varied sizes."""
    weights = [rng.uniform(0.4, 2.2) for _ in range(parts)]
    scale = (total - parts) / sum(weights)
    sizes = [1 + int(w * scale) for w in weights]
    i = 0
    while sum(sizes) < total:
        sizes[i % parts] += 1
        i += 1
    return sizes


ARCHIVE_DAYS = 3


def _archive_flag(index, archive):
    """"tv_archive" in the shapes panels send: a number or a text, and null for some channels
    without an archive."""
    if archive:
        return "1" if index % 2 else 1
    return None if index % 7 == 2 else "0" if index % 7 == 4 else 0


def _archive_days(index, archive, as_number):
    if archive:
        return ARCHIVE_DAYS if index % 4 else str(ARCHIVE_DAYS)
    return 0 if as_number else "0"


class Catalogue:
    def __init__(self, seed=1, size="small", base_url="http://127.0.0.1:8089", big_live_category=0):
        self.seed = seed
        self.size = size
        self.big_live_category = big_live_category
        self.conf = dict(SIZES[size])
        if big_live_category:
            # one category of that many channels before the usual ones (the catalogue grows by it)
            self.conf["live"] += big_live_category
            self.conf["live_categories"] += 1
        self.base_url = base_url
        self.created = int(datetime.datetime(2024, 1, 15, tzinfo=datetime.timezone.utc).timestamp())
        layout = random.Random(f"{seed}/layout")
        self.categories = {}
        self._bounds = {}
        for kind, names, base in (("live", LIVE_CATEGORY_NAMES, LIVE_CATEGORY_BASE),
                                  ("vod", VOD_CATEGORY_NAMES, VOD_CATEGORY_BASE),
                                  ("series", SERIES_CATEGORY_NAMES, SERIES_CATEGORY_BASE)):
            filled = self.conf[f"{kind}_categories"]
            count = self.conf[kind] - (UNCATEGORISED_RADIO if kind == "live" else 0)
            if kind == "live" and big_live_category:
                sizes = [big_live_category] + _split(count - big_live_category, filled - 1, layout)
            else:
                sizes = _split(count, filled, layout)
            cats = []
            for k in range(filled):
                if kind == "live" and k == filled - 1:
                    name = "Radio"
                elif kind == "live" and big_live_category:
                    name = "All Channels" if k == 0 else names[(k - 1) % len(names)]
                elif k < len(names):
                    name = names[k]
                else:
                    name = f"{names[k % len(names)]} {k // len(names) + 1}"
                cats.append({"name": name, "size": sizes[k]})
            # the empty category sits third in the list, where a newcomer will find it
            cats.insert(2, {"name": EMPTY_CATEGORY[kind], "size": 0})
            for k, cat in enumerate(cats):
                cat["id"] = str(base + k + (k // 7) * 3)   # ids with gaps, as panels have
            self.categories[kind] = cats
            starts, acc = [], 0
            filled_cats = [c for c in cats if c["size"]]
            for cat in filled_cats:
                starts.append(acc)
                acc += cat["size"]
            self._bounds[kind] = (starts, filled_cats)
        self._specials = {
            "live": {1 + 5 * k: name for k, name in enumerate(SPECIAL_CHANNELS)},
            "vod": {2 + 7 * k: name for k, name in enumerate(SPECIAL_MOVIES)},
            "series": {1 + 4 * k: name for k, name in enumerate(SPECIAL_SERIES)},
        }
        self._series_shapes = [self._series_shape(i) for i in range(self.conf["series"])]
        self.episode_count = sum(sum(len(eps) for _, eps in shape["seasons"])
                                 for shape in self._series_shapes)

    # ---- helpers -------------------------------------------------------------------------
    def _rng(self, kind, index, extra=""):
        return random.Random(f"{self.seed}/{kind}/{index}{extra}")

    def category_of(self, kind, index):
        """The category record holding item `index`, or None (radio streams at the end)."""
        starts, cats = self._bounds[kind]
        if kind == "live" and index >= self.conf["live"] - UNCATEGORISED_RADIO:
            return None
        return cats[bisect.bisect_right(starts, index) - 1]

    def is_radio(self, index):
        cat = self.category_of("live", index)
        return cat is None or cat["name"] == "Radio"

    def url(self, path):
        return f"{self.base_url}{path}"

    def _backdrops(self, rng, kind, ident):
        """`backdrop_path` in the shapes real panels send."""
        roll = rng.random()
        urls = [self.url(f"/images/backdrop/{kind}/{ident}_{n}.png") for n in range(rng.randint(1, 3))]
        if roll < 0.60:
            return urls
        if roll < 0.70:
            return []
        if roll < 0.78:
            return ""
        if roll < 0.86:
            return None
        if roll < 0.90:
            return ["", urls[0]]
        return urls[0]

    @staticmethod
    def _rating(rng):
        value = round(rng.uniform(3.0, 9.4), 1)
        roll = rng.random()
        if roll < 0.50:
            return str(value), value
        if roll < 0.70:
            return value, value
        if roll < 0.80:
            return int(value), int(value)
        if roll < 0.88:
            return "", 0
        if roll < 0.94:
            return None, 0
        return "0", 0

    @staticmethod
    def _clock(seconds):
        return f"{seconds // 3600:02d}:{seconds % 3600 // 60:02d}:{seconds % 60:02d}"

    @staticmethod
    def _trailer(rng):
        """A video id of the usual 11-character shape (it leads nowhere: demo data)."""
        alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-"
        return "".join(rng.choice(alphabet) for _ in range(11))

    def _people(self, rng, count):
        return ", ".join(f"{rng.choice(FIRST_NAMES)} {rng.choice(LAST_NAMES)}" for _ in range(count))

    def _title(self, rng):
        pattern = rng.randrange(6)
        adj, noun = rng.choice(ADJECTIVES), rng.choice(NOUNS)
        if pattern == 0:
            title = f"The {adj} {noun}"
        elif pattern == 1:
            title = f"{noun} of {rng.choice(PLACES)}"
        elif pattern == 2:
            title = f"{adj} {noun}s"
        elif pattern == 3:
            title = f"A {noun} in {rng.choice(PLACES)}"
        elif pattern == 4:
            title = f"{rng.choice(PEOPLE)}'s {noun}"
        else:
            title = f"The {noun}"
        if rng.random() < 0.08:
            title += f" {rng.randint(2, 4)}"
        return title

    # ---- categories ----------------------------------------------------------------------
    def category_list(self, kind):
        return [{"category_id": c["id"], "category_name": c["name"], "parent_id": 0}
                for c in self.categories[kind]]

    def category_ids(self, kind):
        return {c["id"] for c in self.categories[kind]}

    # ---- live ------------------------------------------------------------------------------
    def live_index(self, stream_id):
        index = stream_id - LIVE_ID_BASE
        return index if 0 <= index < self.conf["live"] else None

    @staticmethod
    def channel_number(index):
        """The channel's number ("num", the playlists' "tvg-chno"): in list order, with gaps as
        real line-ups have (no 8, none from 21 to 100, none from 141 to 180) and one number given
        twice (7)."""
        if index == 7:
            return 7
        number = index + 1
        if index >= 20:
            number += 80
        if index >= 60:
            number += 40
        return number

    def live_item(self, index):
        rng = self._rng("live", index)
        cat = self.category_of("live", index)
        stream_id = LIVE_ID_BASE + index
        radio = self.is_radio(index)
        archive = self.has_archive(index)
        if index in self._specials["live"] and not radio:
            name = self._specials["live"][index]
        elif radio:
            name = RADIO_NAMES[index % len(RADIO_NAMES)]
            if index >= len(RADIO_NAMES):
                name = f"{name} {index % 7 + 1}" if rng.random() < 0.5 else name
        else:
            prefix = cat["name"].split(" | ")[0] if " | " in cat["name"] else rng.choice(COUNTRY_PREFIX)
            name = f"{prefix}: {rng.choice(CHANNEL_BRANDS)} {rng.choice(CHANNEL_THEMES)}" \
                   f"{rng.choice(CHANNEL_QUALITY)}"
        roll = rng.random()
        if roll < 0.86:
            icon = self.url(f"/images/logo/{stream_id}.png")
        elif roll < 0.95:
            icon = ""
        elif roll < 0.98:
            icon = None
        else:
            icon = self.url(f"/images/missing/{stream_id}.png")   # a dead link, as in real lists
        epg = None if radio or rng.random() < 0.12 else f"demo{stream_id}.tv"
        return {
            "num": self.channel_number(index),
            "name": name,
            "stream_type": "radio_streams" if radio else "live",
            "stream_id": stream_id,
            "stream_icon": icon,
            "epg_channel_id": epg,
            "added": str(self.created - rng.randrange(0, 400 * 86400)),
            "is_adult": "0",
            "category_id": cat["id"] if cat else None,
            "category_ids": [int(cat["id"])] if cat else [],
            "custom_sid": "" if rng.random() < 0.9 else None,
            "tv_archive": _archive_flag(index, archive),
            "direct_source": "",
            "tv_archive_duration": _archive_days(index, archive, rng.random() < 0.8),
            "thumbnail": "",
        }

    def has_archive(self, index):
        """About one channel in three keeps an archive of ARCHIVE_DAYS days (never a radio)."""
        return 0 <= index < self.conf["live"] and index % 3 == 0 and not self.is_radio(index)

    # ---- movies ------------------------------------------------------------------------------
    def vod_index(self, stream_id):
        index = stream_id - VOD_ID_BASE
        return index if 0 <= index < self.conf["vod"] else None

    def _movie(self, index):
        """Every generated fact about one movie; list entry and details are cut from it."""
        rng = self._rng("vod", index)
        cat = self.category_of("vod", index)
        special = self._specials["vod"].get(index)
        title, year = special if special else (self._title(rng), rng.randint(1962, 2025))
        rating_sent, rating = self._rating(rng)
        roll = rng.random()
        poster = self.url(f"/images/poster/vod/{VOD_ID_BASE + index}.png")
        if roll < 0.90:
            icon = poster
        elif roll < 0.96:
            icon = ""
        elif roll < 0.98:
            icon = None
        else:
            icon = self.url(f"/images/missing/vod/{VOD_ID_BASE + index}.png")
        ext_roll = rng.random()
        ext = "mkv" if ext_roll < 0.30 else ("" if ext_roll < 0.33 else "mp4")
        added_roll = rng.random()
        name_style = rng.random()
        if name_style < 0.75:
            name = f"{title} ({year})"
        elif name_style < 0.85:
            name = f"EN - {title} ({year})"
        elif name_style < 0.93:
            name = f"{title} [4K]"
        else:
            name = title
        genres = ", ".join(rng.sample(GENRES, rng.randint(1, 3)))
        return {
            "rng": rng, "index": index, "cat": cat, "title": title, "year": year, "name": name,
            "rating_sent": rating_sent, "rating": rating, "icon": icon, "poster": poster,
            "ext": ext, "genres": genres,
            "added": None if added_roll < 0.04 else str(self.created - rng.randrange(0, 900 * 86400)),
            "added_absent": added_roll < 0.025,
            # one imported category carries its ids as text
            "id_as_text": cat["name"] == "Cinéma français",
        }

    def vod_item(self, index):
        m = self._movie(index)
        stream_id = VOD_ID_BASE + index
        item = {
            "num": index + 1,
            "name": m["name"],
            "title": m["title"],
            "year": str(m["year"]),
            "stream_type": "movie",
            "stream_id": str(stream_id) if m["id_as_text"] else stream_id,
            "stream_icon": m["icon"],
            "rating": m["rating_sent"],
            "rating_5based": round(m["rating"] / 2, 1),
        }
        if not m["added_absent"]:
            item["added"] = m["added"]
        item.update({
            "is_adult": "0",
            "category_id": m["cat"]["id"],
            "category_ids": [int(m["cat"]["id"])],
            "container_extension": m["ext"],
            "custom_sid": "",
            "direct_source": "",
        })
        return item

    def vod_info(self, index):
        m = self._movie(index)
        rng = m["rng"]
        stream_id = VOD_ID_BASE + index
        plot = (f"{m['title']} follows {rng.choice(FIRST_NAMES)}, who finds a {rng.choice(NOUNS).lower()} "
                f"near {rng.choice(PLACES)} and must decide what it is worth. A generated demo film "
                f"from the Telvora demo server.")
        release = f"{m['year']}-{rng.randint(1, 12):02d}-{rng.randint(1, 28):02d}"
        trailer_roll = rng.random()
        trailer = self._trailer(rng)
        cast = self._people(rng, rng.randint(2, 5))
        info = {
            "kinopoisk_url": "",
            "tmdb_id": 10000 + index,
            "name": m["name"],
            "o_name": m["title"],
            "cover_big": m["poster"],
            "movie_image": m["icon"] if m["icon"] else "",
            "releasedate": release,
            "release_date": release,
            "episode_run_time": MOVIE_SECONDS // 60,
            "youtube_trailer": trailer if trailer_roll < 0.7 else ("" if trailer_roll < 0.85 else None),
            "director": self._people(rng, 1) if rng.random() < 0.9 else "",
            "actors": cast,
            "cast": cast,
            "description": plot,
            "plot": plot,
            "age": rng.choice(["", "12+", "16+"]),
            "mpaa_rating": rng.choice(["", "PG", "PG-13", "R"]),
            "rating_count_kinopoisk": 0,
            "country": rng.choice(COUNTRIES),
            "genre": m["genres"],
            "backdrop_path": self._backdrops(rng, "vod", stream_id),
            "duration_secs": MOVIE_SECONDS,
            "duration": self._clock(MOVIE_SECONDS),
            "bitrate": 612,
            "rating": m["rating_sent"],
            "subtitles": [],
        }
        shape = rng.random()
        if shape < 0.08:
            info["plot"] = None                  # only "description" carries the plot
        elif shape < 0.12:
            del info["releasedate"]              # only "release_date"
        elif shape < 0.15:
            info["cast"] = None                  # only "actors"
        movie_data = {
            "stream_id": stream_id,
            "name": m["name"],
            "title": m["title"],
            "year": str(m["year"]),
            "added": m["added"],
            "category_id": m["cat"]["id"],
            "category_ids": [int(m["cat"]["id"])],
            "container_extension": m["ext"],
            "custom_sid": "",
            "direct_source": "",
        }
        return {"info": info, "movie_data": movie_data}

    # ---- series ------------------------------------------------------------------------------
    def series_index(self, series_id):
        index = series_id - SERIES_ID_BASE
        return index if 0 <= index < self.conf["series"] else None

    def _series_shape(self, index):
        """Seasons and episode numbers of one series (cheap: used for counts and playlists)."""
        rng = self._rng("series", index, "/shape")
        seasons = []
        first = 0 if rng.random() < 0.15 else 1          # season 0 holds the specials
        last = rng.randint(1, self.conf["max_seasons"])
        for number in range(first, last + 1):
            count = rng.randint(2 if number == 0 else 3, self.conf["max_episodes"] + (0 if number else -3))
            numbers = list(range(1, count + 1))
            if count >= 3 and rng.random() < 0.15:
                numbers.remove(rng.randint(2, count - 1))       # numbering that skips, e.g. 1, 2, 4
                numbers.append(count + 1)
            seasons.append((number, numbers))
        listing = rng.random()
        return {"seasons": seasons, "listing": listing, "upcoming": rng.random() < 0.06}

    def _series(self, index):
        rng = self._rng("series", index)
        cat = self.category_of("series", index)
        special = self._specials["series"].get(index)
        title, year = special if special else (self._title(rng), rng.randint(1990, 2025))
        rating_sent, rating = self._rating(rng)
        roll = rng.random()
        cover_url = self.url(f"/images/cover/{SERIES_ID_BASE + index}.png")
        cover = cover_url if roll < 0.92 else ("" if roll < 0.97 else None)
        return {"rng": rng, "cat": cat, "title": title, "year": year, "rating_sent": rating_sent,
                "rating": rating, "cover": cover, "cover_url": cover_url}

    def _series_fields(self, index, s):
        rng = s["rng"]
        series_id = SERIES_ID_BASE + index
        release = f"{s['year']}-{rng.randint(1, 12):02d}-{rng.randint(1, 28):02d}"
        lm_roll = rng.random()
        fields = {
            "name": f"{s['title']} ({s['year']})" if rng.random() < 0.6 else s["title"],
            "title": s["title"],
            "year": str(s["year"]),
            "stream_type": "series",
            "series_id": series_id,
            "cover": s["cover"],
            "plot": (f"The people of {rng.choice(PLACES)} and the {rng.choice(ADJECTIVES).lower()} "
                     f"{rng.choice(NOUNS).lower()} that changes them. A generated demo series."),
            "cast": self._people(rng, rng.randint(2, 6)),
            "director": self._people(rng, 1) if rng.random() < 0.5 else "",
            "genre": ", ".join(rng.sample(GENRES, rng.randint(1, 2))),
            "release_date": release,
            "releaseDate": release,
            "last_modified": (str(self.created - rng.randrange(0, 300 * 86400)) if lm_roll < 0.85
                              else ("0" if lm_roll < 0.93 else None)),
            "rating": s["rating_sent"],
            "rating_5based": round(s["rating"] / 2, 1),
            "backdrop_path": self._backdrops(rng, "series", series_id),
            "youtube_trailer": "" if rng.random() < 0.5 else self._trailer(rng),
            "episode_run_time": str(EPISODE_SECONDS // 60),
            "category_id": s["cat"]["id"],
            "category_ids": [int(s["cat"]["id"])],
        }
        which = rng.random()
        if which < 0.2:
            del fields["releaseDate"]
        elif which < 0.3:
            del fields["release_date"]
        return fields

    def series_item(self, index):
        s = self._series(index)
        return {"num": index + 1, **self._series_fields(index, s)}

    @staticmethod
    def episode_extension(episode_num):
        return "mkv" if episode_num % 3 == 2 else "mp4"

    def episode_id(self, series_index, season_pos, episode_pos):
        return EPISODE_ID_BASE + series_index * EPISODE_SLOTS + season_pos * 20 + episode_pos

    def episode_lookup(self, episode_id):
        """(series index, season number, episode number) of an episode id, or None."""
        series_index, slot = divmod(episode_id - EPISODE_ID_BASE, EPISODE_SLOTS)
        if episode_id < EPISODE_ID_BASE or not 0 <= series_index < self.conf["series"]:
            return None
        season_pos, episode_pos = divmod(slot, 20)
        seasons = self._series_shapes[series_index]["seasons"]
        if season_pos >= len(seasons) or episode_pos >= len(seasons[season_pos][1]):
            return None
        return series_index, seasons[season_pos][0], seasons[season_pos][1][episode_pos]

    def episodes(self, index):
        """(season number, episode id, episode number, extension) of every episode, in order."""
        out = []
        for season_pos, (season, numbers) in enumerate(self._series_shapes[index]["seasons"]):
            for episode_pos, number in enumerate(numbers):
                out.append((season, self.episode_id(index, season_pos, episode_pos), number,
                            self.episode_extension(number)))
        return out

    def series_info(self, index):
        s = self._series(index)
        fields = self._series_fields(index, s)
        shape = self._series_shapes[index]
        rng = self._rng("series", index, "/episodes")
        series_id = SERIES_ID_BASE + index
        season_numbers = [number for number, _ in shape["seasons"]]
        seasons = []
        if shape["listing"] >= 0.10:                    # one series in ten sends "seasons": []
            listed = list(season_numbers)
            if shape["listing"] < 0.16 and len(listed) > 1:
                listed.pop()                            # a season missing from the list
            if shape["upcoming"]:
                listed.append(season_numbers[-1] + 1)   # announced, no episodes yet
            for number in listed:
                name = "Specials" if number == 0 else f"Season {number}"
                if 0.16 <= shape["listing"] < 0.24:
                    name = None
                eps = next((len(n) for s_no, n in shape["seasons"] if s_no == number), 0)
                seasons.append({
                    "air_date": f"{s['year'] + max(0, number - 1)}-0{rng.randint(1, 9)}-1{rng.randint(0, 9)}",
                    "episode_count": eps,
                    "id": series_id * 10 + number,
                    "name": name,
                    "overview": "",
                    "season_number": number,
                    "vote_average": 0,
                    "cover": s["cover_url"],
                    "cover_big": s["cover_url"],
                })
        episodes = {}
        numbers_as_text = rng.random() < 0.8
        for season, episode_id, number, ext in self.episodes(index):
            title_roll = rng.random()
            still = self.url(f"/images/still/{episode_id}.png")
            ep = {
                "id": str(episode_id),
                "episode_num": str(number) if numbers_as_text else number,
                "title": f"{s['title']} - S{season:02d}E{number:02d} - {self._title(rng)}",
                "container_extension": ext,
                "info": {
                    "tmdb_id": 900000 + episode_id % 100000,
                    "release_date": f"{s['year']}-{rng.randint(1, 12):02d}-{rng.randint(1, 28):02d}",
                    "plot": f"Episode {number} of season {season}: {rng.choice(PEOPLE)} meets the "
                            f"{rng.choice(ADJECTIVES).lower()} {rng.choice(NOUNS).lower()}.",
                    "duration_secs": EPISODE_SECONDS,
                    "duration": self._clock(EPISODE_SECONDS),
                    "movie_image": still if rng.random() < 0.9 else "",
                    "bitrate": 540,
                    "rating": round(rng.uniform(5, 9.5), 1),
                    "season": season,
                    "cover_big": still,
                },
                "subtitles": [],
                "custom_sid": "",
                "added": str(self.created - rng.randrange(0, 200 * 86400)),
                "season": season,
                "direct_source": "",
            }
            if title_roll < 0.03:
                del ep["title"]
            elif title_roll < 0.05:
                ep["info"] = None
            episodes.setdefault(str(season), []).append(ep)
        info = dict(fields)
        info.pop("stream_type", None)
        info.pop("series_id", None)
        return {"seasons": seasons, "info": info, "episodes": episodes}

    @staticmethod
    def series_not_found():
        keys = ["name", "title", "year", "cover", "plot", "cast", "director", "genre", "release_date",
                "releaseDate", "last_modified"]
        info = {k: None for k in keys}
        info.update({"rating": "0", "rating_5based": 0, "backdrop_path": None,
                     "youtube_trailer": None, "episode_run_time": None, "category_id": "",
                     "category_ids": None})
        return {"seasons": [], "info": info}

    # ---- short programme guide ----------------------------------------------------------------
    def _schedule(self, index, since):
        """A channel's programmes (start, end, title, uid) without end, from the local midnight
        before `since`; each day starts afresh at midnight, so any starting day gives the same
        programmes."""
        day = datetime.datetime.fromtimestamp(since).replace(hour=0, minute=0, second=0, microsecond=0)
        start = int(day.timestamp())
        while True:
            day_end = int((datetime.datetime.fromtimestamp(start) + datetime.timedelta(days=1))
                          .replace(hour=0, minute=0, second=0).timestamp())
            rng = random.Random(f"{self.seed}/epg/{index}/{start}")
            end = min(start + rng.choice([15, 30, 30, 45, 60, 60, 90, 120]) * 60, day_end)
            yield start, end, rng.choice(EPG_TITLES), rng.randrange(1000, 9999)
            start = end

    def programmes(self, index, now, count):
        """`count` programmes of a channel from the one on air at `now` (Unix seconds)."""
        out = []
        for programme in self._schedule(index, now):
            if len(out) == count:
                break
            if programme[1] > now:
                out.append(programme)
        return out

    def programmes_between(self, index, begin, end):
        """The programmes of a channel that overlap [begin, end)."""
        out = []
        for programme in self._schedule(index, begin):
            if programme[0] >= end:
                break
            if programme[1] > begin:
                out.append(programme)
        return out

    def short_epg(self, index, now, limit, table=False):
        item = self.live_item(index)
        if not item["epg_channel_id"]:
            return {"epg_listings": []}
        listings = []
        for start, end, title, uid in self.programmes(index, now, limit):
            start_text = time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(start))
            stop_text = time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(end))
            entry = {
                "id": str(uid * 10000 + index),
                "epg_id": str(index % 97 + 1),
                "title": base64.b64encode(title.encode()).decode(),
                "lang": "" if index % 3 else "en",
                "start": start_text,
                "end": stop_text if table else str(end),
                "description": base64.b64encode(
                    f"{title}: a generated programme on {item['name']}.".encode()).decode(),
                "channel_id": item["epg_channel_id"],
                "start_timestamp": str(start),
                "stop_timestamp": str(end),
            }
            if table:
                entry["now_playing"] = 1 if start <= now < end else 0
                entry["has_archive"] = 0
            else:
                entry["stop"] = stop_text
            listings.append(entry)
        return {"epg_listings": listings}
