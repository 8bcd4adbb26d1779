#!/usr/bin/env python3
"""A small HTTP forwarding proxy for the tests.

Usage: forward_proxy.py [--mode good|slow|504] [--delay-ms N] [PORT]

Binds 127.0.0.1 (port 0 picks a free one), prints "PORT <n>" as the first
line of stdout, and serves until it is killed or its stdin closes.

Modes:
  good   forwards GET and HEAD requests with an absolute URI to the origin
         and hands back its answer; CONNECT opens a tunnel
  slow   the same, but every answer is held back --delay-ms milliseconds
  504    answers "504 Gateway Timeout" to every request
"""

import http.client
import http.server
import os
import select
import socket
import sys
import threading
import time
import urllib.parse

HOP_HEADERS = {"connection", "proxy-connection", "keep-alive", "proxy-authorization",
               "te", "trailer", "transfer-encoding", "upgrade"}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "LinktrawlTestProxy/1.0"
    mode = "good"
    delay_ms = 0

    def version_string(self):
        return self.server_version

    def log_message(self, format, *args):  # quiet
        pass

    def do_GET(self):
        self._forward()

    def do_HEAD(self):
        self._forward()

    def do_CONNECT(self):
        if self._refuse():
            return
        host, _, port = self.path.rpartition(":")
        try:
            upstream = socket.create_connection((host, int(port)), timeout=30)
        except (OSError, ValueError):
            self._reply(502, b"cannot reach origin\n")
            return
        self.send_response(200, "Connection established")
        self.end_headers()
        self.wfile.flush()
        sockets = [self.connection, upstream]
        try:
            while True:
                readable, _, _ = select.select(sockets, [], [], 30)
                if not readable:
                    break
                for s in readable:
                    data = s.recv(65536)
                    if not data:
                        return
                    (upstream if s is self.connection else self.connection).sendall(data)
        except OSError:
            pass
        finally:
            upstream.close()
            self.close_connection = True

    # --- helpers -------------------------------------------------------

    def _reply(self, code, body=b"", headers=()):
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def _refuse(self):
        # The 504 proxy answers everything the same way; the slow one waits first.
        if self.mode == "504":
            self._reply(504, b"gateway timeout\n")
            return True
        if self.mode == "slow" and self.delay_ms > 0:
            time.sleep(self.delay_ms / 1000.0)
        return False

    def _forward(self):
        if self._refuse():
            return
        url = urllib.parse.urlsplit(self.path)
        if url.scheme != "http" or not url.hostname:
            self._reply(400, b"absolute http URI expected\n")
            return
        target = url.path or "/"
        if url.query:
            target += "?" + url.query
        headers = {k: v for k, v in self.headers.items() if k.lower() not in HOP_HEADERS}
        try:
            conn = http.client.HTTPConnection(url.hostname, url.port or 80, timeout=30)
            conn.request(self.command, target, headers=headers)
            answer = conn.getresponse()
            body = answer.read()
            conn.close()
        except (OSError, http.client.HTTPException):
            self._reply(502, b"cannot reach origin\n")
            return
        self.send_response(answer.status, answer.reason)
        for name, value in answer.getheaders():
            if name.lower() not in HOP_HEADERS and name.lower() != "content-length":
                self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    block_on_close = False
    request_queue_size = 1024
    allow_reuse_address = True

    def handle_error(self, request, client_address):  # quiet
        pass


def exit_when_stdin_closes():
    def watch():
        try:
            while sys.stdin.buffer.read(4096):
                pass
        except OSError:
            pass
        os._exit(0)
    threading.Thread(target=watch, daemon=True).start()


def main(args):
    port = 0
    i = 0
    while i < len(args):
        if args[i] == "--mode" and i + 1 < len(args):
            Handler.mode = args[i + 1]
            i += 2
        elif args[i] == "--delay-ms" and i + 1 < len(args):
            Handler.delay_ms = int(args[i + 1])
            i += 2
        else:
            port = int(args[i])
            i += 1
    server = Server(("127.0.0.1", port), Handler)
    sys.stdout.write("PORT %d\n" % server.server_address[1])
    sys.stdout.flush()
    exit_when_stdin_closes()
    server.serve_forever()


if __name__ == "__main__":
    main(sys.argv[1:])
