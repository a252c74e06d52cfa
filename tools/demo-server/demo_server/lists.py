"""Pre-rendered list replies.

Every channel, movie and series is rendered to its JSON text once. Large catalogues are rendered
by one worker process per core and kept on disk (keyed by the generator's own source, so a
changed generator never reuses an old file), so the next start takes about a second. URLs are
rendered against a placeholder and the server's real address is put in when a reply is sent.
"""

import hashlib
import marshal
import multiprocessing
import os

from . import catalogue as catalogue_module
from .catalogue import Catalogue, php_json

PLACEHOLDER = "@DEMO_BASE@"
CHUNK = 5000
_worker_catalogue = None


def _version():
    with open(catalogue_module.__file__, "rb") as f:
        source = f.read()
    with open(__file__, "rb") as f:
        source += f.read()
    return hashlib.sha1(source).hexdigest()[:12]


def _render_chunk(job):
    kind, start, stop = job
    cat = _worker_catalogue
    frags, rows = [], []
    for i in range(start, stop):
        if kind == "live":
            item = cat.live_item(i)
            home = cat.category_of("live", i)
            rows.append((item["name"], item["stream_id"], item["epg_channel_id"] or "",
                         item["stream_icon"] or "", home["name"] if home else "", item["num"]))
        elif kind == "vod":
            item = cat.vod_item(i)
            rows.append((item["name"], int(item["stream_id"]), item["stream_icon"] or "",
                         cat.category_of("vod", i)["name"], item["container_extension"]))
        else:
            item = cat.series_item(i)
            rows.append((item["title"], item["cover"] or "", cat.category_of("series", i)["name"]))
        frags.append(php_json(item).encode())
    return frags, rows


def render(seed, size, cache_folder=None, big_live_category=0):
    """{kind: (fragments, rows)} for live, vod and series, in catalogue order."""
    global _worker_catalogue
    cat = Catalogue(seed, size, PLACEHOLDER, big_live_category)
    total = sum(cat.conf[k] for k in ("live", "vod", "series"))
    path = None
    if cache_folder and total > 20000:
        path = os.path.join(cache_folder, f"lists-{size}-{seed}-{big_live_category}-{_version()}.marshal")
        try:
            with open(path, "rb") as f:
                return marshal.load(f)
        except (OSError, EOFError, ValueError, TypeError):
            pass
    jobs = [(kind, start, min(start + CHUNK, cat.conf[kind]))
            for kind in ("live", "vod", "series") for start in range(0, cat.conf[kind], CHUNK)]
    _worker_catalogue = cat
    workers = min(os.cpu_count() or 1, 8)
    if total > 20000 and workers > 1:
        with multiprocessing.get_context("fork").Pool(workers) as pool:
            parts = pool.map(_render_chunk, jobs, chunksize=1)
    else:
        parts = [_render_chunk(job) for job in jobs]
    result = {"live": ([], []), "vod": ([], []), "series": ([], [])}
    for (kind, _, _), (frags, rows) in zip(jobs, parts):
        result[kind][0].extend(frags)
        result[kind][1].extend(rows)
    if path:
        try:
            os.makedirs(cache_folder, exist_ok=True)
            partial = f"{path}.{os.getpid()}.tmp"
            with open(partial, "wb") as f:
                marshal.dump(result, f)
            os.replace(partial, path)
        except OSError:
            pass                      # a cache we cannot write only costs time
    return result
