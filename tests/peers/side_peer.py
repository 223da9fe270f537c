#!/usr/bin/env python3
"""A local side service for the tests: the server directory, the lobby, the
matchmaking service or the rewards service (--role).

It listens on 127.0.0.1 at a port the system picks, prints "PORT <n>" on
its first line, appends everything it receives to --log and ends by itself
after --lifetime seconds (60).

Roles:
  directory  streams --rooms rooms (KAVOSLAM, SERVER, INFO, NEWGAME,
             CLIENTS and DESC lines each) and closes.
  lobby      reads "join <room>\\n", then relays the connection both ways
             to the game-server peer at --forward (host:port).
  matchmake  greets with KAVOMATCHMAKE, answers the mlogin line with
             LOGIN 0, MATCHMAKESTATE and MATCHMAKE_COUNT, and the first
             "matchmake" line with SAY and "FORWARD 0;<--forward>".
  reward     greets with KAVOREWARD, answers the mlogin line with LOGIN 0,
             REWARDAVAILABLE and PLAYERSTATS.

Hostile cues (--cue):
  stall      stop in the middle of a line and keep the connection open
  close_mid  close in the middle of a line
  long_line  send a line of 100,000 bytes before the rest
  long_desc  (directory) rooms of seven players with a long description
  crowded    (directory) rooms as full as they come: long room, mod and
             player names, up to 16 players, a description of 120 bytes
  silent     (reward) log in and never report
  malformed  (reward) a PLAYERSTATS report of five numbers on the first
             connection
"""
import argparse
import socket
import threading
import time

lock = threading.Lock()
connections = [0]


def log(path, data):
    with lock, open(path, "ab") as f:
        f.write(data)


class Conn:
    def __init__(self, sock, log_path):
        self.sock = sock
        self.log_path = log_path
        self.got = bytearray()
        sock.settimeout(0.05)

    def pump(self):
        try:
            data = self.sock.recv(65536)
        except socket.timeout:
            return True
        except OSError:
            return False
        if not data:
            return False
        self.got.extend(data)
        log(self.log_path, data)
        return True

    def expect(self, text, timeout=10):
        want = text.encode()
        end = time.time() + timeout
        while want not in self.got and time.time() < end:
            if not self.pump():
                return False
        return want in self.got

    def send(self, text):
        self.sock.sendall(text.encode() if isinstance(text, str) else text)

    def hold(self, until):
        while time.time() < until and self.pump():
            pass


def room_lines(i, long_desc=False):
    clients = "uke%d\ttori%d" % (i, i)
    desc = " room number %d" % i
    players = i % 9
    if long_desc:
        players = 7
        clients = "\t".join("player%d" % k for k in range(1, 8))
        desc = " " + " ".join(["a room for long turns and friendly fights"] * 4)
    return ("KAVOSLAM 0;\n"
            "SERVER 0;127.0.0.1:%d room%d\n"
            "INFO %d;8 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
            "NEWGAME 0;500 50 20 0 0 0 100 0 0 classic\n"
            "CLIENTS 0;%s\n"
            "DESC 0;%s\n" % (20000 + i, i, players, clients, desc))


def crowded_lines(i):
    players = 16 - (i * 5) % 15
    room = ("the_longest_room_name_of_all_%d_" % i + "x" * 40)[:40]
    clients = "\t".join(("fighter%d_with_a_long_name_" % k + "y" * 31)[:31]
                         for k in range(players))
    desc = " " + ("room %d: long turns, friendly fights, no ragequits, "
                  "newcomers welcome; ask for lessons in the chat " % i) * 2
    mod = ("a_long_world_name_%d_" % i + "z" * 30)[:30] + ".kvm"
    return ("KAVOSLAM 0;\n"
            "SERVER 0;127.0.0.1:%d %s\n"
            "INFO %d;16 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
            "NEWGAME 0;500 50 20 0 0 0 100 0 0 %s\n"
            "CLIENTS 0;%s\n"
            "DESC 0;%s\n" % (21000 + i, room, players, mod, clients, desc[:121]))


