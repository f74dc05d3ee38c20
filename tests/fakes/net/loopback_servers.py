#!/usr/bin/python3
"""Loopback servers for the network tests. Each prints its port on the first line of stdout and
serves until it is ended by a signal.

  loopback_servers.py http            GET, HEAD and POST fixtures (see Handler)
  loopback_servers.py ftp ROOT        an FTP server for user "u", password "p", home ROOT
  loopback_servers.py smtp MAILDIR    an SMTP server that stores every message as a file in MAILDIR
"""
import base64
import http.server
import os
import sys
import time


def serve_http():
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def reply(self, status, body=b"", headers=(), content_type="text/plain"):
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            for name, value in headers:
                self.send_header(name, value)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(body)

        def route(self):
            path = self.path.split("?")[0]
            if path == "/hello":
                self.reply(200, b"Hello, world", [("X-Note", "first"), ("X-Note", "second")], "text/html")
            elif path == "/redirect":
                self.reply(302, b"", [("Location", "/hello")])
            elif path == "/login":
                self.reply(200, b"in", [("Set-Cookie", "session=abc123; Path=/")])
            elif path == "/headers":
                text = "".join("%s: %s\n" % (k, v) for k, v in self.headers.items())
                self.reply(200, text.encode())
            elif path == "/secure":
                if self.headers.get("Authorization") == "Basic " + base64.b64encode(b"u:p").decode():
                    self.reply(200, b"secret")
                else:
                    self.reply(401, b"", [("WWW-Authenticate", 'Basic realm="t"')])
            elif path == "/bytes":
                self.reply(200, bytes(range(256)) * 40, content_type="application/octet-stream")
            elif path == "/slow":
                chunk = b"x" * 10000
                self.send_response(200)
                self.send_header("Content-Length", str(len(chunk) * 20))
                self.end_headers()
                if self.command != "HEAD":
                    for _ in range(20):
                        self.wfile.write(chunk)
                        self.wfile.flush()
                        time.sleep(0.1)
            else:
                self.reply(404, b"no such page", [("X-Missing", path)])

        do_GET = route
        do_HEAD = route

        def do_POST(self):
            body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            self.reply(200, self.headers.get("Content-Type", "").encode() + b"|" + body,
                       content_type="application/octet-stream")

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()


def serve_ftp(root):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import FTPServer
    import logging
    logging.disable(logging.CRITICAL)
    os.makedirs(root, exist_ok=True)
    authorizer = DummyAuthorizer()
    authorizer.add_user("u", "p", root, perm="elradfmwMT")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.passive_ports = None
    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.socket.getsockname()[1], flush=True)
    server.serve_forever()


def serve_smtp(maildir):
    import asyncio
    from aiosmtpd.smtp import SMTP

    class Store:
        count = 0

        async def handle_RCPT(self, server, session, envelope, address, options):
            if address.startswith("nobody@"):
                return "550 5.1.1 No such user here"
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            Store.count += 1
            name = os.path.join(maildir, "%03d.eml" % Store.count)
            with open(name + ".tmp", "wb") as f:
                f.write(b"X-Envelope-From: " + envelope.mail_from.encode() + b"\r\n")
                f.write(b"X-Envelope-To: " + ",".join(envelope.rcpt_tos).encode() + b"\r\n")
                f.write(envelope.original_content)
            os.rename(name + ".tmp", name)
            return "250 Message accepted"

    async def serve():
        loop = asyncio.get_running_loop()
        server = await loop.create_server(lambda: SMTP(Store(), hostname="loopback"), "127.0.0.1", 0)
        print(server.sockets[0].getsockname()[1], flush=True)
        await server.serve_forever()

    asyncio.run(serve())


if __name__ == "__main__":
    kind = sys.argv[1]
    if kind == "http":
        serve_http()
    elif kind == "ftp":
        serve_ftp(sys.argv[2])
    elif kind == "smtp":
        serve_smtp(sys.argv[2])
