#!/usr/bin/env python3
"""Scripted HTTPS server for the cloud tests (standard library only).

Every request is answered from the script file (a JSON object read afresh on
each request): the key "METHOD /path?query" is tried first, then
"METHOD /path"; its value is {"status": N, "body": TEXT, "headers": {NAME: VALUE}}. Unscripted requests
get 404. Before answering, the request is appended to the log file as one
JSON line: method, path, the raw header lines, the body (UTF-8 text when it is
small) with its size, and the parts of a multipart form (name, file name,
size, SHA-1). Prints "port N" once listening on 127.0.0.1.
"""
import argparse
import hashlib
import json
import re
import ssl
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

LOCK = threading.Lock()


class Tap:
    """Keeps the raw header lines that the request parser reads."""

    def __init__(self, stream):
        self.stream = stream
        self.lines = []

    def readline(self, *args):
        line = self.stream.readline(*args)
        self.lines.append(line)
        return line

    def __getattr__(self, name):
        return getattr(self.stream, name)


def parse_form(content_type, body):
    match = re.search(r'boundary="?([^";]+)"?', content_type or "")
    if not match:
        return []
    boundary = b"--" + match.group(1).encode("latin-1")
    parts = []
    for chunk in body.split(boundary)[1:]:
        if chunk.startswith(b"--"):
            break
        head, _, data = chunk.partition(b"\r\n\r\n")
        if data.endswith(b"\r\n"):
            data = data[:-2]
        head = head.decode("utf-8", "replace")
        name = re.search(r'name="([^"]*)"', head)
        filename = re.search(r'filename="([^"]*)"', head)
        parts.append({
            "name": name.group(1) if name else None,
            "filename": filename.group(1) if filename else None,
            "size": len(data),
            "sha1": hashlib.sha1(data).hexdigest(),
        })
    return parts


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "cloud-test"

    def log_message(self, *args):
        pass

    def parse_request(self):
        tap = Tap(self.rfile)
        self.rfile = tap
        try:
            return super().parse_request()
        finally:
            self.rfile = tap.stream
            self.raw_headers = [l.decode("latin-1").rstrip("\r\n") for l in tap.lines if l.strip()]

    def read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            body = b""
            while True:
                size = int(self.rfile.readline().strip().split(b";")[0], 16)
                if size == 0:
                    self.rfile.readline()
                    return body
                body += self.rfile.read(size)
                self.rfile.readline()
        return self.rfile.read(int(self.headers.get("Content-Length") or 0))

    def answer(self):
        body = self.read_body()
        record = {
            "method": self.command,
            "path": self.path,
            "headers": self.raw_headers,
            "size": len(body),
            "body": body.decode("utf-8", "replace") if len(body) <= 65536 else None,
            "parts": parse_form(self.headers.get("Content-Type"), body),
        }
        with LOCK:
            with open(self.server.args.log, "a", encoding="utf-8") as log:
                log.write(json.dumps(record) + "\n")
            try:
                with open(self.server.args.script, encoding="utf-8") as f:
                    script = json.load(f)
            except (OSError, ValueError):
                script = {}
        key = self.command + " " + self.path
        reply = script.get(key) or script.get(key.split("?")[0]) or {"status": 404, "body": "not found"}
        data = reply.get("body", "").encode("utf-8")
        self.send_response(reply.get("status", 200))
        self.send_header("Content-Type", "application/json")
        for name, value in reply.get("headers", {}).items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    do_GET = answer
    do_POST = answer


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def get_request(self):
        sock, address = super().get_request()
        # The handshake runs in the request's thread, so a client that
        # refuses our certificate does not hold up the others.
        return self.context.wrap_socket(sock, server_side=True, do_handshake_on_connect=False), address

    def handle_error(self, request, client_address):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--script", required=True)
    parser.add_argument("--log", required=True)
    args = parser.parse_args()
    server = Server(("127.0.0.1", 0), Handler)
    server.args = args
    server.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    server.context.load_cert_chain(args.cert, args.key)
    print("port", server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
