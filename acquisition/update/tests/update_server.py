#!/usr/bin/env python3
"""The update server of the tests: serves ROOT over HTTPS (CERT, KEY) on
127.0.0.1 at a free port, written as the first line of standard output.
A file whose name starts with "slow" is sent half, then the connection is
held until the client leaves (at most 30 s). Requests are appended to
ROOT/../requests.log."""
import http.server
import os
import ssl
import sys
import time


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, fmt, *args):
        with open(os.path.join(os.path.dirname(ROOT), "requests.log"), "a") as log:
            log.write(self.path + "\n")

    def do_GET(self):
        name = os.path.basename(self.path)
        if not name.startswith("slow"):
            return super().do_GET()
        path = self.translate_path(self.path)
        with open(path, "rb") as f:
            data = f.read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.log_message("")
        try:
            for at in range(0, len(data) // 2, 16384):
                self.wfile.write(data[at : at + 16384])
            self.wfile.flush()
            end = time.time() + 30
            while time.time() < end:
                time.sleep(0.2)
                self.connection.settimeout(0.01)
                try:
                    if self.connection.recv(1) == b"":
                        return
                except (ssl.SSLWantReadError, TimeoutError, BlockingIOError):
                    pass
                except (ConnectionError, ssl.SSLError, OSError):
                    return
        except (ConnectionError, ssl.SSLError, OSError):
            return


ROOT, CERT, KEY = sys.argv[1], sys.argv[2], sys.argv[3]
os.chdir(ROOT)
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(CERT, KEY)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
