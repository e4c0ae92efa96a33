#!/usr/bin/python3
"""Times our tile rasteriser against Mapnik's AGG renderer on the same styled features.

map_bench writes the sample city's densest level-16 tile as GeoJSON (pixel positions, draw order
and style of every feature) while it times BM_RasteriseDensestTile; this script builds a Mapnik
map with the matching look (fills, outlines, casings, dashes, caps and joins, one layer per draw
step), times mapnik.render into a 512 x 512 image in this process, and prints both medians and
their ratio. Mapnik's picture is kept as mapnik-tile.png in the output folder for comparison.

    bench/peers/mapnik_peer.py [--bench build/bench/map_bench] [--runs 15] [--out out/bench]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import time
from xml.sax.saxutils import quoteattr

import mapnik

SRS = "+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +k=1 +units=m +no_defs"
CAPS = {1: "butt", 2: "round", 3: "square"}
JOINS = {1: "bevel", 2: "miter", 3: "round"}


def our_median_ms(bench, runs, export):
    env = dict(os.environ, ZUVO_BENCH_PEER_EXPORT=export)
    report = export + ".bench.json"
    subprocess.run(
        [bench, "--benchmark_filter=BM_RasteriseDensestTile$",
         "--benchmark_repetitions=%d" % runs, "--benchmark_out=" + report,
         "--benchmark_out_format=json"],
        env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(report) as f:
        result = json.load(f)
    times = [b["real_time"] for b in result["benchmarks"]
             if b.get("run_type") == "iteration"]
    unit = result["benchmarks"][0].get("time_unit", "ns")
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[unit]
    features = int(result["benchmarks"][0].get("features", 0))
    return statistics.median(times) * scale, features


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


def build_map(tile_file, folder, buildings=True):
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
        path = os.path.join(folder, "layer-%s-%03d.geojson" % ("b" if buildings else "n", i))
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
    xml = '<Map srs="%s">%s%s</Map>' % (SRS, "".join(styles), "".join(layers))
    m = mapnik.Map(size, size)
    mapnik.load_map_from_string(m, xml)
    m.zoom_to_box(mapnik.Box2d(0, 0, size, size))
    return m, size, len(tile["features"]), len(groups)


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser = argparse.ArgumentParser()
    parser.add_argument("--bench", default=os.path.join(root, "build", "bench", "map_bench"))
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--out", default=os.path.join(root, "out", "bench"))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    tile_file = os.path.join(args.out, "densest-tile.geojson")

    ours, features = our_median_ms(args.bench, args.runs, tile_file)
    print("densest level-16 tile: %d features" % features)
    print("ours (TileRender into the 565 texture, buildings raised in 3-D): median %.2f ms over "
          "%d runs, %.0f features/s" % (ours, args.runs, features / ours * 1e3))
    # Our tiles leave buildings to the 3-D pass; Mapnik is timed drawing them flat, and without.
    for buildings in (True, False):
        m, size, exported, steps = build_map(tile_file, args.out, buildings)
        image = mapnik.Image(size, size)
        mapnik.render(m, image)  # warm up: datasources read and indexed
        times = []
        for _ in range(args.runs):
            image = mapnik.Image(size, size)
            start = time.perf_counter()
            mapnik.render(m, image)
            times.append((time.perf_counter() - start) * 1e3)
        name = "mapnik-tile.png" if buildings else "mapnik-tile-no-buildings.png"
        image.save(os.path.join(args.out, name), "png")
        theirs = statistics.median(times)
        print("Mapnik %s AGG, %s: %d features in %d draw steps, median %.2f ms over %d runs; "
              "ratio ours / Mapnik AGG: %.2fx" %
              (mapnik.mapnik_version(), "buildings as footprints" if buildings else
               "without buildings", exported, steps, theirs, args.runs, ours / theirs))
    return 0


if __name__ == "__main__":
    sys.exit(main())
