#!/usr/bin/python3
"""Loopback servers for the network tests. Each prints its port on the first line of stdout and
serves until it is ended by a signal.

  loopback_servers.py http            GET, HEAD and POST fixtures (see Handler)
  loopback_servers.py ftp ROOT        an FTP server for user "u", password "p", home ROOT
  loopback_servers.py smtp MAILDIR    an SMTP server that stores every message as a file in MAILDIR
  loopback_servers.py mail DIR        the SMTP server delivering into the maildir of user "kasa"
                                      (password "secret") under DIR, and a private Dovecot serving
                                      that maildir over IMAP and POP3; prints "SMTP IMAP POP3" ports
"""
import base64
import http.server
import os
import signal
import socket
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


def smtp_store(deliver):
    class Store:
        async def handle_RCPT(self, server, session, envelope, address, options):
            if address.startswith("nobody@"):
                return "550 5.1.1 No such user here"
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            deliver(envelope)
            return "250 Message accepted"

    return Store()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


DOVECOT_CONF = """
protocols = imap pop3
listen = 127.0.0.1
base_dir = {d}/run
state_dir = {d}/state
log_path = {d}/dovecot.log
ssl = no
disable_plaintext_auth = no
auth_mechanisms = plain login
mail_location = maildir:{d}/Maildir
default_internal_user = {user}
default_internal_group = {group}
default_login_user = {login_user}
first_valid_uid = 0
first_valid_gid = 0
pop3_uidl_format = %08Xu%08Xv
passdb {{
  driver = passwd-file
  args = scheme=PLAIN username_format=%u {d}/passwd
}}
userdb {{
  driver = static
  args = uid={uid} gid={gid} home={d}/home
}}
service imap-login {{
  inet_listener imap {{
    address = 127.0.0.1
    port = {imap}
  }}
  inet_listener imaps {{
    port = 0
  }}
  chroot =
}}
service pop3-login {{
  inet_listener pop3 {{
    address = 127.0.0.1
    port = {pop3}
  }}
  inet_listener pop3s {{
    port = 0
  }}
  chroot =
}}
service anvil {{
  chroot =
}}
service auth {{
  user = {auth_user}
}}
service auth-worker {{
  user = {auth_user}
}}
"""


def serve_mail(root):
    import asyncio
    import grp
    import pwd
    import subprocess
    from aiosmtpd.smtp import SMTP
    root = os.path.abspath(root)
    for sub in ("run", "state", "home", "Maildir/new", "Maildir/cur", "Maildir/tmp"):
        os.makedirs(os.path.join(root, sub), exist_ok=True)
    with open(os.path.join(root, "passwd"), "w") as f:
        f.write("kasa:secret\n")
    uid, gid = os.getuid(), os.getgid()
    user, group = pwd.getpwuid(uid).pw_name, grp.getgrgid(gid).gr_name
    # As root the login processes run as Dovecot's own unprivileged users; everything that reads
    # the test's folder runs as the one who started the tests.
    internal, login = ("dovecot", "dovenull") if uid == 0 else (user, user)
    # Dovecot never reads mail as root: then the mailbox belongs to "nobody", who needs a way in.
    mail_uid, mail_gid = (pwd.getpwnam("nobody").pw_uid, pwd.getpwnam("nobody").pw_gid) if uid == 0 else (uid, gid)
    if uid == 0:
        for folder, dirs, files in os.walk(root):
            for name in [folder] + [os.path.join(folder, f) for f in files]:
                os.chown(name, mail_uid, mail_gid)
        os.chown(os.path.join(root, "passwd"), 0, 0)
        up = root
        while up != "/":
            mode = os.stat(up).st_mode
            if not mode & 0o001:
                os.chmod(up, mode | 0o001)
            up = os.path.dirname(up)
    imap, pop3 = free_port(), free_port()
    conf = os.path.join(root, "dovecot.conf")
    with open(conf, "w") as f:
        f.write(DOVECOT_CONF.format(d=root, user=internal, login_user=login, auth_user=user,
                                    group=grp.getgrgid(pwd.getpwnam(internal).pw_gid).gr_name,
                                    uid=mail_uid, gid=mail_gid, imap=imap, pop3=pop3))
    dovecot = subprocess.Popen(["/usr/sbin/dovecot", "-F", "-c", conf])
    count = [0]

    def deliver(envelope):
        count[0] += 1
        name = "%d.M%dP%d.loopback" % (time.time(), count[0], os.getpid())
        with open(os.path.join(root, "Maildir/tmp", name), "wb") as f:
            f.write(envelope.original_content)
        os.chown(os.path.join(root, "Maildir/tmp", name), mail_uid, mail_gid)
        os.rename(os.path.join(root, "Maildir/tmp", name), os.path.join(root, "Maildir/new", name))

    # Until dovecot answers; the bound only keeps a server that never starts from hanging the run.
    for port in (imap, pop3):
        for _ in range(600):
            try:
                socket.create_connection(("127.0.0.1", port), 0.2).close()
                break
            except OSError:
                time.sleep(0.1)

    def stop(*_):
        dovecot.terminate()
        dovecot.wait()
        os._exit(0)

    signal.signal(signal.SIGTERM, stop)

    async def serve():
        loop = asyncio.get_running_loop()
        server = await loop.create_server(lambda: SMTP(smtp_store(deliver), hostname="loopback"), "127.0.0.1", 0)
        print(server.sockets[0].getsockname()[1], imap, pop3, flush=True)
        await server.serve_forever()

    asyncio.run(serve())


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
    elif kind == "mail":
        serve_mail(sys.argv[2])
