#!/usr/bin/env python3
"""Prints COUNT (default 1) distinct TCP ports on 127.0.0.1 that nobody
listens on now, one a line.

It is drawn below the kernel's ephemeral range: a port the kernel hands out
(a bind to port 0, an outgoing connection of a test running beside this one)
can be taken again before the program under test listens on it."""
import random
import socket
import sys


def bound(port):
    s = socket.socket()
    try:
        s.bind(("127.0.0.1", port))
        return s.getsockname()[1]
    except OSError:
        return None
    finally:
        s.close()


def free_port(low, taken):
    for _ in range(100 if low > 12000 else 0):
        port = random.randint(10000, low - 1)
        if port not in taken and bound(port):
            return port
    while True:
        port = bound(0)
        if port not in taken:
            return port


try:
    with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
        low = int(f.read().split()[0])
except (OSError, ValueError, IndexError):
    low = 32768
ports = []
for _ in range(int(sys.argv[1]) if len(sys.argv) > 1 else 1):
    ports.append(free_port(low, ports))
print("\n".join(str(p) for p in ports))
