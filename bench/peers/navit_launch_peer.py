#!/usr/bin/python3
"""Times zuvo's launch to its complete home page against Navit showing its map, side by side.

Both programs start in the same Xvfb screen with software GL, one after the other, each run in
a fresh process. The script watches the screen from its own process (XGetImage of the root
window every few milliseconds) and counts a program's launch as the time from its start to the
first picture that stays what the finished screen shows (a blinking location marker aside), and
its first pixels as the first capture where most of what it changes on the screen already shows as
it finishes. Each process is reaped here for its CPU time; its peak resident size is its own
high-water mark (VmHWM), read from /proc while it runs: a child forked from this watcher counts
the watcher's pages in its ru_maxrss, which outlives the exec (Navit read 101 MB there, 23 MB
under time(1)).

Navit draws the sample city: the streets, ramps, railway and metro, and the labelled places of
the outline the build writes (build/samplecity/storage/samplecity.outline), converted here to
OSM XML and by Navit's maptool to its binfile. zuvo launches on a home that has seen the first
launch's slides (primed once headless), serving the city the build wrote; its own report of the
complete home page (--report-launch, on the same monotonic clock: the map and the cards drawn and
the map still) is printed beside two screen figures: the home page complete but for the weather
card's text, and the same with the text. The page appears before the map starts locating, so it
asks for the weather at its one-second retry after the first fix: the text follows the page by
about a second by design, and the first figure is the one set against Navit's map.

Each round also times bench/gl_floor, a process that only brings up the software GL driver and
reads back one cleared frame of zuvo's size: the least a launch that draws its map with GL pays.

    bench/peers/navit_launch_peer.py [--build build] [--runs 5] [--out out/bench]
"""
import argparse
import collections
import ctypes
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib
from xml.sax.saxutils import quoteattr

SCREEN_W, SCREEN_H = 1024, 1024
DISPLAY = ":71"
# Where the application's projection puts the city's south-west corner, and the degrees per
# map metre there (from its corners 6400 m apart); linear is exact enough over 6.4 km.
ORIGIN_X, ORIGIN_Y = 400000.0, 300000.0
LON0, LAT0 = 3.59322204, 2.71225455
DLON, DLAT = 0.05749155 / 6400, 0.05781622 / 6400
# Share of sampled pixels that may differ from the finished screen (a blinking marker).
TOLERANCE = 0.003
SAMPLE_STRIDE = 4 * 29  # every 29th pixel's blue byte
# zuvo's weather card on the screen, in pixels (x0, y0, x1, y1): 210 x 120 points at twice the
# scale, below the 20-point status bar, in the 640 x 960 window that SDL centres on the screen.
ZUVO_WINDOW_X, ZUVO_WINDOW_Y = (SCREEN_W - 640) // 2, (SCREEN_H - 960) // 2
WEATHER_CARD = (ZUVO_WINDOW_X, ZUVO_WINDOW_Y + 40, ZUVO_WINDOW_X + 420, ZUVO_WINDOW_Y + 280)


