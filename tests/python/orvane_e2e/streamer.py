"""A simulated sensor that keeps reporting, as a real one streams its orientation."""

import threading


class Streamer:
    """Reports the sensor's current orientation every interval seconds (a sensor that streams),
    or one of a sequence of orientations in turn."""

    def __init__(self, sensor, interval):
        self.sensor = sensor
        self.interval = interval
        self.codes = []
        self.lock = threading.Lock()
        self.done = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def set(self, *codes):
        with self.lock:
            self.codes = list(codes)
            self.at = 0
        self.sensor.send("orient %d" % codes[0])

    def run(self):
        while not self.done.wait(self.interval):
            with self.lock:
                if not self.codes:
                    continue
                self.at = (self.at + 1) % len(self.codes)
                code = self.codes[self.at]
            try:
                self.sensor.send("orient %d" % code)
            except (BrokenPipeError, ValueError):
                return

    def stop(self):
        self.done.set()
        self.thread.join(2)
