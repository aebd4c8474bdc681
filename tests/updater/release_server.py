"""A release server for the updater's tests: HTTPS on 127.0.0.1, answers from a table of routes.

Usage: release_server.py CERT KEY ROUTES LOG [PORT]
  ROUTES  a JSON file {"/path": {"status": 200, "body": "<file>" or null, "chunked": false}},
          read on every request so a test can change it between calls; {"hang": true} takes the
          request and never answers; "drip": seconds to wait between the chunks of a chunked body
  LOG     each request is appended as a JSON line {"path", "accept", "userAgent"}
Prints the port (PORT, or one the system picks), then serves until killed.
"""
import http.server
import json
import ssl
import sys
import threading
import time

cert, key, routes_path, log_path = sys.argv[1:5]
port = int(sys.argv[5]) if len(sys.argv) > 5 else 0


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        with open(log_path, "a") as log:
            log.write(json.dumps({"path": self.path, "accept": self.headers.get("Accept"),
                                  "userAgent": self.headers.get("User-Agent")}) + "\n")
        with open(routes_path) as f:
            route = json.load(f).get(self.path, {"status": 404})
        if route.get("hang"):
            threading.Event().wait()
        body = b""
        if route.get("body"):
            with open(route["body"], "rb") as f:
                body = f.read()
        self.send_response(route["status"])
        if route.get("chunked"):
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for start in range(0, len(body), 4096):
                part = body[start:start + 4096]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(part), part))
                if route.get("drip"):
                    self.wfile.flush()
                    time.sleep(route["drip"])
            self.wfile.write(b"0\r\n\r\n")
        else:
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
