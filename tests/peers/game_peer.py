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


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--script", required=True)
    ap.add_argument("--log", required=True)
    ap.add_argument("--lifetime", type=float, default=60)
    args = ap.parse_args()
    with open(args.script) as f:
        steps = json.load(f)
    open(args.log, "wb").close()
    srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    srv.bind(("127.0.0.1", 0))
    srv.listen(8)
    print("PORT %d" % srv.getsockname()[1], flush=True)
    lock = threading.Lock()
    threading.Timer(args.lifetime, lambda: os._exit(0)).start()
    while True:
        conn, _ = srv.accept()
        threading.Thread(target=serve, args=(conn, steps, args.log, lock), daemon=True).start()


if __name__ == "__main__":
    main()
