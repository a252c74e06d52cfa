"""Faults the demo server can be asked to show, for tests and for trying error screens.

A fault is written NAME[=VALUE][@ACTION]:

  slow[=SECONDS]       API and playlist replies wait SECONDS (default 5) before answering
  hang                 API and playlist requests are accepted and never answered
  error[=STATUS]       API and playlist requests answer STATUS (default 500); "500" alone works too
  invalid-json         API replies are not JSON (a PHP warning in front of a cut reply); the
                       bare sign-in call only when asked for with @login
  drop-stream[=BYTES]  media and live streams stop after BYTES (default 524288) of body; a live
                       HLS channel stops once BYTES of its segments have gone out: its
                       playlist stands still and later segment replies are cut
  expired | banned     the account reports the status "Expired" or "Banned" and is refused
                       (stream addresses, HLS playlists and segments answer 403)
  hostile-hls          enables /demo/hostile.m3u8?path=/ABSOLUTE/PATH, a VOD HLS playlist whose
                       segment is file:///ABSOLUTE/PATH (a remote playlist naming a local file);
                       without this fault that address answers 404
  no-timeshift-path[=404|page]
                       the archive's path form (/timeshift/...) answers 404 (default), or with
                       "page" an HTML page with status 200 (not a stream), as older panels do;
                       /streaming/timeshift.php still answers

@ACTION limits an API fault to one player API action ("login" for the bare sign-in call,
"get.php" for the playlist), e.g. "error=503@get_series" or "slow=3@get_vod_streams".
"""

import threading

_DEFAULTS = {"slow": 5.0, "hang": None, "error": 500, "invalid-json": None,
             "drop-stream": 524288, "expired": None, "banned": None, "hostile-hls": None,
             "no-timeshift-path": "404"}
_CHOICES = {"no-timeshift-path": ("404", "page")}
API_FAULTS = ("hang", "slow", "error", "invalid-json")


class FaultError(ValueError):
    pass


def parse(spec):
    """One fault from its written form, as (name, value, action)."""
    text = spec.strip()
    if not text:
        raise FaultError("empty fault")
    action = None
    if "@" in text:
        text, action = text.split("@", 1)
        action = action.strip() or None
    name, _, raw = text.partition("=")
    name = name.strip().lower()
    if name.isdigit():                        # "500", "503": an error status
        name, raw = "error", name
    if name not in _DEFAULTS:
        raise FaultError(f"unknown fault '{name}' (known: {', '.join(_DEFAULTS)})")
    if action and name not in API_FAULTS:
        raise FaultError(f"fault '{name}' applies to the whole server, not to one action")
    value = _DEFAULTS[name]
    if raw.strip():
        if value is None:
            raise FaultError(f"fault '{name}' takes no value")
        try:
            value = type(value)(raw)
        except ValueError:
            raise FaultError(f"bad value '{raw}' for fault '{name}'") from None
        if name == "error" and not 100 <= value <= 599:
            raise FaultError(f"bad HTTP status {value}")
        if name in _CHOICES and value.strip().lower() not in _CHOICES[name]:
            raise FaultError(f"bad value '{raw}' for fault '{name}' (known: {', '.join(_CHOICES[name])})")
        if isinstance(value, str):
            value = value.strip().lower()
        elif value < 0:
            raise FaultError(f"negative value for fault '{name}'")
    return name, value, action


def describe(fault):
    name, value, action = fault
    text = name if value is None else f"{name}={value:g}" if isinstance(value, float) else f"{name}={value}"
    return f"{text}@{action}" if action else text


class Faults:
    """The faults in force; changed at run time through the control endpoint."""

    def __init__(self, specs=()):
        self._lock = threading.Lock()
        self._faults = [parse(s) for s in specs]

    def replace(self, specs):
        faults = [parse(s) for s in specs]
        with self._lock:
            self._faults = faults

    def active(self):
        with self._lock:
            return list(self._faults)

    def find(self, name, action=None):
        """The value of fault `name` that applies to `action`, or a missing marker (None, False)."""
        with self._lock:
            for fname, value, faction in self._faults:
                if fname == name and (faction is None or faction == action):
                    return value, True
        return None, False

    def set_for(self, name, action):
        """True when fault `name` was set for exactly `action`, not for every action."""
        with self._lock:
            return any(fname == name and faction == action for fname, _, faction in self._faults)

    def account_status(self):
        if self.find("banned")[1]:
            return "Banned"
        if self.find("expired")[1]:
            return "Expired"
        return "Active"
