#!/usr/bin/env python3
"""scripts/run's demo-server step: it must report the address the server really uses, also when
port 8089 is taken, and report a server that cannot start instead of waiting for it.

Usage: check_run_demo_step.py SOURCE_DIR [unittest arguments]
The step is run by sourcing scripts/run (which then only defines its functions) in a bash of its own.
"""

import errno
import json
import os
import re
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

SOURCE_DIR = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else
                             os.path.join(os.path.dirname(__file__), "..", "..", ".."))
RUN = os.path.join(SOURCE_DIR, "scripts", "run")
DEFAULT_PORT = 8089
# Only against a hang: a step that waits for a line it never finds fails on its output first.
GUARD_SECONDS = 120


def hold_port(port):
    """A listening socket on 127.0.0.1:port, or None when something else already holds it."""
    holder = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    try:
        holder.bind(("127.0.0.1", port))
        holder.listen(1)
        return holder
    except OSError as error:
        holder.close()
        if error.errno != errno.EADDRINUSE:
            raise
        return None


def run_step(build_dir, script_after="", **env_changes):
    """Runs start_demo_server in a fresh bash; (exit status, stdout, stderr)."""
    env = dict(os.environ, TELVORA_BUILD_DIR=build_dir)
    env.pop("TELVORA_DEMO_PORT", None)
    env.update(env_changes)
    script = f'source "{RUN}"; start_demo_server; status=$?; {script_after} exit $status'
    done = subprocess.run(["bash", "-c", script], capture_output=True, text=True, env=env,
                          timeout=GUARD_SECONDS)
    return done.returncode, done.stdout, done.stderr


# Run by the step's shell with the address it found.
ASK_INFO = "import sys, urllib.request; print(urllib.request.urlopen(sys.argv[1] + '/demo/info').read().decode())"


def info(url):
    with urllib.request.urlopen(f"{url}/demo/info", timeout=10) as reply:
        return json.loads(reply.read())


class RunDemoStep(unittest.TestCase):
    def setUp(self):
        self.build = tempfile.mkdtemp(prefix="telvora-run-step-")
        self.holder = hold_port(DEFAULT_PORT)

    def tearDown(self):
        if self.holder:
            self.holder.close()

    def test_reports_the_port_in_use_when_8089_is_taken(self):
        # The step's shell asks the server it found for its own address before it ends.
        status, out, err = run_step(self.build, f'echo "INFO $("{sys.executable}" -c "{ASK_INFO}" "$demo_url")";')
        self.assertEqual(status, 0, err + out)
        self.assertNotIn("did not start", err)
        found = re.search(r"^Demo IPTV server running at (http://127\.0\.0\.1:(\d+)) ", out, re.M)
        self.assertTrue(found, out)
        url, port = found.group(1), int(found.group(2))
        self.assertNotEqual(port, DEFAULT_PORT)
        self.assertIn(f"port {DEFAULT_PORT} is taken, using {port} instead", out)
        self.assertIn(f"Sign in with Xtream Codes: server {url}  username demo  password demo", out)
        self.assertIn(f"{url}/get.php?username=demo&password=demo&type=m3u_plus&output=ts", out)
        answered = json.loads(out.split("INFO ", 1)[1])
        self.assertEqual(answered["url"], url)

        # The shell has ended, so the server stops with it.
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            try:
                info(url)
            except OSError:
                break
            time.sleep(0.2)
        else:
            self.fail(f"the demo server at {url} outlived the shell that started it")

    def test_a_server_that_cannot_start_is_reported_with_its_log(self):
        # An explicit port that is taken makes the server give up instead of moving.
        status, out, err = run_step(self.build, TELVORA_DEMO_PORT=str(DEFAULT_PORT))
        self.assertNotEqual(status, 0)
        self.assertNotIn("Demo IPTV server running", out)
        self.assertIn("the demo server did not start; Telvora starts without it", err)
        self.assertIn(f"cannot listen on 127.0.0.1:{DEFAULT_PORT}", err)


if __name__ == "__main__":
    unittest.main(verbosity=2)
