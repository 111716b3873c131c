#!/usr/bin/env python3
"""Plays the browser build in Debian's headless Chromium (software WebGL 2 through SwiftShader).

  browser_check.py [--web DIR] [--seconds 60]           the ctest check (label "web")
  browser_check.py --phone-shots DIR                     docs/screenshots/phone-*.png
  browser_check.py --measure                             load and frame times only

The check: with ?autoplay=1&seed=1, after --seconds game seconds the screenshot shows the shop
(many colours, and the money label's panel with its digits at the top), the autopilot has bought the first
stations (window.sweetshopSummary), and the console has no error. Then the page is paused (the
save reaches IndexedDB), reloaded without the autopilot, and shows the same money and stations.
Last, a touch drag through the DevTools protocol moves the player.

Exits 77 (ctest's skip) with a message when Chromium or the build is missing.
"""
import argparse
import base64
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SKIP = 77
# What the autopilot buys first with the starting money (headless: within 8 game seconds).
FIRST_STATIONS = {"Counter_01", "Machine1"}


def skip(why):
    print("browser check skipped: " + why)
    sys.exit(SKIP)


class Failure(Exception):
    pass


class Browser:
    """Chromium driven over --remote-debugging-pipe (no WebSocket library needed)."""

    def __init__(self, chromium, width, height, profile, webgl=True):
        to_child_r, self._to_child = os.pipe()
        self._from_child, from_child_w = os.pipe()
        args = [
            chromium, "--headless=new", "--remote-debugging-pipe", "--no-first-run",
            "--no-default-browser-check", "--user-data-dir=" + profile,
            "--window-size=%d,%d" % (width, height),
            "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
            "--disable-backgrounding-occluded-windows", "--mute-audio", "about:blank",
        ]
        if webgl:
            args[1:1] = ["--use-gl=angle", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                         "--ignore-gpu-blocklist"]
        else:  # a browser without any WebGL
            args[1:1] = ["--disable-gpu", "--disable-software-rasterizer", "--disable-webgl"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        def pipes_as_3_and_4():  # where Chromium looks for the DevTools pipe
            reading, writing = os.dup(to_child_r), os.dup(from_child_w)
            os.dup2(reading, 3)
            os.dup2(writing, 4)

        self.log = tempfile.TemporaryFile()
        self._process = subprocess.Popen(
            args, pass_fds=(3, 4), stdout=self.log, stderr=self.log,
            preexec_fn=pipes_as_3_and_4)  # noqa: PLW1509 - only dup2 before exec
        os.close(to_child_r)
        os.close(from_child_w)
        self._buffer = b""
        self._next = 0
        self.events = []
        self.session = None

    def close(self):
        try:
            self.call("Browser.close", session=False, timeout=5)
        except Exception:  # noqa: BLE001 - it may be gone already
            pass
        try:
            self._process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self._process.kill()
            self._process.wait()
        os.close(self._to_child)
        os.close(self._from_child)

    def _read_message(self, timeout):
        deadline = time.monotonic() + timeout
        while b"\0" not in self._buffer:
            import select
            left = deadline - time.monotonic()
            if left <= 0:
                raise Failure("Chromium did not answer in %.0f s" % timeout)
            ready, _, _ = select.select([self._from_child], [], [], left)
            if ready:
                chunk = os.read(self._from_child, 1 << 20)
                if not chunk:
                    raise Failure("Chromium closed the DevTools pipe")
                self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=True, timeout=60):
        self._next += 1
        message = {"id": self._next, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self._to_child, json.dumps(message).encode() + b"\0")
        while True:
            reply = self._read_message(timeout)
            if reply.get("id") == self._next:
                if "error" in reply:
                    raise Failure("%s: %s" % (method, reply["error"].get("message")))
                return reply.get("result", {})
            if "method" in reply:
                self.events.append(reply)
                if os.environ.get("SWEETSHOP_BROWSER_DEBUG") and reply["method"] in (
                        "Runtime.consoleAPICalled", "Runtime.exceptionThrown"):
                    print("page:", json.dumps(reply["params"])[:400], flush=True)

    def pump(self, seconds):
        """Collects events for a while."""
        self.call("Runtime.evaluate", {"expression": "1"}, timeout=seconds + 30)
        time.sleep(seconds)

    def open(self, width=None, height=None):
        target = self.call("Target.createTarget", {"url": "about:blank"}, session=False)
        attached = self.call("Target.attachToTarget",
                             {"targetId": target["targetId"], "flatten": True}, session=False)
        self.session = attached["sessionId"]
        for domain in ("Page", "Runtime", "Log"):
            self.call(domain + ".enable")
        if width and height:  # the page's own size, whatever the window's frame takes
            self.call("Emulation.setDeviceMetricsOverride", {
                "width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})

    def evaluate(self, expression, await_promise=False, timeout=60):
        result = self.call("Runtime.evaluate", {
            "expression": expression, "returnByValue": True, "awaitPromise": await_promise,
        }, timeout=timeout)
        if "exceptionDetails" in result:
            raise Failure("page: %s" % result["exceptionDetails"].get("text"))
        return result.get("result", {}).get("value")

    def navigate(self, url):
        self.call("Page.navigate", {"url": url})

    def wait_for(self, expression, what, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = self.evaluate(expression)
            if value:
                return value
            problem = self.evaluate("window.sweetshopProblem || null")
            if problem:
                raise Failure("the page reports: %s" % problem)
            time.sleep(0.5)
        raise Failure("timed out after %.0f s waiting for %s" % (timeout, what))

    def summary(self):
        return self.evaluate("window.sweetshopSummary || null")

    def screenshot(self):
        data = self.call("Page.captureScreenshot", {"format": "png"}, timeout=120)["data"]
        return base64.b64decode(data)

    def console_errors(self):
        errors = []
        for event in self.events:
            method, params = event.get("method"), event.get("params", {})
            if method == "Runtime.consoleAPICalled" and params.get("type") == "error":
                errors.append(" ".join(str(a.get("value", a.get("description", "")))
                                       for a in params.get("args", [])))
            elif method == "Runtime.exceptionThrown":
                details = params.get("exceptionDetails", {})
                errors.append(details.get("exception", {}).get("description")
                              or details.get("text", "exception"))
            elif method == "Log.entryAdded" and params.get("entry", {}).get("level") == "error":
                entry = params["entry"]
                # The browser asks for a favicon the page does not have.
                if "favicon.ico" not in entry.get("url", ""):
                    errors.append(entry.get("text", ""))
        return errors


def decode_png(data):
    """(width, height, rows of RGB tuples) of an 8-bit RGB or RGBA PNG."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure("the screenshot is not a PNG")
    pos, idat, width, height, kind = 8, b"", 0, 0, 0
    while pos < len(data):
        length = int.from_bytes(data[pos:pos + 4], "big")
        tag = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if tag == b"IHDR":
            width, height = int.from_bytes(body[0:4], "big"), int.from_bytes(body[4:8], "big")
            if body[8] != 8 or body[9] not in (2, 6):
                raise Failure("unexpected PNG format")
            kind = body[9]
        elif tag == b"IDAT":
            idat += body
    channels = 4 if kind == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, i = [], bytearray(stride), 0
    for _ in range(height):
        method = raw[i]
        line = bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            left = line[x - channels] if x >= channels else 0
            up = previous[x]
            corner = previous[x - channels] if x >= channels else 0
            if method == 1:
                line[x] = (line[x] + left) & 255
            elif method == 2:
                line[x] = (line[x] + up) & 255
            elif method == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif method == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append([tuple(line[x:x + 3]) for x in range(0, stride, channels)])
        previous = line
    return width, height, rows


def colours(rows, box=None):
    x0, y0, x1, y1 = box or (0, 0, len(rows[0]), len(rows))
    return {pixel for row in rows[y0:y1] for pixel in row[x0:x1]}


def money_label(rows, width, height):
    """The money label at the top centre: a flat, saturated panel with lighter digits on it."""
    x0, y0, x1, y1 = int(width * 0.38), int(height * 0.01), int(width * 0.62), int(height * 0.11)
    pixels = [p for row in rows[y0:y1] for p in row[x0:x1]]
    counts = {}
    for p in pixels:
        counts[p] = counts.get(p, 0) + 1
    panel, most = max(counts.items(), key=lambda item: item[1])
    saturated = max(panel) - min(panel) > 100
    share = most / len(pixels)
    lighter = sum(1 for p in pixels if sum(p) > sum(panel) + 120) / len(pixels)
    return {"shown": saturated and share >= 0.3 and lighter >= 0.002, "panel": panel,
            "share": round(share, 2), "digits": round(lighter, 3)}


def start_server(web):
    server = subprocess.Popen([sys.executable, os.path.join(ROOT, "scripts", "serve-web"),
                               "--port", "0", "--dir", web],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = server.stdout.readline()
    match = re.search(r"http://127\.0\.0\.1:(\d+)/", line)
    if not match:
        server.kill()
        raise Failure("serve-web did not start: %r" % line)
    return server, "http://127.0.0.1:%s/" % match.group(1)


def play(browser, base, query, seconds, timeout):
    browser.navigate(base + query)
    browser.wait_for("window.sweetshopFirstFrameMs", "the first frame", 120)
    first = browser.evaluate("window.sweetshopFirstFrameMs")
    browser.wait_for("window.sweetshopSummary && window.sweetshopSummary.gameSeconds >= %f"
                     % seconds, "%g game seconds" % seconds, timeout)
    return first


def check(browser, base, seconds, shot):
    first = play(browser, base, "?autoplay=1&seed=1", seconds, timeout=seconds * 6 + 120)
    summary = browser.summary()
    png = browser.screenshot()
    if shot:
        with open(shot, "wb") as out:
            out.write(png)
    width, height, rows = decode_png(png)
    found = len(colours(rows))
    label = money_label(rows, width, height)
    print("browser check: first frame after %.0f ms; after %.1f game s: money %d, %d stations "
          "bought, %d colours; the money label's area: %s"
          % (first, summary["gameSeconds"], summary["money"], len(summary["stationsBought"]),
             found, label))
    print("browser check: frame interval median %.1f ms, p99 %.1f ms; work median %.1f ms, "
          "p99 %.1f ms" % (summary["frameIntervalMs"]["median"], summary["frameIntervalMs"]["p99"],
                           summary["frameWorkMs"]["median"], summary["frameWorkMs"]["p99"]))
    problems = []
    if found < 64:
        problems.append("the screenshot has only %d colours: no shop drawn" % found)
    if not label["shown"]:
        problems.append("no money label at the top of the screen (%s)" % label)
    bought = {entry["stageType"] for entry in summary["stationsBought"]}
    missing = FIRST_STATIONS - bought
    if missing:
        problems.append("the autopilot has not bought %s in %g game s (bought: %s)"
                        % (", ".join(sorted(missing)), seconds, ", ".join(sorted(bought))))
    errors = browser.console_errors()
    if errors:
        problems.append("console errors: " + "; ".join(errors[:5]))
    if problems:
        raise Failure("; ".join(problems))

    # The save reaches IndexedDB at the pause; a reload without the autopilot finds it.
    browser.evaluate("window.sweetshopPause(true)", await_promise=True, timeout=60)
    before = browser.summary()
    play(browser, base, "?seed=1", 0.5, timeout=120)
    after = browser.summary()
    owned = lambda s: sorted((st["stageType"], st["level"]) for st in s["stations"])  # noqa: E731
    if after["money"] != before["money"] or owned(after) != owned(before):
        raise Failure("after the reload: money %d, stations %s; before: money %d, stations %s"
                      % (after["money"], owned(after), before["money"], owned(before)))
    print("browser check: the reload kept money %d and %d stations"
          % (after["money"], len(after["stations"])))

    # A finger dragged from the middle of the screen to the right steers the player.
    start = after["player"]
    metrics = browser.evaluate("[innerWidth, innerHeight]")
    cx, cy = metrics[0] / 2, metrics[1] / 2

    def touch(kind, x, y):
        points = [] if kind == "touchEnd" else [{"x": x, "y": y, "id": 1}]
        browser.call("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})

    touch("touchStart", cx, cy)
    for step in range(1, 11):
        touch("touchMove", cx + 12 * step, cy)
        time.sleep(0.05)
    time.sleep(1.5)
    touch("touchEnd", cx + 120, cy)
    time.sleep(1.0)  # the summary is refreshed every half second
    moved = browser.summary()["player"]
    distance = ((moved[0] - start[0]) ** 2 + (moved[1] - start[1]) ** 2) ** 0.5
    print("browser check: the touch drag moved the player %.2f m" % distance)
    if distance < 0.5:
        raise Failure("the touch drag did not move the player (%.2f m)" % distance)
    errors = browser.console_errors()
    if errors:
        raise Failure("console errors: " + "; ".join(errors[:5]))


def check_without_webgl(browser, base):
    """The page says why it cannot play, and loads nothing more."""
    browser.navigate(base + "?autoplay=1&seed=1")
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline and not browser.evaluate("window.sweetshopProblem || null"):
        time.sleep(0.2)
    shown = browser.evaluate("document.getElementById('status').textContent")
    loaded = browser.evaluate("typeof Module === 'object' && !!Module.calledRun")
    print("browser check: without WebGL the page says: %s" % shown)
    if "WebGL 2" not in (shown or "") or loaded:
        raise Failure("without WebGL the page shows %r (game started: %s)" % (shown, loaded))


def phone_shots(chromium, base, folder, seconds):
    for name, width, height in (("phone-portrait", 390, 844), ("phone-landscape", 844, 390)):
        with tempfile.TemporaryDirectory(prefix="sweetshop-chromium-") as profile:
            browser = Browser(chromium, width, height, profile)
            try:
                browser.open()
                browser.call("Emulation.setDeviceMetricsOverride", {
                    "width": width, "height": height, "deviceScaleFactor": 1, "mobile": True})
                browser.call("Emulation.setTouchEmulationEnabled", {"enabled": True})
                play(browser, base, "?autoplay=1&seed=1", seconds, timeout=seconds * 6 + 120)
                path = os.path.join(folder, name + ".png")
                with open(path, "wb") as out:
                    out.write(browser.screenshot())
                print("browser check: wrote %s (%dx%d)" % (path, width, height))
            finally:
                browser.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--web", default=os.path.join(ROOT, "build", "web"))
    parser.add_argument("--seconds", type=float, default=60.0)
    parser.add_argument("--screenshot", help="keep the check's screenshot here")
    parser.add_argument("--phone-shots", metavar="DIR")
    options = parser.parse_args()

    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        skip("chromium is not installed (SWEETSHOP_WEB=1 scripts/install-deps)")
    if not os.path.isfile(os.path.join(options.web, "sweetshop.wasm")):
        skip("%s has no browser build (scripts/build-web)" % options.web)

    server, base = start_server(options.web)
    try:
        if options.phone_shots:
            phone_shots(chromium, base, options.phone_shots, options.seconds)
            return 0
        with tempfile.TemporaryDirectory(prefix="sweetshop-chromium-") as profile:
            browser = Browser(chromium, 1280, 720, profile)
            try:
                browser.open(1280, 720)
                check(browser, base, options.seconds, options.screenshot)
            finally:
                browser.close()
        with tempfile.TemporaryDirectory(prefix="sweetshop-chromium-") as profile:
            browser = Browser(chromium, 800, 600, profile, webgl=False)
            try:
                browser.open()
                check_without_webgl(browser, base)
            finally:
                browser.close()
        print("browser check: passed")
        return 0
    except Failure as failure:
        print("browser check FAILED: %s" % failure)
        return 1
    finally:
        server.send_signal(signal.SIGTERM)
        server.wait()


if __name__ == "__main__":
    sys.exit(main())
