#!/usr/bin/env python3
"""Runs the HTTP client tests (a Windows program, under Wine) against a
loopback HTTP server of our own, then checks what the server received.

usage: loopback_http_test.py <wine-run> <http test exe>
"""
import hashlib
import http.server
import os
import re
import socket
import subprocess
import sys
import threading
import time
import urllib.parse

SIGNING_KEY = "5d6a9d00d4e93e45c50b8d24b1c3c646"
PIECES = [bytes([ord("a") + i]) * (1000 * (i + 1)) for i in range(5)]

reports = []        # (raw path, problems) of every install report received
user_agents = set()
lock = threading.Lock()


def check_report(path):
    """Problems with an install report request, as a list of texts."""
    problems = []
    if not path.startswith("/v1/frag/install?"):
        return ["path is not /v1/frag/install?: " + path]
    prefix, query = path[1:].split("?", 1)
    pairs = [piece.split("=", 1) for piece in query.split("&")]
    keys = [k for k, _ in pairs]
    if keys != ["appid", "channel", "mac", "timestamp", "version", "sign"]:
        problems.append("parameters in order %s" % keys)
    values = dict(pairs)
    if values.get("appid") != "02342":
        problems.append("appid %r" % values.get("appid"))
    if values.get("channel") != "_":
        problems.append("channel %r" % values.get("channel"))
    if values.get("version") != "2.7.9.8":
        problems.append("version %r" % values.get("version"))
    mac = urllib.parse.unquote_plus(values.get("mac", ""))
    if not re.fullmatch(r"[A-Za-z0-9+/]{8}", mac):
        problems.append("mac %r is not eight base64 characters" % mac)
    try:
        if abs(int(values.get("timestamp", "")) - time.time()) > 600:
            problems.append("timestamp far from now")
    except ValueError:
        problems.append("timestamp %r" % values.get("timestamp"))
    signed = prefix + "?" + "&".join("%s=%s" % (k, v) for k, v in pairs if k != "sign")
    expected = hashlib.md5((signed + "&key=" + SIGNING_KEY).encode()).hexdigest()
    if values.get("sign") != expected:
        problems.append("sign %r, recomputed %s" % (values.get("sign"), expected))
    if SIGNING_KEY in path:
        problems.append("signing key sent")
    return problems


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, status, body=b"", length=True):
        self.send_response(status)
        if length:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        with lock:
            user_agents.add(self.headers.get("User-Agent"))
        path = self.path
        if path.startswith("/v1/frag/install"):
            problems = check_report(path)
            with lock:
                reports.append((path, problems))
            self.answer(403 if problems else 200, b"{}")
        elif path == "/report-count":
            with lock:
                self.answer(200, str(len(reports)).encode())
        elif path == "/pieces":
            self.send_response(200)
            self.send_header("Content-Length", str(sum(map(len, PIECES))))
            self.end_headers()
            for piece in PIECES:
                self.wfile.write(piece)
                self.wfile.flush()
                time.sleep(0.2)
        elif path == "/ok":
            self.answer(200, b"hello")
        elif path == "/empty":
            self.answer(200, b"")
        elif path == "/no-length":
            self.answer(200, b"no length here", length=False)
        elif path == "/redirect":
            self.answer(302, b"moved")  # no Location: the status itself is the answer
        elif path == "/missing":
            self.answer(404, b"not here")
        elif path == "/error":
            self.answer(500, b"broken")
        elif path in ("/short", "/short-empty"):
            # Announces more than it sends, then ends the connection.
            body = b"cut short" if path == "/short" else b""
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body)
            self.wfile.flush()
            self.close_connection = True
        elif path == "/huge":
            self.send_response(200)
            self.send_header("Content-Length", "4000000000")
            self.end_headers()
            self.wfile.write(b"only a few bytes")
        else:
            self.answer(400, b"unknown path")


def refused_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    wine_run, exe = sys.argv[1], sys.argv[2]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    env = dict(os.environ,
               LUMORA_TEST_HTTP_PORT=str(server.server_address[1]),
               LUMORA_TEST_REFUSED_PORT=str(refused_port()))
    try:
        rc = subprocess.run([wine_run, exe], env=env, stdin=subprocess.DEVNULL, timeout=500).returncode
    finally:
        server.shutdown()
        server.server_close()

    failures = []
    if rc != 0:
        failures.append("test program exited with %d" % rc)
    if len(reports) != 1:
        failures.append("%d install reports received, expected 1" % len(reports))
    for path, problems in reports:
        print("report: " + path)
        failures += ["report: " + p for p in problems]
    if user_agents != {"nqchat"}:
        failures.append("user agents %s" % sorted(map(str, user_agents)))
    for failure in failures:
        print("FAIL: " + failure)
    if not failures:
        print("loopback HTTP checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
