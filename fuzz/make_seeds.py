#!/usr/bin/python3
"""Writes the seed inputs of the reassembler's fuzz target into
corpus/data_coming_process/. Each input is a chunk-size byte and a stream."""

import os

START = 0x16


def checksum(frame):
    if len(frame) % 2:
        return 0
    total = sum(frame[i] * 256 + frame[i + 1] for i in range(0, len(frame), 2))
    total = (total & 0xFFFF) + (total >> 16)
    total += total >> 16
    return ~total & 0xFFFF


def frame(first, second, kind, payload, with_checksum=True):
    body = [first, second, kind, len(payload) & 0xFF, 0, 0] + list(payload)
    if with_checksum:
        value = checksum(body)
        body[4], body[5] = value >> 8, value & 0xFF
    return [START] + body


SEEDS = {
    "orientation": [8] + frame(1, 0, 3, [2], False),
    "two_frames_with_garbage": [0] + [0xAA, 0xBB] + frame(1, 1, 3, [1], False)
    + frame(1, 1, 3, [4], False),
    "device_info_newer": [5] + frame(1, 1, 1, [0x11 * i & 0xFF for i in range(12)]),
    "device_info_older": [3] + frame(1, 0, 1, [0xA5] * 12),
    "device_info_short": [2] + frame(1, 1, 1, [0, 1, 2, 3]),
    "led_reports": [64] + frame(1, 1, 2, list(range(12))) + frame(1, 1, 4, [7, 1]),
    "longest_frame": [0] + frame(1, 1, 3, [3] + [0x5A] * 126, False),
    "bad_lengths_and_checksum": [7] + frame(1, 1, 3, []) + [START, 1, 1, 3, 0x80, 0, 0]
    + [START, 1, 1, 3, 2, 0x12, 0x34, 4, 0] + [START, 1, 1, 5, 1, 0, 0, 9],
    "long_stream": [0] + (frame(1, 1, 3, [1], False) + [0xEE]) * 160,
}


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "data_coming_process")
    os.makedirs(out, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(bytes(data))


if __name__ == "__main__":
    main()