def outside(box):
    """The sample positions that fall outside `box` on the screen."""
    x0, y0, x1, y1 = box
    keep = []
    for i in range(SCREEN_W * SCREEN_H // (SAMPLE_STRIDE // 4) + 1):
        pixel = i * (SAMPLE_STRIDE // 4)
        x, y = pixel % SCREEN_W, pixel // SCREEN_W
        if y < SCREEN_H and not (x0 <= x < x1 and y0 <= y < y1):
            keep.append(i)
    return keep

HIGHWAY = {"elevated": "motorway", "highway": "trunk", "road": "primary",
           "road_minor": "residential", "road_oneway": "residential", "lane": "service",
           "ramp": "motorway_link"}
AMENITY = {"fuel": ("amenity", "fuel"), "parking": ("amenity", "parking"),
           "hospital": ("amenity", "hospital"), "school": ("amenity", "school"),
           "restaurant": ("amenity", "restaurant"), "hotel": ("tourism", "hotel"),
           "shop": ("shop", "convenience"), "bus_stop": ("highway", "bus_stop"),
           "metro_station": ("railway", "station"), "railway_station": ("railway", "station"),
           "landmark": ("tourism", "attraction"), "district": ("place", "suburb"),
           "park_name": ("leisure", "park"), "water_name": ("natural", "water")}


# ---- the city for Navit ----

def lonlat(x, y):
    return LON0 + (float(x) - ORIGIN_X) * DLON, LAT0 + (float(y) - ORIGIN_Y) * DLAT


def outline_to_osm(outline, osm):
    nodes, ways = [], []

    def node(x, y, tags=()):
        lon, lat = lonlat(x, y)
        nodes.append((len(nodes) + 1, lon, lat, tags))
        return len(nodes)

    with open(outline, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            kind = fields[0]
            if kind == "street":
                code, name, xy = fields[1], fields[2], fields[3:]
                tags = [("name", name)]
                if code in HIGHWAY:
                    tags.append(("highway", HIGHWAY[code]))
                    if code == "road_oneway":
                        tags.append(("oneway", "yes"))
                    if code == "elevated":
                        tags.append(("layer", "1"))
                elif code in ("rail", "metro"):
                    tags.append(("railway", "rail" if code == "rail" else "subway"))
                else:
                    continue
                ways.append(([node(xy[i], xy[i + 1]) for i in range(0, len(xy), 2)], tags))
            elif kind == "ramp":
                xy = fields[1:]
                ways.append(([node(xy[i], xy[i + 1]) for i in range(0, len(xy), 2)],
                             [("highway", "motorway_link")]))
            elif kind == "point" and fields[3] in AMENITY:
                node(fields[4], fields[5], [AMENITY[fields[3]], ("name", fields[2])])
    with open(osm, "w", encoding="utf-8") as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n<osm version="0.6">\n')
        # maptool reads one element a line.
        for i, lon, lat, tags in nodes:
            out.write('<node id="%d" lat="%.8f" lon="%.8f" version="1">\n' % (i, lat, lon))
            for k, v in tags:
                out.write("<tag k=%s v=%s/>\n" % (quoteattr(k), quoteattr(v)))
            out.write("</node>\n")
        for n, (refs, tags) in enumerate(ways, start=1):
            out.write('<way id="%d" version="1">\n' % n)
            out.write("".join('<nd ref="%d"/>\n' % r for r in refs))
            for k, v in tags:
                out.write("<tag k=%s v=%s/>\n" % (quoteattr(k), quoteattr(v)))
            out.write("</way>\n")
        out.write("</osm>\n")
    return len(nodes), len(ways)


def navit_config(folder, binfile, zoom):
    """Navit's shipped configuration with the city as its one map, the city's middle in view,
    the window as large as zuvo's, and the demo vehicle instead of gpsd (no network)."""
    lon, lat = lonlat(ORIGIN_X + 3200, ORIGIN_Y + 3200)
    with open("/etc/navit/navit.xml") as f:
        text = f.read()
    for old, new in (
            ('center="11.5666 48.1333" zoom="256" tracking="1" orientation="-1"',
             'center="%.6f %.6f" zoom="%g" tracking="0" orientation="0"' % (lon, lat, zoom)),
            ('<xi:include href="$NAVIT_SHAREDIR/maps/*.xml"/>',
             '<map type="binfile" enabled="yes" data=%s/>' % quoteattr(binfile)),
            ('source="gpsd://localhost"', 'source="demo://"'),
            ('<graphics type="gtk_drawing_area"/>',
             '<graphics type="gtk_drawing_area" w="640" h="960"/>')):
        if old not in text:
            sys.exit("/etc/navit/navit.xml has no %s" % old)
        text = text.replace(old, new)
    config = os.path.join(folder, "navit.xml")
    with open(config, "w") as f:
        f.write(text)
    return config


# ---- the screen ----

class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
                ("obdata", ctypes.c_void_p), ("create_image", ctypes.c_void_p),
                ("destroy_image", ctypes.c_void_p)]


class Screen:
    """Samples of the root window's pixels, taken on demand."""

    def __init__(self, display):
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XGetImage.restype = ctypes.POINTER(XImage)
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.display = None
        for _ in range(200):
            self.display = self.x.XOpenDisplay(display.encode())
            if self.display:
                break
            time.sleep(0.02)
        if not self.display:
            sys.exit("no X display %s" % display)
        self.root = self.x.XDefaultRootWindow(self.display)

    def grab(self):
        """The whole screen, 4 bytes a pixel (blue, green, red, unused)."""
        image = self.x.XGetImage(self.display, self.root, 0, 0, SCREEN_W, SCREEN_H,
                                 0xFFFFFFFF, 2)
        data = ctypes.string_at(image.contents.data, SCREEN_W * SCREEN_H * 4)
        destroy = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p)(image.contents.destroy_image)
        destroy(ctypes.cast(image, ctypes.c_void_p))
        return data

    def sample(self):
        return self.grab()[::SAMPLE_STRIDE]


def write_png(path, bgrx, width=640, height=960, left=0, top=0):
    """The width x height of a screen grab from (left, top), as a PNG to look at."""
    rows = []
    for y in range(top, top + height):
        line = bgrx[(y * SCREEN_W + left) * 4:(y * SCREEN_W + left + width) * 4]
        rgb = bytearray(width * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
        rows.append(b"\0" + bytes(rgb))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" +
                chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b""))


