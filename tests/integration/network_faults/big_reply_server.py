#!/usr/bin/env python3
"""Serves one huge reply, made on the fly, so the client's memory is measured without the
server's. `big_reply_server.py MEGABYTES html|m3u`: every GET, whatever its path, answers that many
megabytes (Content-Length set) of an HTML page or of a playlist's comment lines. Prints "PORT n"
once listening; stops at end of input."""
import http.server
import sys
import threading

CHUNK = 1 << 20


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        size = int(sys.argv[1]) * CHUNK
        kind = sys.argv[2]
        line = b"<p>filler filler filler filler filler filler filler filler</p>\n" if kind == "html" \
            else b"# filler filler filler filler filler filler filler filler filler\n"
        block = (line * (CHUNK // len(line) + 1))[:CHUNK]
        self.send_response(200)
        self.send_header("Content-Type", "text/html" if kind == "html" else "audio/x-mpegurl")
        self.send_header("Content-Length", str(size))
        self.end_headers()
        try:
            for _ in range(size // CHUNK):
                self.wfile.write(block)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(f"PORT {server.server_address[1]}", flush=True)
threading.Thread(target=server.serve_forever, daemon=True).start()
sys.stdin.read()
server.shutdown()
