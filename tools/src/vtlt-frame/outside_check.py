#!/usr/bin/env python3
"""Checks the frames of tools/vtlt-frame with outside tools: openssl decrypts
the cipher text (Triple DES with the session key; RSA with the test private
key), and the header, content and CRC-16/XMODEM are computed here again.

usage: outside_check.py VTLT_FRAME KEY_DIR   (KEY_DIR holds test-private.pem and test-public.pem)
Python standard library and the openssl program only."""

import os
import subprocess
import sys
import tempfile


def crc16_xmodem(data):
    crc = 0
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else (crc << 1)
            crc &= 0xFFFF
    return crc


def header(command, param, count, index, msg_id):
    return (bytes([1, 0]) + command.to_bytes(2, "big") + param.to_bytes(4, "big") + count.to_bytes(2, "big")
            + index.to_bytes(2, "big") + msg_id.to_bytes(4, "big"))


def frames(data):
    out = []
    at = 0
    while at < len(data):
        if data[at] != 0x02:
            raise AssertionError("frame does not start with 0x02 at %d" % at)
        n = int.from_bytes(data[at + 2:at + 4], "big")
        out.append((data[at + 1], data[at + 4:at + 4 + n]))
        at += 4 + n
    return out


def check_plain(plain, command, param, count, index, content):
    expected = header(command, param, count, index, 0) + content
    if plain[:-2] != expected:
        raise AssertionError("header and content differ:\n%s\n%s" % (plain[:-2].hex(), expected.hex()))
    crc = crc16_xmodem(expected)
    if plain[-2:] != crc.to_bytes(2, "big"):
        raise AssertionError("CRC %s, computed %04x" % (plain[-2:].hex(), crc))


def run(args, **kw):
    return subprocess.run(args, check=True, capture_output=True, **kw).stdout


def main():
    tool, keys = sys.argv[1], sys.argv[2]
    failures = 0
    passed = 0
    with tempfile.TemporaryDirectory() as tmp:
        key = "Kx3_9aQ0pLmN7vB2cD4eF6gH"
        key_file = os.path.join(tmp, "k.txt")
        with open(key_file, "w") as f:
            f.write(key + "\n")
        content = bytes((i * 37 + 11) & 0xFF for i in range(72))
        content_file = os.path.join(tmp, "c.bin")
        with open(content_file, "wb") as f:
            f.write(content)

        cases = []

        def triple_des():
            data = run([tool, "encode", "--codec", "2", "--key-file", key_file, "--cmd", "0x5518", "--content",
                        content_file])
            (codec, cipher), = frames(data)
            assert codec == 2, codec
            plain = run(["openssl", "enc", "-d", "-des-ede3", "-K", key.encode().hex(), "-nosalt"], input=cipher)
            check_plain(plain, 0x5518, 0, 1, 1, content)
            # And back through the tool's own reader.
            line = run([tool, "decode", "--key-file", key_file], input=data).decode()
            assert "command=0x5518" in line and content.hex() in line, line
        cases.append(("triple-des", triple_des))

        def rsa_public():
            data = run([tool, "encode", "--codec", "4", "--key-file", os.path.join(keys, "test-public.pem"),
                        "--cmd", "0x0001", "--param", "0x10000", "--content", content_file])
            (codec, cipher), = frames(data)
            assert codec == 1, "public-key frames are marked 1 on the wire, not %d" % codec
            plain = run(["openssl", "pkeyutl", "-decrypt", "-inkey", os.path.join(keys, "test-private.pem")],
                        input=cipher)
            check_plain(plain, 0x0001, 0x10000, 1, 1, content)
        cases.append(("rsa-public", rsa_public))

        def rsa_split():
            long_content = bytes(range(100))
            path = os.path.join(tmp, "long.bin")
            with open(path, "wb") as f:
                f.write(long_content)
            data = run([tool, "encode", "--codec", "4", "--key-file", os.path.join(keys, "test-public.pem"),
                        "--cmd", "0x1234", "--content", path])
            parts = frames(data)
            assert len(parts) == 2, len(parts)
            joined = b""
            for index, (codec, cipher) in enumerate(parts, 1):
                plain = run(["openssl", "pkeyutl", "-decrypt", "-inkey", os.path.join(keys, "test-private.pem")],
                            input=cipher)
                slice_ = plain[16:-2]
                check_plain(plain, 0x1234, 0, 2, index, slice_)
                joined += slice_
            assert [len(x) for x in (joined[:99], joined[99:])] == [99, 1]
            assert joined == long_content
        cases.append(("rsa-split", rsa_split))

        def plain():
            data = run([tool, "encode", "--codec", "0", "--cmd", "0x5568"])
            (codec, text), = frames(data)
            assert codec == 0 and len(text) == 18, (codec, len(text))
            check_plain(text, 0x5568, 0, 1, 1, b"")
        cases.append(("plain-empty", plain))

        for name, case in cases:
            try:
                case()
                passed += 1
                print("ok   %s" % name)
            except (AssertionError, subprocess.CalledProcessError, ValueError) as error:
                failures += 1
                detail = getattr(error, "stderr", b"") or b""
                print("FAIL %s: %s %s" % (name, error, detail.decode(errors="replace")))
    print("%d passed, %d failed" % (passed, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