def differs(a, b, keep=None):
    """Whether more than the tolerance of the samples (or of those at `keep`) differ."""
    if keep is None:
        pairs = zip(a, b)
        limit = int(len(a) * TOLERANCE)
    else:
        pairs = ((a[i], b[i]) for i in keep)
        limit = int(len(keep) * TOLERANCE)
    count = 0
    for p, q in pairs:
        if p != q:
            count += 1
            if count > limit:
                return True
    return False


def complete_time(frames, final, keep=None):
    """The first capture time from which every capture looks like `final` (at `keep`)."""
    when = None
    for t, sample, _ in reversed(frames):
        if differs(sample, final, keep):
            break
        when = t
    return when


def first_time(frames, before, final):
    """The first capture time at which most of what the program changes on the screen already
    shows as it will finish: the first pixels of the finished picture, not a bare window."""
    changed = [i for i, (p, q) in enumerate(zip(before, final)) if p != q]
    if not changed:
        return None
    for t, sample, _ in frames:
        if sum(1 for i in changed if sample[i] == final[i]) * 2 >= len(changed):
            return t
    return None


def ended(process):
    """Whether the process has ended, leaving it unreaped (for its resource usage)."""
    return os.waitid(os.P_PID, process.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT) is not None


def own_peak_mb(pid):
    """The process's own resident high-water mark in MB, None once it has ended."""
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024.0
    except OSError:
        pass
    return None


def watch(command, env, screen, until):
    """Starts `command`, captures the screen until until(process, lines) says so; returns
    (start, the screen before it, captures, output lines, their arrival times, the last screen while
    the program still ran, (its CPU seconds, its peak resident MB), the last few whole captures).
    A capture is (time it began, sample, time it ended); a whole one (time it ended, screen)."""
    lines, arrivals = [], []
    before = screen.sample()
    start = time.monotonic()
    process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True)

    def read():
        for line in process.stdout:
            arrivals.append(time.monotonic())
            lines.append(line)

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    frames = []
    wholes = collections.deque(maxlen=4)
    peak = 0.0
    while not until(process, lines, time.monotonic() - start):
        peak = max(peak, own_peak_mb(process.pid) or 0.0)
        began = time.monotonic()
        whole = screen.grab()
        ended_at = time.monotonic()
        frames.append((began, whole[::SAMPLE_STRIDE], ended_at))
        wholes.append((ended_at, whole))
        time.sleep(0.005)
    last = None
    # The mark only grows, and an ended process that is not reaped yet has none left to read.
    peak = max(peak, own_peak_mb(process.pid) or 0.0)
    if not ended(process):
        last = screen.grab()
        peak = max(peak, own_peak_mb(process.pid) or 0.0)
        process.terminate()
    # Reaped here rather than by Popen, for the CPU time it used.
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    reader.join(timeout=5)
    cost = (usage.ru_utime + usage.ru_stime, peak)
    return start, before, frames, list(lines), list(arrivals), last, cost, list(wholes)


