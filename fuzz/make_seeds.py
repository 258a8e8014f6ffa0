#!/usr/bin/python3
"""Writes the seed inputs of the fuzz targets into corpus/<target>/. The
reassembler's are a chunk-size byte and a stream; the readers' are the texts
and blocks they read."""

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


def edid(name=b"DELL U2415", serial=b"7MT0185A0XPL"):
    """A 128-byte EDID base block with a monitor-name and a serial descriptor."""
    block = bytearray(128)
    block[0:8] = bytes([0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0])
    block[8:10] = bytes([0x10, 0xAC])  # "DEL"
    block[10:12] = bytes([0x6B, 0xA0])
    block[12:16] = bytes([0x4C, 0x53, 0x4B, 0x30])
    for offset, tag, text in ((72, 0xFC, name), (90, 0xFF, serial)):
        block[offset + 3] = tag
        block[offset + 5:offset + 18] = (text + b"\n" + b" " * 13)[:13]
    block[127] = (-sum(block[:127])) & 0xFF
    return bytes(block)


TEXT_SEEDS = {
    "stored_links": {
        "two_links": b"1a2b3c4d5e6f7=1#aabbccddeeff11=2",
        "offsets": b"1a2b3c4d5e6f7=90#aabbccddeeff11=270",
        "hand_edited": b' "1a000000=180" #1a000000 = 90#1A000000=180#=90##x=#=',
    },
    "saved_ble_list": {
        "two_sensors": b"AA:BB:CC:DD:EE:01=Zenta A#AA:BB:CC:DD:EE:02=Zenta B",
        "hand_edited": b"\n  AA:BB:CC:DD:EE:01=Zenta=A##=#AA:BB:CC:DD:EE:02=\n",
    },
    "settings": {
        "every_key": b"[General]\nSensorDisplayMapList=1a2b=1#3c4d=2\nSensorMountingOffsetList=1a2b=90\n"
        b"BLEDeviceList=AA:BB:CC:DD:EE:01=Zenta\nSystemSetting_auto_run=true\nSystemSetting_minMe=false\n"
        b"SystemSetting_disableSensor=false\nDeviceKey=5A656E7461536E73724B657931323334\n",
        "hand_edited": b"SensorDisplayMapList=1a2b=1;3c4d=2, 5e=3\nBLEDeviceList=\"AA=x;y\"\n",
        "damaged": b"[General\nSensorDisplayMapList=1a2b=1\n[Other]\nSystemSetting_minMe=true\n\x00\xff",
    },
    "edid": {
        "dell": edid(),
        "no_descriptors": edid(b"", b"")[:72] + bytes(56),
        "extension_cut": edid() + bytes([2, 3]) + bytes(20),
    },
}


def write(target, name, data):
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", target)
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, name), "wb") as f:
        f.write(bytes(data))


def main():
    for name, data in SEEDS.items():
        write("data_coming_process", name, data)
    for target, seeds in TEXT_SEEDS.items():
        for name, data in seeds.items():
            write(target, name, data)


if __name__ == "__main__":
    main()
