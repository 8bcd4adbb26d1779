#!/usr/bin/env python3
"""Scripted HTTP (or FTP) server for the tests and benchmarks.

Usage: http_test_server.py [PORT] [--ftp DIR]

Binds 127.0.0.1 (port 0 picks a free one), prints "PORT <n>" as the first
line of stdout, and serves until it is killed or its stdin closes, so that it
never outlives the test that started it. With --ftp it serves DIR read-only
to anonymous FTP users instead of the HTTP routes below.

HTTP routes (GET and HEAD):
  /ok                      200 "hello" with Last-Modified
  /status/<code>           that status with a short body
  /raw-status/<text>       the raw status line "HTTP/1.1 <text>", then closes
  /garbage                 a reply that is not HTTP at all, then closes
  /redirect/<code>?to=URL  that 3xx with Location set to URL exactly
  /dir, /dir/              301 to the slashed URL; 200
  /loop/a, /loop/b         302 to each other, for ever
  /auth                    401 unless Authorization is Basic user:pass
  /echo-headers            200 with the request's headers as the body
  /slow-headers?ms=N       200 after N ms
  /stall                   announces 1000 bytes, sends 10, then hangs
  /chunked                 200 in a few chunks
  /big                     2 MiB of a repeating 64-byte pattern
  /flaky/<id>              the first request of an id hangs 30 s, later
                           ones answer at once
  /delay?ms=N              200 after N ms (for the benchmarks)
  /max-active              the most /delay requests waiting at once since
                           the last call (which starts the count again)
  /page                    a small HTML page with links
  /big-chunked             /big's 2 MiB in chunks, without Content-Length
  /gen/..., /t/..., /robots.txt
                           the crawler's sites (see site_generator.py)
  /hostile/binary          16 KB of every byte value
  /hostile/malformed       unclosed tags and quotes for ever
"""

import http.server
import os
import sys
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import site_generator  # noqa: E402

LAST_MODIFIED = "Wed, 21 Oct 2015 07:28:00 GMT"
BIG_PATTERN = b"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_"
BIG_SIZE = 2 * 1024 * 1024
CHUNKS = [b"Hello, ", b"chunked ", b"world", b"!"]
PAGE = (b'<html><head><title>Links</title></head><body>\n'
        b'<a href="/ok">ok</a> <a href="http://example.org/x">x</a>\n'
        b'</body></html>\n')

