#!/usr/bin/python3
"""Times our tile rasteriser against Mapnik's AGG and Cairo renderers on the same styled features.

map_bench's flat benchmarks (BM_Draw{Densest,Sparse}Tile{Footprints,NoBuildings}) write the
sample city's densest level-16 tile and its sparsest non-empty one as GeoJSON (pixel positions,
draw order and style of every feature); this script builds Mapnik maps with the matching look
(fills, outlines, casings, dashes, caps and joins, one layer per draw step) and compares like
with like: our tile with its buildings drawn as flat footprints against Mapnik's flat
footprints, and our tile without buildings against Mapnik without buildings, each against
Mapnik's AGG renderer (into a mapnik.Image) and its Cairo renderer (into a cairo image surface),
all 512 x 512. Set beside Mapnik's densest tile with flat footprints are our densest tile drawn
as if none of its house outlines had been seen on the tile before
(BM_DrawDensestTileFootprintsFirstSeen: our raster thread keeps the coverage of outline shapes
from tile to tile), its buildings made into 3-D meshes (BM_MeshDensestTileBuildings), which
Mapnik has no match for, and the tile's flat layers drawn with its buildings made into meshes
(BM_RasteriseDensestTileMeshBuildings). Neither of the last two draws a pixel of a building:
GL draws the meshes later, at the frame, and that is not timed, where Mapnik draws every
footprint.

The measurement runs in alternating rounds, so that a busy machine slows both sides alike: each
round times our four cases (one map_bench run, median of --runs repetitions each), then Mapnik's
eight (median of --runs renders each). Both wall time and CPU time are taken on each side (the
CPU time of the drawing thread, so a machine busy with other work shows in wall time only); each
ratio is printed as its median over the rounds with its spread (lowest - highest), CPU beside
wall. Mapnik's pictures are kept in the output folder for comparison. Pin it to a core when the
machine is shared: `taskset -c 3 bench/peers/mapnik_peer.py ...`.

    bench/peers/mapnik_peer.py [--bench build/bench/map_bench] [--rounds 5] [--runs 9]
                               [--out out/bench]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import time
from xml.sax.saxutils import quoteattr

import cairo
import mapnik

SRS = "+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +k=1 +units=m +no_defs"
CAPS = {1: "butt", 2: "round", 3: "square"}
JOINS = {1: "bevel", 2: "miter", 3: "round"}
TILES = (("densest", "Densest"), ("sparse", "Sparse"))
BUILDINGS = ((True, "Footprints", "buildings as flat footprints"),
             (False, "NoBuildings", "without buildings"))


def run_ours(bench, runs, export=None):
    """Medians in ms of our four flat cases, wall and CPU, keyed by benchmark name."""
    env = dict(os.environ)
    if export:
        env["ZUVO_BENCH_PEER_EXPORT"] = export
    report = os.path.join(export or os.environ.get("TMPDIR", "/tmp"),
                          "map-bench-%d.json" % os.getpid())
    subprocess.run(
        [bench, "--benchmark_filter=^BM_(Draw(Densest|Sparse)Tile(Footprints|NoBuildings)|"
                "DrawDensestTileFootprintsFirstSeen|MeshDensestTileBuildings|RasteriseDensestTileMeshBuildings)$",
         "--benchmark_repetitions=%d" % runs, "--benchmark_out=" + report,
         "--benchmark_out_format=json"],
        env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(report) as f:
        result = json.load(f)
    os.remove(report)
    times, cpu, features = {}, {}, {}
    for b in result["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
        name = b["run_name"]
        times.setdefault(name, []).append(b["real_time"] * scale)
        cpu.setdefault(name, []).append(b["cpu_time"] * scale)
        features[name] = int(b.get("features", 0))
    return ({k: statistics.median(v) for k, v in times.items()},
            {k: statistics.median(v) for k, v in cpu.items()}, features)


def line_symbolizers(cascades):
    out = []
    for c in cascades:
        attrs = {
            "stroke": c["color"],
            "stroke-width": "%g" % c["width"],
            "stroke-opacity": "%g" % c["opacity"],
            "stroke-linecap": CAPS.get(c["cap"], "butt"),
            "stroke-linejoin": JOINS.get(c["join"], "miter"),
        }
        if len(c["dashes"]) >= 2:
            attrs["stroke-dasharray"] = ",".join("%g" % d for d in c["dashes"])
        out.append("<LineSymbolizer %s/>" %
                   " ".join("%s=%s" % (k, quoteattr(v)) for k, v in attrs.items()))
    return out


def build_map(tile_file, folder, prefix, buildings):
    with open(tile_file) as f:
        tile = json.load(f)
    size = tile["size"]
    if not buildings:
        tile["features"] = [f for f in tile["features"] if not f["properties"].get("building")]
    # One layer per draw step: features of the same order and look, in the order drawn.
    groups = []
    keys = {}
    for feature in sorted(tile["features"], key=lambda f: f["properties"]["order"]):
        p = feature["properties"]
        key = json.dumps([p["order"], p.get("fill"), p["cascades"]], sort_keys=True)
        if key not in keys:
            keys[key] = len(groups)
            groups.append((p, []))
        groups[keys[key]][1].append(feature)
    styles, layers = [], []
    for i, (p, features) in enumerate(groups):
        path = os.path.join(folder, "layer-%s-%s-%03d.geojson" %
                            (prefix, "b" if buildings else "n", i))
        with open(path, "w") as f:
            json.dump({"type": "FeatureCollection", "features": features}, f)
        symbolizers = []
        if "fill" in p:
            symbolizers.append('<PolygonSymbolizer fill="%s"/>' % p["fill"])
        symbolizers += line_symbolizers(p["cascades"])
        styles.append('<Style name="s%d"><Rule>%s</Rule></Style>' % (i, "".join(symbolizers)))
        layers.append('<Layer name="l%d" srs="%s"><StyleName>s%d</StyleName>'
                      '<Datasource><Parameter name="type">geojson</Parameter>'
                      '<Parameter name="file">%s</Parameter></Datasource></Layer>'
                      % (i, SRS, i, path))
    # The tile's own background, as our fresh texture holds it.
    xml = '<Map srs="%s" background-color="#EFEFEF">%s%s</Map>' % (
        SRS, "".join(styles), "".join(layers))
    m = mapnik.Map(size, size)
    mapnik.load_map_from_string(m, xml)
    m.zoom_to_box(mapnik.Box2d(0, 0, size, size))
    return m, size, len(tile["features"]), len(groups)


def time_mapnik(m, size, renderer, runs):
    """Medians in ms of wall and CPU time (this thread's, as Mapnik renders on it), and the
    last picture."""
    times, cpu = [], []
    for _ in range(runs):
        if renderer == "AGG":
            target = mapnik.Image(size, size)
        else:
            target = cairo.ImageSurface(cairo.FORMAT_ARGB32, size, size)
        start, start_cpu = time.perf_counter(), time.thread_time()
        mapnik.render(m, target)
        cpu.append((time.thread_time() - start_cpu) * 1e3)
        times.append((time.perf_counter() - start) * 1e3)
    return statistics.median(times), statistics.median(cpu), target


def spread(values):
    return "%.2fx (%.2f - %.2f)" % (statistics.median(values), min(values), max(values))


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser = argparse.ArgumentParser()
    parser.add_argument("--bench", default=os.path.join(root, "build", "bench", "map_bench"))
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--out", default=os.path.join(root, "out", "bench"))
    args = parser.parse_args()
    out = os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)

    # A first run writes the tiles' features (and warms the caches on both sides).
    _, _, features = run_ours(args.bench, 1, export=out)
    cases = []
    for tile, bench_tile in TILES:
        for buildings, bench_kind, words in BUILDINGS:
            m, size, exported, steps = build_map(
                os.path.join(out, "%s-tile.geojson" % tile), out, tile, buildings)
            name = "BM_Draw%sTile%s" % (bench_tile, bench_kind)
            cases.append({"name": name, "tile": tile, "words": words, "map": m, "size": size,
                          "exported": exported, "steps": steps, "ours": [], "ours cpu": [],
                          "AGG": [], "Cairo": [], "AGG cpu": [], "Cairo cpu": []})
            for renderer in ("AGG", "Cairo"):
                _, _, target = time_mapnik(m, size, renderer, 1)  # datasources read and indexed
                picture = os.path.join(out, "mapnik-%s-%s-%s.png" % (tile, bench_kind.lower(),
                                                                      renderer.lower()))
                if renderer == "AGG":
                    target.save(picture, "png")
                else:
                    target.write_to_png(picture)

    beside = {"BM_DrawDensestTileFootprintsFirstSeen": {"": [], " cpu": []},
              "BM_MeshDensestTileBuildings": {"": [], " cpu": []},
              "BM_RasteriseDensestTileMeshBuildings": {"": [], " cpu": []}}
    for _ in range(args.rounds):
        ours, ours_cpu, _ = run_ours(args.bench, args.runs)
        for name, rounds in beside.items():
            rounds[""].append(ours[name])
            rounds[" cpu"].append(ours_cpu[name])
        for c in cases:
            c["ours"].append(ours[c["name"]])
            c["ours cpu"].append(ours_cpu[c["name"]])
        for c in cases:
            for renderer in ("AGG", "Cairo"):
                wall, cpu, _ = time_mapnik(c["map"], c["size"], renderer, args.runs)
                c[renderer].append(wall)
                c[renderer + " cpu"].append(cpu)

    print("Mapnik %s; %d rounds, each the median of %d runs a side; ratios ours / Mapnik as "
          "median (lowest - highest) over the rounds" %
          (mapnik.mapnik_version(), args.rounds, args.runs))
    for c in cases:
        print("%s tile (%d features), %s: %d features in %d draw steps" %
              (c["tile"], features.get(c["name"], 0), c["words"], c["exported"], c["steps"]))
        for kind, suffix in (("wall", ""), ("CPU ", " cpu")):
            ours = c["ours" + suffix]
            agg, cai = c["AGG" + suffix], c["Cairo" + suffix]
            print("  %s ours %7.3f ms   Mapnik AGG %7.3f ms   Mapnik Cairo %7.3f ms   "
                  "ours / AGG %s   ours / Cairo %s" % (
                      kind, statistics.median(ours), statistics.median(agg),
                      statistics.median(cai), spread([o / t for o, t in zip(ours, agg)]),
                      spread([o / t for o, t in zip(ours, cai)])))
    # Set beside Mapnik's densest tile with flat footprints: our densest tile with no house
    # outline kept from the tile before, and our 3-D blocks, which Mapnik has no match for.
    flat = [c for c in cases if c["name"] == "BM_DrawDensestTileFootprints"][0]
    for name, words in (("BM_DrawDensestTileFootprintsFirstSeen",
                         "the densest tile with flat footprints, no outline shape kept from the "
                         "tile before"),
                        ("BM_MeshDensestTileBuildings",
                         "the densest tile's buildings made into 3-D meshes, none of their "
                         "pixels drawn"),
                        ("BM_RasteriseDensestTileMeshBuildings",
                         "the densest tile as the raster thread makes it: its flat layers drawn, "
                         "its buildings made into meshes and none of their pixels drawn")):
        print("%s (%s) against Mapnik's densest tile with flat footprints" % (words, name))
        for kind, suffix in (("wall", ""), ("CPU ", " cpu")):
            ours = beside[name][suffix]
            agg, cai = flat["AGG" + suffix], flat["Cairo" + suffix]
            print("  %s ours %7.3f ms   ours / AGG %s   ours / Cairo %s" % (
                kind, statistics.median(ours), spread([o / t for o, t in zip(ours, agg)]),
                spread([o / t for o, t in zip(ours, cai)])))
    return 0


if __name__ == "__main__":
    sys.exit(main())