def navit_run(config, home, screen, seconds, picture=None):
    env = dict(os.environ, DISPLAY=DISPLAY, HOME=home, LIBGL_ALWAYS_SOFTWARE="1")
    shutil.rmtree(os.path.join(home, ".navit"), ignore_errors=True)
    start, before, frames, _, _, last, cost, _ = watch(
        ["navit", "-c", config], env, screen,
        lambda p, lines, t: t > seconds or ended(p))
    if picture and last:
        write_png(picture, last)
    # The last captures, while Navit still ran, are its finished map.
    done = complete_time(frames, frames[-1][1]) if frames else None
    first = first_time(frames, before, frames[-1][1]) if frames else None
    return ((None if first is None else first - start), (None if done is None else done - start),
            cost)


def zuvo_run(zuvo, home, screen, seconds, page_samples, picture=None):
    env = dict(os.environ, DISPLAY=DISPLAY, ZUVO_HOME=home, LIBGL_ALWAYS_SOFTWARE="1")
    start, before, frames, lines, arrivals, _, cost, wholes = watch(
        [zuvo, "--report-launch"], env, screen,
        lambda p, lines, t: any(l.startswith("launch:") for l in lines) or ended(p)
        or t > seconds)
    report = next((l.strip() for l in lines if l.startswith("launch:")), None)
    if report is None:
        return None, None, None, None, "no report", cost
    own = float(report.split("monotonic ")[1].split(" ")[0]) - start
    # The home page stands still for a second before the report, and the window closes right
    # after it: the captures that ended before the report's line came are the finished screen
    # (later ones, however few, may see the window gone, which would time the exit instead).
    arrived = arrivals[next(i for i, l in enumerate(lines) if l.startswith("launch:"))]
    frames = [f for f in frames if f[2] < arrived]
    shown = [whole for ended_at, whole in wholes if ended_at < arrived]
    if picture and shown:
        write_png(picture, shown[-1], 640, 960, ZUVO_WINDOW_X, ZUVO_WINDOW_Y)
    done = complete_time(frames, frames[-1][1]) if frames else None
    page = complete_time(frames, frames[-1][1], page_samples) if frames else None
    first = first_time(frames, before, frames[-1][1]) if frames else None
    return ((None if first is None else first - start), (None if page is None else page - start),
            (None if done is None else done - start), own, report, cost)


