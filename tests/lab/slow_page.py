#!/usr/bin/python3
"""A page server for the busy-cursor tests: answers each GET after DELAY
seconds, logging "start HOST PATH TIME" and "end HOST PATH TIME" lines to
LOG; "/" on an address marked =redirect sends the engine on to "/final".
Prints "ready" once every address listens.

  slow_page.py DELAY LOG ADDRESS[=redirect]...
"""

import http.server
import socketserver
import sys
import threading
import time

delay, log = float(sys.argv[1]), open(sys.argv[2], "a", buffering=1)


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        host = self.server.server_address[0]
        log.write("start %s %s %.3f\n" % (host, self.path, time.time()))
        time.sleep(delay)
        try:
            if self.server.redirect and self.path == "/":
                self.send_response(302)
                self.send_header("Location", "/final")
                self.send_header("Content-Length", "0")
                self.end_headers()
            else:
                body = b"<html><body style='background:#c0e0c0'>slow page</body></html>"
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(body)
        except OSError:
            pass  # the engine gave up on a superseded load
        log.write("end %s %s %.3f\n" % (host, self.path, time.time()))

    def log_message(self, *args):
        pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def server_bind(self):  # no name look-up: there is no DNS in the namespace
        socketserver.TCPServer.server_bind(self)
        self.server_name, self.server_port = self.server_address[:2]


for arg in sys.argv[3:]:
    address, _, kind = arg.partition("=")
    server = Server((address, 80), Handler)
    server.redirect = kind == "redirect"
    threading.Thread(target=server.serve_forever, daemon=True).start()
print("ready", flush=True)
threading.Event().wait()
