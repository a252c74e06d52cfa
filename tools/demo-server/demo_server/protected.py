"""Channels whose stream is refused (403) without an HTTP header, as many real servers do, each
named by the static playlist in one of the forms players read: an #EXTVLCOPT line, an #EXTINF
attribute, an #EXTHTTP object, and the "|Name=Value" suffix of the address."""

import json
import re
import urllib.parse

# What each kind of protection wants: the header and the value it must carry.
NEEDS = {
    "referrer": ("Referer", "http://demo.telvora.invalid/watch"),
    "user-agent": ("User-Agent", "TelvoraDemo/2.0 (protected, like a set-top box)"),
    "cookie": ("Cookie", "demo_session=letmein"),
}

# (name, what it needs, how the playlist says it)
CHANNELS = (
    ("Protected: referrer (EXTVLCOPT)", "referrer", "vlcopt"),
    ("Protected: user agent (EXTINF attribute)", "user-agent", "attribute"),
    ("Protected: cookie (EXTHTTP)", "cookie", "exthttp"),
    ("Protected: referrer (address suffix)", "referrer", "pipe"),
    ("Protected: user agent (EXTVLCOPT)", "user-agent", "vlcopt"),
)

GROUP = "Protected"
PATH = re.compile(r"^/protected/(referrer|user-agent|cookie)/([^/]*)/([^/]*)/(\d+)\.ts$")


def path(need, creds, index):
    return f"/protected/{need}/{creds}/{index}.ts"


def playlist_lines(base, creds):
    """The #EXTINF block of every protected channel, its header in the channel's own form."""
    lines = []
    for index, (name, need, form) in enumerate(CHANNELS):
        header, value = NEEDS[need]
        url = base + path(need, creds, index)
        attribute = f' {"user-agent" if need == "user-agent" else "referer"}="{value}"' if form == "attribute" else ""
        lines.append(f'#EXTINF:-1 tvg-logo=""{attribute} group-title="{GROUP}",{name}')
        if form == "vlcopt":
            option = {"referrer": "http-referrer", "user-agent": "http-user-agent"}[need]
            lines.append(f"#EXTVLCOPT:{option}={value}")
        elif form == "exthttp":
            lines.append("#EXTHTTP:" + json.dumps({header: value}))
        elif form == "pipe":
            url += f"|{header}={urllib.parse.quote(value, safe='')}"
        lines.append(url)
    return lines


def allowed(need, headers):
    """Whether a request's headers carry what the channel needs."""
    header, value = NEEDS[need]
    sent = headers.get(header)
    if sent is None:
        return False
    if need == "cookie":
        return value in (part.strip() for part in sent.split(";"))
    return sent == value


def describe(base, creds):
    return [{"name": name, "needs": NEEDS[need][0], "value": NEEDS[need][1], "form": form,
             "url": base + path(need, creds, index)}
            for index, (name, need, form) in enumerate(CHANNELS)]
