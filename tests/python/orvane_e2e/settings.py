"""Orvane's stored settings as a test reads and writes them, and sensor IDs as it logs them."""

import os

def logged_number(stored):
    """A stored display ID ("%d", so 2^31 and up are negative) as the log prints it (unsigned)."""
    try:
        return str(int(stored) & 0xFFFFFFFF)
    except ValueError:
        return stored


def stored_links(config_home):
    """The stored links as a dict from sensor ID to display number, written as the log writes
    numbers (unsigned), read from Orvane's settings file."""
    path = os.path.join(config_home, "Kelvora", "Orvane.conf")
    if not os.path.exists(path):
        return {}
    with open(path, encoding="utf-8") as conf:
        for line in conf:
            if line.startswith("SensorDisplayMapList="):
                text = line.split("=", 1)[1].strip()
                if len(text) >= 2 and text[0] == '"' and text[-1] == '"':
                    text = text[1:-1]
                return {sensor: logged_number(display) for sensor, display in
                        (item.split("=", 1) for item in text.split("#") if "=" in item)}
    return {}


def set_setting(config_home, key, value):
    path = os.path.join(config_home, "Kelvora", "Orvane.conf")
    with open(path, encoding="utf-8") as conf:
        lines = [line for line in conf.read().splitlines() if not line.startswith(key + "=")]
    at = lines.index("[General]") + 1 if "[General]" in lines else 0
    if at == 0:
        lines.insert(0, "[General]")
        at = 1
    lines.insert(at, "%s=%s" % (key, value))
    with open(path, "w", encoding="utf-8") as conf:
        conf.write("\n".join(lines) + "\n")


def sensor_id(uid_text):
    uid = int(uid_text, 0)
    return "".join("%x" % ((uid >> (8 * i)) & 0xFF) for i in range(8))
