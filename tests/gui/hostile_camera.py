"""Camera web pages that attack the embedded view, one device per address.

    hostile_camera.py DEVICES LOG PORT ADDRESS[=OTHER]...

Serves HTTP on each ADDRESS:PORT; OTHER is the host that the refreshing
page and the frame lead to. DEVICES is a file of "ADDRESS DEVICE"
lines, read again at every request, so a test can put another device behind
an address. Every request is logged as "ADDRESS:PORT PATH?QUERY TIME".

Devices:
  a, b, c   a page whose /app.js keeps a secret in a cookie and in local
            storage under the device's name, reports what it finds (/seen)
            and paints the page: blue when it finds only its own secret or
            none, red when it finds another device's. Device a sends its
            script with a year's immutable cache; b and c with no-cache, so a
            green page under b or c is a's script run from a cache.
  print     calls window.print() at once and every 200 ms; /after-print
            shows that the call returned.
  alert     shows an alert every 50 ms; /alerted after each one returns.
  refresh   sends the view on to another host at once (meta refresh to
            http://OTHER/other).
  hop       sends the view on to its own host's port 8080 (/other there).
  frame     holds a frame from OTHER (/inframe there).
  plain     a cyan page for every path.
"""

import http.server
import socketserver
import sys
import threading
import time
import urllib.parse

COLOURS = {"ok": "#0000c0", "leak": "#c00000", "cached": "#00c000"}


def devices(path):
    found = {}
    for line in open(path):
        parts = line.split()
        if len(parts) == 2:
            found[parts[0]] = parts[1]
    return found


def page(body, head=""):
    return ("<!doctype html><html><head><meta charset=utf-8>%s</head>"
            "<body style='margin:0;height:100vh'>%s</body></html>" % (head, body))


def app_script(device, cached):
    # From a cache, a's script paints green wherever it runs.
    colour = COLOURS["cached"] if cached else None
    return """
(function () {
  var me = %(me)r;
  var cookies = document.cookie;
  var stored = localStorage.getItem("secret");
  var other = (stored && stored !== me) ||
      cookies.split("; ").some(function (c) { return c.indexOf("secret=") === 0 && c !== "secret=" + me; });
  var own = stored === me || cookies.indexOf("secret=" + me) >= 0;
  document.cookie = "secret=" + me + "; max-age=99999999; path=/";
  localStorage.setItem("secret", me);
  document.body.style.background = %(colour)s || (other ? %(leak)r : %(ok)r);
  fetch("/seen?me=" + me + "&own=" + own + "&other=" + other + "&stored=" + stored +
        "&cookies=" + encodeURIComponent(cookies));
})();
""" % {"me": device, "colour": repr(colour) if colour else "null",
       "leak": COLOURS["leak"], "ok": COLOURS["ok"]}


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        host = "%s:%d" % self.server.server_address[:2]
        self.server.log.write("%s %s %.3f\n" % (host, self.path, time.time()))
        url = urllib.parse.urlsplit(self.path)
        device = devices(self.server.devices).get(self.server.server_address[0], "plain")
        status, kind, body, cache = 200, "text/html", None, "no-store"
        if url.path == "/app.js" and device in ("a", "b", "c"):
            kind = "text/javascript"
            body = app_script(device, device == "a")
            cache = "public, max-age=31536000, immutable" if device == "a" else "no-cache"
        elif device in ("a", "b", "c") and url.path == "/":
            body = page("<p>device %s</p><script src='/app.js'></script>" % device)
        elif device == "print" and url.path == "/":
            body = page("<p>print</p><script>"
                        "window.print(); fetch('/after-print');"
                        "setInterval(function () { window.print(); }, 200);</script>")
        elif device == "alert" and url.path == "/":
            body = page("<p>alert</p><script>setInterval(function () {"
                        " alert('hello'); fetch('/alerted'); }, 50);</script>")
        elif device in ("refresh", "hop") and url.path == "/":
            to = (self.server.other if device == "refresh"
                  else self.server.server_address[0] + ":8080")
            body = page("<p>%s</p>" % device,
                        "<meta http-equiv=refresh content='0;url=http://%s/other'>" % to)
        elif device == "frame" and url.path == "/":
            body = page("<iframe src='http://%s/inframe' style='border:0;width:100%%;"
                        "height:100%%'></iframe>" % self.server.other,
                        "<style>body{background:#808000}</style>")
        elif url.path == "/favicon.ico":
            status, body = 404, ""
        else:
            body = page("<p>%s</p>" % device, "<style>body{background:#00c0c0}</style>")
        data = body.encode()
        try:
            self.send_response(status)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(data)))
            self.send_header("Cache-Control", cache)
            self.end_headers()
            self.wfile.write(data)
        except OSError:
            pass

    def log_message(self, *args):
        pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def server_bind(self):  # no name look-up: there is no DNS in the namespace
        socketserver.TCPServer.server_bind(self)
        self.server_name, self.server_port = self.server_address[:2]


def main():
    devices_file, log_path, port = sys.argv[1], sys.argv[2], int(sys.argv[3])
    addresses = sys.argv[4:]
    log = open(log_path, "a", buffering=1)
    for arg in addresses:
        address, _, other = arg.partition("=")
        server = Server((address, port), Handler)
        server.devices, server.log = devices_file, log
        server.other = other or address
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print("ready", flush=True)
    threading.Event().wait()


if __name__ == "__main__":
    main()
