#!/usr/bin/env python3
"""Prints a TCP port on 127.0.0.1 that nobody listens on now.

It is drawn below the kernel's ephemeral range: a port the kernel hands out
(a bind to port 0, an outgoing connection of a test running beside this one)
can be taken again before the program under test listens on it."""
import random
import socket


def bound(port):
    s = socket.socket()
    try:
        s.bind(("127.0.0.1", port))
        return s.getsockname()[1]
    except OSError:
        return None
    finally:
        s.close()


try:
    with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
        low = int(f.read().split()[0])
except (OSError, ValueError, IndexError):
    low = 32768
for _ in range(100 if low > 12000 else 0):
    port = bound(random.randint(10000, low - 1))
    if port:
        print(port)
        break
else:
    print(bound(0))
