#!/usr/bin/python3
"""A host that answers the first request it hears with datagrams that are
no camera's answer: COUNT of each of empty, not JSON, not an object and no
ip, in that order, round after round, each from the next of SOURCES (comma
separated addresses of this host). Paced, so the tool's socket drops none.
Writes to EXPECTED the count and the latest eight senders (latest first)
that each reason must show, worked out from the order sent.

  junk_sender.py COUNT SOURCES EXPECTED
"""

import json
import socket
import sys
import time

count, sources, expected = int(sys.argv[1]), sys.argv[2].split(","), sys.argv[3]
JUNK = [("empty", b""), ("not JSON", b"ip=10.201.0.50"),
        ("not an object", b'["ip","10.201.0.50"]'), ("no ip", b'{"Name":"Cam","serial":"X"}')]
listen = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
listen.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listen.bind(("0.0.0.0", 4000))
senders = []
for source in sources:
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind((source, 0))
    senders.append(s)
print("ready", flush=True)
_, tool = listen.recvfrom(65536)
order = {reason: [] for reason, _ in JUNK}
sent = 0
for _ in range(count):
    for reason, junk in JUNK:
        source = sent % len(senders)
        senders[source].sendto(junk, tool)
        order[reason].append(sources[source])
        sent += 1
        if sent % 50 == 0:
            time.sleep(0.002)
latest = {}
for reason, seen in order.items():
    kept = []
    for source in reversed(seen):
        if source not in kept:
            kept.append(source)
    latest[reason] = {"count": len(seen), "sources": kept[:8]}
with open(expected, "w") as f:
    json.dump(latest, f)
print("sent %d to %s:%d" % (sent, tool[0], tool[1]), flush=True)