def directory(c, args, until):
    if args.cue == "long_line":
        c.send("DESC 0;" + "x" * 100000 + "\n")
    if args.cue == "crowded":
        body = "".join(crowded_lines(i) for i in range(args.rooms))
    else:
        body = "".join(room_lines(i, args.cue == "long_desc") for i in range(args.rooms))
    if args.cue in ("stall", "close_mid"):
        cut = len(body) // 2
        while cut < len(body) and body[cut - 1] == "\n":
            cut += 1
        c.send(body[:cut])
        if args.cue == "stall":
            c.hold(until)
        return
    c.send(body)


def lobby(c, args, until):
    if not c.expect("\n", 10):
        return
    host, port = args.forward.split(":")
    up = socket.create_connection((host, int(port)), timeout=5)
    up.settimeout(0.05)
    rest = c.got[c.got.index(b"\n") + 1:]
    if rest:
        up.sendall(rest)
    while time.time() < until:
        try:
            data = c.sock.recv(65536)
            if not data:
                break
            log(args.log, data)
            up.sendall(data)
        except socket.timeout:
            pass
        except OSError:
            break
        try:
            data = up.recv(65536)
            if not data:
                break
            c.send(data)
        except socket.timeout:
            pass
        except OSError:
            break
    up.close()


def matchmake(c, args, until):
    c.send("KAVOMATCHMAKE 0;\n")
    if not c.expect("mlogin "):
        return
    if args.cue == "long_line":
        c.send("SAY 0;" + "y" * 100000 + "\n")
    c.send("LOGIN 0;\nMATCHMAKESTATE 0;5 2\nMATCHMAKE_COUNT 0;3 5 1 2 1 1 0 1\n")
    if args.cue == "close_mid":
        c.send("MATCHMAKE_CO")
        return
    if args.cue == "stall":
        c.send("MATCHMAKE_CO")
        c.hold(until)
        return
    if not c.expect("matchmake "):
        return
    c.send("SAY 0;a match was found\nFORWARD 0;%s\n" % args.forward)
    c.hold(until)


def reward(c, args, until):
    connections[0] += 1
    c.send("KAVOREWARD 0;\n")
    if not c.expect("mlogin "):
        return
    c.send("LOGIN 0;\n")
    if args.cue == "long_line":
        c.send("SAY 0;" + "z" * 100000 + "\n")
        c.hold(until)
        return
    if args.cue == "silent":
        c.hold(until)
        return
    if args.cue == "malformed" and connections[0] == 1:
        c.send("PLAYERSTATS 0;1 2 3 4 5\n")
        c.hold(until)
        return
    c.send("SAY 0;welcome back\nREWARDAVAILABLE 0;3 1 3600\n"
           "PLAYERSTATS 0;1500 12 1640.5 30 10 0 77\n")
    c.hold(until)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--role", required=True,
                    choices=["directory", "lobby", "matchmake", "reward"])
    ap.add_argument("--log", required=True)
    ap.add_argument("--rooms", type=int, default=3)
    ap.add_argument("--forward", default="127.0.0.1:1")
    ap.add_argument("--cue", default="")
    ap.add_argument("--lifetime", type=float, default=60)
    args = ap.parse_args()
    open(args.log, "wb").close()
    srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(("127.0.0.1", 0))
    srv.listen(8)
    srv.settimeout(0.2)
    print("PORT %d" % srv.getsockname()[1], flush=True)
    until = time.time() + args.lifetime
    role = {"directory": directory, "lobby": lobby, "matchmake": matchmake,
            "reward": reward}[args.role]

    def run(sock):
        c = Conn(sock, args.log)
        try:
            role(c, args, until)
        except OSError:
            pass
        try:
            sock.close()
        except OSError:
            pass

    while time.time() < until:
        try:
            sock, _ = srv.accept()
        except socket.timeout:
            continue
        threading.Thread(target=run, args=(sock,), daemon=True).start()
    srv.close()


if __name__ == "__main__":
    main()