_flaky_seen = set()
_flaky_lock = threading.Lock()
_active_lock = threading.Lock()
_active = 0
_max_active = 0


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "LinktrawlTest/1.0"

    def version_string(self):
        return self.server_version

    def log_message(self, format, *args):  # quiet
        pass

    def do_GET(self):
        self._dispatch()

    def do_HEAD(self):
        self._dispatch()

    # --- helpers -------------------------------------------------------

    def _reply(self, code, body=b"", headers=()):
        self.send_response(code)
        no_body = code < 200 or code in (204, 304)
        for name, value in headers:
            self.send_header(name, value)
        if not no_body:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD" and not no_body:
            self.wfile.write(body)

    def _raw(self, data):
        self.wfile.write(data)
        self.wfile.flush()
        self.close_connection = True

    def _ms(self, query):
        try:
            return max(0, int(query.get("ms", ["0"])[0]))
        except ValueError:
            return 0

    # --- routes --------------------------------------------------------

    def _dispatch(self):
        global _max_active
        if urllib.parse.urlsplit(self.path).path == "/max-active":
            with _active_lock:
                most, _max_active = _max_active, 0
            self._reply(200, str(most).encode(), [("Content-Type", "text/plain")])
            return
        try:
            self._route()
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True

    def _code(self, text):
        return int(text) if text.isdigit() and len(text) == 3 else None

    def _route(self):
        url = urllib.parse.urlsplit(self.path)
        path = url.path
        query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        port = self.server.server_address[1]

        if path.startswith(("/status/", "/redirect/")) and \
                self._code(path.split("/")[2]) is None:
            self._reply(404, b"not found\n", [("Content-Type", "text/plain")])
        elif path == "/ok":
            self._reply(200, b"hello", [("Content-Type", "text/plain"),
                                        ("Last-Modified", LAST_MODIFIED)])
        elif path.startswith("/status/"):
            code = self._code(path[len("/status/"):])
            self._reply(code, b"status %d\n" % code, [("Content-Type", "text/plain")])
        elif path.startswith("/raw-status/"):
            text = urllib.parse.unquote(path[len("/raw-status/"):])
            body = b"" if self.command == "HEAD" else b"raw"
            self._raw(b"HTTP/1.1 " + text.encode("latin-1") + b"\r\n"
                      b"Content-Length: 3\r\nConnection: close\r\n\r\n" + body)
        elif path == "/garbage":
            self._raw(b"NOT HTTP AT ALL\r\n\r\n")
        elif path.startswith("/redirect/"):
            code = self._code(path[len("/redirect/"):])
            target = query.get("to", [""])[0]
            self._reply(code, b"moved\n", [("Location", target)])
        elif path == "/dir":
            self._reply(301, b"moved\n", [("Location", "http://127.0.0.1:%d/dir/" % port)])
        elif path == "/dir/":
            self._reply(200, b"directory\n", [("Content-Type", "text/plain")])
        elif path == "/loop/a":
            self._reply(302, b"", [("Location", "/loop/b")])
        elif path == "/loop/b":
            self._reply(302, b"", [("Location", "/loop/a")])
        elif path == "/auth":
            if self.headers.get("Authorization") == "Basic dXNlcjpwYXNz":
                self._reply(200, b"secret")
            else:
                self._reply(401, b"who are you?\n",
                            [("WWW-Authenticate", 'Basic realm="test"')])
        elif path == "/echo-headers":
            body = "".join("%s: %s\n" % (k, v) for k, v in self.headers.items())
            self._reply(200, body.encode("latin-1"), [("Content-Type", "text/plain")])
        elif path in ("/slow-headers", "/delay"):
            # Counted while it waits: the count falls before the answer
            # leaves, so it never runs ahead of the clients' own.
            global _active, _max_active
            with _active_lock:
                _active += 1
                _max_active = max(_max_active, _active)
            time.sleep(self._ms(query) / 1000.0)
            with _active_lock:
                _active -= 1
            self._reply(200, b"done\n", [("Content-Type", "text/plain")])
        elif path == "/stall":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(b"0123456789")
                self.wfile.flush()
                time.sleep(60)
            self.close_connection = True
        elif path == "/chunked":
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            if self.command != "HEAD":
                for chunk in CHUNKS:
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
                    self.wfile.flush()
                self.wfile.write(b"0\r\n\r\n")
        elif path == "/big":
            body = BIG_PATTERN * (BIG_SIZE // len(BIG_PATTERN))
            self._reply(200, body, [("Content-Type", "application/octet-stream")])
        elif path.startswith("/flaky/"):
            key = path[len("/flaky/"):]
            with _flaky_lock:
                first = key not in _flaky_seen
                _flaky_seen.add(key)
            if first:
                time.sleep(30)
            self._reply(200, b"flaky\n", [("Content-Type", "text/plain")])
        elif path == "/page":
            self._reply(200, PAGE, [("Content-Type", "text/html"),
                                    ("Last-Modified", LAST_MODIFIED)])
        elif path.startswith("/gen/"):
            self._generated(path, query, port)
        elif path == "/robots.txt" or path.startswith("/t/"):
            found = site_generator.fixture(path, port)
            if found is None:
                self._reply(404, b"<html><body>not found</body></html>",
                            [("Content-Type", "text/html")])
            else:
                self._reply(*found[:1], body=found[2], headers=found[1])
        elif path == "/hostile/binary":
            self._reply(200, bytes(range(256)) * 64,
                        [("Content-Type", "application/octet-stream")])
        elif path == "/hostile/malformed":
            self._reply(200, b"<html><head><title>x" + b"<a href=\"" * 4000 +
                        b"<a href='http://127.0.0.1:%d/t/a.html'>" % port,
                        [("Content-Type", "text/html")])
        elif path == "/big-chunked":
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            if self.command != "HEAD":
                block = BIG_PATTERN * 256
                for _ in range(BIG_SIZE // len(block)):
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(block), block))
                self.wfile.write(b"0\r\n\r\n")
        else:
            self._reply(404, b"not found\n", [("Content-Type", "text/plain")])


    def _generated(self, path, query, port):
        parts = path.split("/")  # "", "gen", n, page
        try:
            n = int(parts[2])
        except (IndexError, ValueError):
            n = -1
        if n < 1 or n > 1000000 or len(parts) != 4:
            self._reply(404, b"not found\n")
            return
        if parts[3] == "truth":
            try:
                level = int(query.get("level", ["0"])[0])
            except ValueError:
                level = 0
            self._reply(200, site_generator.gen_truth(n, level, port),
                        [("Content-Type", "text/plain")])
            return
        name = parts[3]
        if name.startswith("p") and name.endswith(".html") and name[1:-5].isdigit():
            i = int(name[1:-5])
            if i < n:
                self._reply(200, site_generator.gen_page(n, i, port),
                            [("Content-Type", "text/html")])
                return
        self._reply(404, b"not found\n")


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    block_on_close = False
    request_queue_size = 1024
    allow_reuse_address = True

    def handle_error(self, request, client_address):  # quiet
        pass


def announce(port):
    sys.stdout.write("PORT %d\n" % port)
    sys.stdout.flush()


def exit_when_stdin_closes():
    def watch():
        try:
            while sys.stdin.buffer.read(4096):
                pass
        except OSError:
            pass
        os._exit(0)
    threading.Thread(target=watch, daemon=True).start()


def serve_ftp(directory, port):
    # python3-pyftpdlib is installed by scripts/deps.sh.
    import logging
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import FTPServer

    logger = logging.getLogger("pyftpdlib")
    logger.addHandler(logging.NullHandler())
    logger.setLevel(logging.CRITICAL)
    logger.propagate = False

    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(directory)  # read-only: list and retrieve
    handler = type("Handler", (FTPHandler,), {"authorizer": authorizer})
    server = FTPServer(("127.0.0.1", port), handler)
    announce(server.address[1])
    exit_when_stdin_closes()
    server.serve_forever()


def serve_http(port):
    server = Server(("127.0.0.1", port), Handler)
    announce(server.server_address[1])
    exit_when_stdin_closes()
    server.serve_forever()


def main(args):
    ftp_dir = None
    port = 0
    i = 0
    while i < len(args):
        if args[i] == "--ftp" and i + 1 < len(args):
            ftp_dir = args[i + 1]
            i += 2
            continue
        port = int(args[i])
        i += 1
    if ftp_dir is not None:
        serve_ftp(ftp_dir, port)
    else:
        serve_http(port)


if __name__ == "__main__":
    main(sys.argv[1:])
