#!/usr/bin/env python3
"""A local HTTPS server for the tests of the web client.

It makes a certificate authority and a certificate for 127.0.0.1 of its
own at every start (openssl), writes the authority's certificate to
--ca-out, listens on 127.0.0.1 at a port the system picks and prints
"PORT <n>" on its first line. It serves the files of --root and answers
the targets listed in the cue file (--cues, JSON: target -> reply; a
target with its query is looked up first, then without it). Every request
is logged to --log as one JSON line: method, target, headers and form
parts (or, for any other request body, the body). It ends by itself after --lifetime seconds (60).

Reply fields (all optional):
  status       HTTP status (200)
  body         text of the body; "{base}" stands for this server's address
  repeat       {"byte": "a", "count": 20000}: a body of one byte repeated
  zlib         "valid", "truncated" or "bomb": a zlib stream of "of" (text),
               cut in the middle, or of 100 MiB of zeros
  of           the text the zlib stream holds
  redirect     a Location ("{base}" as in body); the status becomes 302
               unless given
  length       the Content-Length announced instead of the body's own (a
               lie: the connection closes after the body)
  no_length    true: no Content-Length, the body ends when the
               connection closes
  trickle      seconds between the body's chunks ("chunk" bytes, 64)
  silent       seconds to wait after the headers before the body
  headers      further reply headers
"""
import argparse
import email.parser
import email.policy
import http.server
import json
import os
import shutil
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import zlib


def make_certificates(folder):
    def run(*args):
        subprocess.run(["openssl", *args], check=True, cwd=folder,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
        "-subj", "/CN=Kavoslam test authority",
        "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    run("req", *ec, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1")
    with open(os.path.join(folder, "ext.cnf"), "w") as f:
        f.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                "extendedKeyUsage=serverAuth\n")
    run("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
        "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "ext.cnf")
    return (os.path.join(folder, "ca.pem"), os.path.join(folder, "server.pem"),
            os.path.join(folder, "server.key"))


def zlib_body(kind, text):
    if kind == "bomb":
        c = zlib.compressobj(9)
        block = b"\0" * (1 << 20)
        return b"".join(c.compress(block) for _ in range(100)) + c.flush()
    data = zlib.compress(text.encode())
    return data[: len(data) // 2] if kind == "truncated" else data


def form_parts(content_type, body):
    if not content_type or not content_type.startswith("multipart/form-data"):
        return {}
    msg = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
        b"Content-Type: " + content_type.encode() + b"\r\n\r\n" + body)
    parts = {}
    for part in msg.iter_parts():
        name = part.get_param("name", header="content-disposition")
        filename = part.get_filename()
        payload = part.get_payload(decode=True) or b""
        if filename:
            parts[name] = {"filename": filename, "size": len(payload)}
        else:
            parts[name] = payload.decode("utf-8", "replace")
    return parts


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def record(self, body):
        entry = {"method": self.command, "target": self.path,
                 "headers": {k: v for k, v in self.headers.items()},
                 "form": form_parts(self.headers.get("Content-Type"), body)}
        if body and not entry["form"]:
            entry["body"] = body.decode("utf-8", "replace")
        with self.server.log_lock, open(self.server.log_path, "a") as f:
            f.write(json.dumps(entry) + "\n")

    def cue(self):
        cues = self.server.cues
        if self.path in cues:
            return cues[self.path]
        return cues.get(self.path.split("?", 1)[0])

    def reply(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        self.record(body)
        cue = self.cue()
        if cue is None:
            local = os.path.normpath(os.path.join(self.server.root,
                                                  self.path.split("?", 1)[0].lstrip("/")))
            if self.command == "GET" and local.startswith(self.server.root) and os.path.isfile(local):
                with open(local, "rb") as f:
                    cue = {"raw": f.read()}
            elif self.command == "POST":
                cue = {"body": "OK"}
            else:
                cue = {"status": 404, "body": "not found"}
        status = cue.get("status", 302 if "redirect" in cue else 200)
        if "raw" in cue:
            data = cue["raw"]
        elif "zlib" in cue:
            data = zlib_body(cue["zlib"], cue.get("of", ""))
        elif "repeat" in cue:
            data = cue["repeat"]["byte"].encode() * cue["repeat"]["count"]
        else:
            base = "https://127.0.0.1:%d" % self.server.server_address[1]
            data = cue.get("body", "").replace("{base}", base).encode()
        base = "https://127.0.0.1:%d" % self.server.server_address[1]
        self.send_response(status)
        if "redirect" in cue:
            self.send_header("Location", cue["redirect"].replace("{base}", base))
        for k, v in cue.get("headers", {}).items():
            self.send_header(k, v)
        if cue.get("no_length") or "length" in cue:
            self.close_connection = True
            self.send_header("Connection", "close")
        if not cue.get("no_length"):
            self.send_header("Content-Length", str(cue.get("length", len(data))))
        self.end_headers()
        self.wfile.flush()
        if "silent" in cue:
            time.sleep(cue["silent"])
        if "trickle" in cue:
            step = cue.get("chunk", 64)
            for i in range(0, len(data), step):
                self.wfile.write(data[i:i + step])
                self.wfile.flush()
                time.sleep(cue["trickle"])
        else:
            self.wfile.write(data)

    def do_GET(self):
        try:
            self.reply()
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass

    do_POST = do_GET


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", default=".")
    ap.add_argument("--cues")
    ap.add_argument("--log", required=True)
    ap.add_argument("--ca-out", required=True)
    ap.add_argument("--lifetime", type=float, default=60)
    args = ap.parse_args()

    threading.Timer(args.lifetime, lambda: os._exit(0)).start()
    folder = tempfile.mkdtemp(prefix="kvpeer.")
    ca, cert, key = make_certificates(folder)
    with open(ca, "rb") as src, open(args.ca_out, "wb") as dst:
        dst.write(src.read())

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.root = os.path.abspath(args.root)
    server.cues = {}
    if args.cues:
        with open(args.cues) as f:
            server.cues = json.load(f)
    server.log_path = args.log
    server.log_lock = threading.Lock()
    open(args.log, "a").close()
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(cert, key)
    shutil.rmtree(folder, ignore_errors=True)  # the keys live on in the context only
    server.socket = ctx.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    sys.stdout.close()
    server.serve_forever()


if __name__ == "__main__":
    main()
