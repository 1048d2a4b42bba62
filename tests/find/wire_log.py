#!/usr/bin/python3
"""Logs what a card sends: every UDP datagram to port 4000 and every ARP
request, for SECONDS, then ends. Run it in the namespace of the card.

  wire_log.py IFACE SECONDS
prints "ready" once capturing, then one line a frame, seconds from the
start: "T udp DST" or "T arp TARGET".

  wire_log.py --most LOG PREFIX WINDOW
prints the most UDP datagrams to addresses starting with PREFIX in any
WINDOW seconds of LOG, and the different addresses: "MOST DISTINCT".
"""

import socket
import struct
import sys
import time

ETH_P_ALL = 0x0003


def capture(iface, seconds):
    s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(ETH_P_ALL))
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 8 << 20)
    s.bind((iface, 0))
    s.settimeout(0.1)
    print("ready", flush=True)
    start = time.monotonic()
    while time.monotonic() - start < seconds:
        try:
            frame = s.recv(65536)
        except socket.timeout:
            continue
        at = time.monotonic() - start
        kind = struct.unpack("!H", frame[12:14])[0]
        if kind == 0x0806 and struct.unpack("!H", frame[20:22])[0] == 1:
            print(f"{at:.4f} arp {socket.inet_ntoa(frame[38:42])}", flush=True)
        elif kind == 0x0800 and frame[23] == 17:
            header = (frame[14] & 0x0F) * 4
            port = struct.unpack("!H", frame[14 + header + 2:14 + header + 4])[0]
            if port == 4000:
                print(f"{at:.4f} udp {socket.inet_ntoa(frame[30:34])}", flush=True)


def most(log, prefix, window):
    times, hosts = [], set()
    for line in open(log):
        parts = line.split()
        if len(parts) == 3 and parts[1] == "udp" and parts[2].startswith(prefix):
            times.append(float(parts[0]))
            hosts.add(parts[2])
    best, first = 0, 0
    for last in range(len(times)):
        while times[last] - times[first] >= window:
            first += 1
        best = max(best, last - first + 1)
    print(best, len(hosts))


if sys.argv[1] == "--most":
    most(sys.argv[2], sys.argv[3], float(sys.argv[4]))
else:
    capture(sys.argv[1], float(sys.argv[2]))