def floor_run(floor):
    """The whole process time of the GL floor: what any launch that draws with GL pays first."""
    env = dict(os.environ, LIBGL_ALWAYS_SOFTWARE="1")
    start = time.monotonic()
    done = subprocess.run([floor], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.monotonic() - start if done.returncode == 0 else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--out", default="out/bench")
    parser.add_argument("--seconds", type=float, default=12)
    args = parser.parse_args()
    zuvo = os.path.abspath(os.path.join(args.build, "tools/zuvo/zuvo"))
    floor = os.path.abspath(os.path.join(args.build, "bench/gl_floor"))
    outline = os.path.join(args.build, "samplecity/storage/samplecity.outline")
    for need in (zuvo, floor, outline, shutil.which("navit"), shutil.which("maptool")):
        if not need or not os.path.exists(need):
            sys.exit("missing %s (build zuvo and samplecity_data; apt-get install navit maptool)"
                     % need)
    os.makedirs(args.out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="navit-peer-")
    xvfb = subprocess.Popen(["Xvfb", DISPLAY, "-screen", "0", "%dx%dx24" % (SCREEN_W, SCREEN_H),
                             "-nolisten", "tcp"], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        osm, binfile = os.path.join(work, "samplecity.osm"), os.path.join(work, "samplecity.bin")
        n, w = outline_to_osm(outline, osm)
        with open(osm, "rb") as f:
            subprocess.run(["maptool", binfile], stdin=f, check=True, cwd=work,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        print("the sample city for Navit: %d nodes, %d ways, %d bytes of binfile"
              % (n, w, os.path.getsize(binfile)))
        config = navit_config(work, binfile, 16)
        screen = Screen(DISPLAY)
        home = os.path.join(work, "zuvo-home")
        prime = os.path.join(work, "prime.txt")
        with open(prime, "w") as f:
            f.write("wait 1\n" + "drag 300 240 20 240\nwait 1\n" * 3 + "wait 2\n")
        subprocess.run([zuvo, "--headless", "--script", prime, "--out", work],
                       env=dict(os.environ, ZUVO_HOME=home), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        page_samples = outside(WEATHER_CARD)
        navit_first, navit_times, navit_cpu, navit_rss = [], [], [], []
        zuvo_first, zuvo_times, zuvo_weather, zuvo_own, zuvo_cpu, zuvo_rss = [], [], [], [], [], []
        floor_times, loads = [], []

        def keep(xs, x):
            if x is not None:
                xs.append(x)

        def shown(x):
            return "%.3f" % x if x is not None else "-"

        for run in range(args.runs):
            n_first, t, n_cost = navit_run(
                config, os.path.join(work, "navit-home"), screen, args.seconds,
                os.path.join(args.out, "navit-map.png") if run == 0 else None)
            keep(navit_first, n_first)
            keep(navit_times, t)
            navit_cpu.append(n_cost[0])
            navit_rss.append(n_cost[1])
            first, page_t, screen_t, own, report, cost = zuvo_run(
                zuvo, home, screen, args.seconds, page_samples,
                os.path.join(args.out, "zuvo-home.png") if run == 0 else None)
            keep(zuvo_first, first)
            keep(zuvo_times, page_t)
            keep(zuvo_weather, screen_t)
            keep(zuvo_own, own)
            zuvo_cpu.append(cost[0])
            zuvo_rss.append(cost[1])
            floor_t = floor_run(floor)
            keep(floor_times, floor_t)
            # The machine may be shared: its load beside each round's figures.
            load = os.getloadavg()[0]
            loads.append(load)
            print("run %d (load %.1f): navit first pixels %s s, map %s s, peak RSS %.1f MB; zuvo "
                  "first pixels %s s, page %s s, %s s with the weather text, %.3f s of CPU, peak "
                  "RSS %.1f MB (%s); the GL floor %s s"
                  % (run + 1, load, shown(n_first), shown(t), n_cost[1], shown(first),
                     shown(page_t), shown(screen_t), cost[0], cost[1], report, shown(floor_t)))
        if not navit_times or not zuvo_times or not navit_first or not zuvo_first:
            sys.exit("no complete launch measured")

        def spread(xs):
            return "%.3f-%.3f" % (min(xs), max(xs))

        print("what each drew, as the rounds ended: %s (Navit's map of the sample city) and %s "
              "(zuvo's home page over its map of the same city); load %.1f-%.1f over the rounds"
              % (os.path.join(args.out, "navit-map.png"), os.path.join(args.out, "zuvo-home.png"),
                 min(loads), max(loads)))
        nf, zf = statistics.median(navit_first), statistics.median(zuvo_first)
        print("median first pixels: navit %.3f s (%s), zuvo %.3f s (%s); zuvo / navit = %.2f"
              % (nf, spread(navit_first), zf, spread(zuvo_first), zf / nf))
        nm, zm = statistics.median(navit_times), statistics.median(zuvo_times)
        print("median launch to a complete map: navit %.3f s (%s), zuvo %.3f s (%s; with the "
              "weather text %.3f s, its own report %.3f s); zuvo / navit = %.2f"
              % (nm, spread(navit_times), zm, spread(zuvo_times),
                 statistics.median(zuvo_weather) if zuvo_weather else float("nan"),
                 statistics.median(zuvo_own), zm / nm))
        print("zuvo to its report: median %.3f s of CPU (%s), peak RSS %.1f MB (%.1f-%.1f); "
              "navit in its %g s on screen: %.3f s of CPU, peak RSS %.1f MB (%.1f-%.1f)"
              % (statistics.median(zuvo_cpu), spread(zuvo_cpu), statistics.median(zuvo_rss),
                 min(zuvo_rss), max(zuvo_rss), args.seconds, statistics.median(navit_cpu),
                 statistics.median(navit_rss), min(navit_rss), max(navit_rss)))
        if floor_times:
            print("the software GL driver alone (bench/gl_floor: its start-up, one frame of "
                  "zuvo's size cleared and read back, no window): median %.3f s (%s)"
                  % (statistics.median(floor_times), spread(floor_times)))
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
