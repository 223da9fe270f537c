#!/usr/bin/env python3
"""A local game server for the tests of the game-server connection.

It listens on 127.0.0.1 at a port the system picks and prints "PORT <n>"
on its first line. Each connection plays the steps of --script (JSON list)
in order, then keeps reading until the client closes. Everything received
is appended to --log as raw bytes. It ends by itself after --lifetime
seconds (60).

Steps:
  {"send": "text"}            write the text (UTF-8)
  {"send_hex": "50 5f 00"}    write raw bytes
  {"sleep": 0.5}              wait
  {"expect": "GO\\n", "timeout": 10}
                              wait until the bytes received so far hold the
                              text; on time-out go on with the next step
  {"close": true}             close the connection at once
  {"no_read": 5}              read nothing for this many seconds

With --game (JSON object) it speaks the game instead of playing steps:
greets each connection with "KAVOSLAM <version>;\n", answers its login
(the VERSION line) with "ID <n>;\n" (n from 1 in connection order), and
once "players" clients are logged in sends every client the queue (BOUT
rows and the end row) and "NEWGAME 0;\n". GRIP, JOINT, B_GRIP, B_JOINT and
BATCH lines are relayed to all clients; a JOINT line or "BATCH <n>;-1"
commits its player, and once all are committed every client gets the
turn's lines ("WORLD 0;\n" and "GAME <turn>;0 0\n", or the hex bytes of
"state_hex" when given; the GAME line's number is "game_frame" when
given: the match frame the state lines hold). "newgame" gives the NEWGAME
line's payload (the match's rules); "turn_lines" maps a turn's number (from
0) to text sent with that turn's lines, before WORLD: the joint events the
server decides. Cues: "version" (default 31), "close_mid_turn"
(close every connection once the first player of a turn has committed),
"stall" (send these bytes after the login, then nothing more),
"forward" (send "FORWARD 0;<text>\n" after the login).
"""
import argparse
import json
import os
import socket
import threading
import time


def serve(conn, steps, log_path, lock):
    got = bytearray()
    conn.settimeout(0.05)

    def pump():
        try:
            data = conn.recv(65536)
        except socket.timeout:
            return True
        except OSError:
            return False
        if not data:
            return False
        got.extend(data)
        with lock, open(log_path, "ab") as f:
            f.write(data)
        return True

    try:
        for step in steps:
            if "send" in step:
                conn.sendall(step["send"].encode())
            elif "send_hex" in step:
                conn.sendall(bytes.fromhex(step["send_hex"]))
            elif "sleep" in step:
                end = time.time() + step["sleep"]
                while time.time() < end:
                    pump()
            elif "no_read" in step:
                time.sleep(step["no_read"])
            elif "expect" in step:
                want = step["expect"].encode()
                end = time.time() + step.get("timeout", 10)
                while want not in got and time.time() < end:
                    if not pump():
                        break
            elif "close" in step:
                conn.close()
                return
        while pump():
            pass
    except OSError:
        pass
    finally:
        try:
            conn.close()
        except OSError:
            pass


class Game:
    """One room: the logged-in clients and the commits of the turn."""

    def __init__(self, conf, log_path, lock):
        self.conf = conf
        self.log_path = log_path
        self.lock = lock
        self.clients = []
        self.logged = []
        self.committed = set()
        self.turn = 0
        self.started = False
        self.closed = False
        self.forwarded = False

    def send_all(self, data):
        for c in list(self.clients):
            try:
                c.sendall(data)
            except OSError:
                pass

    def close_all(self):
        self.closed = True
        for c in list(self.clients):
            try:
                c.shutdown(socket.SHUT_RDWR)
                c.close()
            except OSError:
                pass

    def on_line(self, conn, line):
        players = self.conf.get("players", 2)
        if line.startswith(b"VERSION ") and conn not in self.logged:
            self.logged.append(conn)
            conn.sendall(b"ID %d;\n" % len(self.logged))
            if "stall" in self.conf:
                conn.sendall(bytes.fromhex(self.conf["stall"]))
                return
            if "forward" in self.conf and not self.forwarded:
                self.forwarded = True  # once: the client may come back
                conn.sendall(b"FORWARD 0;%s\n" % self.conf["forward"].encode())
                return
            if len(self.logged) == players and not self.started:
                self.started = True
                rows = b""
                for i in range(players):
                    rows += b"BOUT %d;%d %d 0 0 0 0 player%d 0 0 0 0 US tag 0 0 -1 0 0 0\n" % (
                        i, i + 1, 100 * i, i + 1)
                rows += b"BOUT %d;-1 0 0 0 0 0 end 0 0 0 0 0 0 0 0 -1 0 0 0\n" % players
                rules = self.conf.get("newgame", "").encode()
                self.send_all(rows + b"NEWGAME 0;" + rules + b"\n")
            return
        word = line.split(b" ", 1)[0]
        if word in (b"GRIP", b"JOINT", b"B_GRIP", b"B_JOINT", b"BATCH"):
            self.send_all(line)
            head = line.split(b";", 1)
            who = head[0].split(b" ")[1] if b" " in head[0] else b"0"
            if word == b"JOINT" or (word == b"BATCH" and head[1].strip() == b"-1"):
                self.committed.add(who)
                if self.conf.get("close_mid_turn") and len(self.committed) == 1:
                    self.close_all()
                    return
                if len(self.committed) == players:
                    self.committed = set()
                    if "state_hex" in self.conf:
                        self.send_all(bytes.fromhex(self.conf["state_hex"]))
                    events = self.conf.get("turn_lines", {}).get(str(self.turn))
                    if events:
                        self.send_all(events.encode())
                    frame = self.conf.get("game_frame", self.turn)
                    self.send_all(b"WORLD 0;\nGAME %d;0 0\n" % frame)
                    self.turn += 1


def play(conn, game):
    with game.lock:
        game.clients.append(conn)
        if game.closed:
            conn.close()
            return
    conn.sendall(b"KAVOSLAM %d;\n" % game.conf.get("version", 31))
    pending = b""
    while True:
        try:
            data = conn.recv(65536)
        except OSError:
            break
        if not data:
            break
        with game.lock, open(game.log_path, "ab") as f:
            f.write(data)
        pending += data
        while b"\n" in pending:
            line, pending = pending.split(b"\n", 1)
            with game.lock:
                game.on_line(conn, line + b"\n")
    try:
        conn.close()
    except OSError:
        pass


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--script")
    ap.add_argument("--game")
    ap.add_argument("--log", required=True)
    ap.add_argument("--lifetime", type=float, default=60)
    args = ap.parse_args()
    steps = []
    game = None
    if args.game:
        with open(args.game) as f:
            conf = json.load(f)
    elif args.script:
        with open(args.script) as f:
            steps = json.load(f)
    open(args.log, "wb").close()
    srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    srv.bind(("127.0.0.1", 0))
    srv.listen(8)
    print("PORT %d" % srv.getsockname()[1], flush=True)
    lock = threading.Lock()
    if args.game:
        game = Game(conf, args.log, lock)
    threading.Timer(args.lifetime, lambda: os._exit(0)).start()
    while True:
        conn, _ = srv.accept()
        if game:
            threading.Thread(target=play, args=(conn, game), daemon=True).start()
        else:
            threading.Thread(target=serve, args=(conn, steps, args.log, lock), daemon=True).start()


if __name__ == "__main__":
    main()
