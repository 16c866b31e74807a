#!/usr/bin/env python3
"""Prints COUNT (default 1) distinct TCP ports on 127.0.0.1 that nobody
listens on now, one a line.

Only for a port that must outlive its listener: a program killed and started
again on the same port while a simulator keeps calling it. Any other test
starts its program on port 0 and takes the port its listener got.

It is drawn below the kernel's ephemeral range: while nobody listens on it, a
port from that range can be handed out as the local port of an outgoing
connection (the simulator's own reconnect, a test running beside this one, a
TCP self-connect), and the program started again could not bind it."""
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
