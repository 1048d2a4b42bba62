#!/usr/bin/python3
"""Stands where a camera would: logs every datagram that reaches port 4000
with the address it was sent to, for SECONDS, then ends.

  listen.py SECONDS
prints "ready" once bound to 0.0.0.0:4000, then one line a datagram:
"datagram from IP:PORT to DST:4000 len N".
"""

import socket
import sys
import time

IP_PKTINFO = getattr(socket, "IP_PKTINFO", 8)
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.setsockopt(socket.IPPROTO_IP, IP_PKTINFO, 1)
s.bind(("0.0.0.0", 4000))
s.settimeout(0.2)
print("ready", flush=True)
end = time.monotonic() + float(sys.argv[1])
while time.monotonic() < end:
    try:
        data, anc, _, src = s.recvmsg(65536, 256)
    except socket.timeout:
        continue
    dst = "?"
    for level, kind, value in anc:
        if level == socket.IPPROTO_IP and kind == IP_PKTINFO:
            dst = socket.inet_ntoa(value[8:12])  # in_pktinfo.ipi_addr
    print(f"datagram from {src[0]}:{src[1]} to {dst}:4000 len {len(data)}", flush=True)
