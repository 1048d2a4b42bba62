#!/usr/bin/python3
"""Simulator configurations (--config) of cameras whose texts attack the
programs that show them:

  hostile_cameras.py listing|wine CONFIG

listing: ESC sequences that set the title, clear the screen and colour the
rest; comma, quotes and a line break; formulas; C1 CSI and DEL; bytes that
are no UTF-8 (lone surrogates stand for them); a name of 200 characters,
wide ones among them. wine: the same kinds, fewer, for kovil-find.exe.
"""

import json
import sys

LISTING = [
    {"ip": "127.0.0.11", "Name": "\x1b]0;pwned\x07\x1b[2J\x1b[31mRed alert\x1b[0m",
     "Location": 'Hall "A", floor 2\nrow 3', "serial": "KV-ESC\x1b[8m"},
    {"ip": "127.0.0.12", "Name": "=cmd|' /C calc'!A0",
     "Location": "+SUM(A1)\x9b2J\x7f", "serial": "-42"},
    {"ip": "127.0.0.13", "Name": "Ж" * 100 + "監視" * 25 + "é" * 50,
     "Location": "Caf\udce9 \udcff\udcfe", "serial": "@KV-\udced\udca0\udc80"},
]
assert len(LISTING[2]["Name"]) == 200

WINE = [
    {"ip": "127.0.0.11", "Name": "\x1b]0;pwned\x07Lobby", "Location": 'Hall "A", floor 2\nrow 3',
     "serial": "KV-1"},
    {"ip": "127.0.0.12", "Name": "=cmd|' /C calc'!A0", "Location": "+SUM(A1)", "serial": "-42"},
    {"ip": "127.0.0.13", "Name": "\u76e3\u8996 " + "x" * 194, "Location": "Caf\udce9",
     "serial": "KV-3"},
]

if __name__ == "__main__":
    with open(sys.argv[2], "w") as f:
        json.dump({"listing": LISTING, "wine": WINE}[sys.argv[1]], f)
