#!/usr/bin/env python3
"""Draws the General page's background: a dot-matrix world map.

Input: a TopoJSON land topology (Natural Earth 1:110m land, public domain; for example the file
land-110m.json of the npm package world-atlas). Output: an SVG of evenly spaced dots over land in
an equirectangular projection, trimmed to 80°S..84°N. Run once; the result is committed.
"""
import json
import sys


def decode_arcs(topology):
    scale = topology["transform"]["scale"]
    translate = topology["transform"]["translate"]
    arcs = []
    for arc in topology["arcs"]:
        x = y = 0
        points = []
        for dx, dy in arc:
            x += dx
            y += dy
            points.append((x * scale[0] + translate[0], y * scale[1] + translate[1]))
        arcs.append(points)
    return arcs


def ring(arcs, indices):
    points = []
    for index in indices:
        arc = arcs[index] if index >= 0 else list(reversed(arcs[~index]))
        points.extend(arc if not points else arc[1:])
    return points


def inside(point, polygon):
    x, y = point
    result = False
    j = len(polygon) - 1
    for i in range(len(polygon)):
        xi, yi = polygon[i]
        xj, yj = polygon[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            result = not result
        j = i
    return result


def main(source, target):
    topology = json.load(open(source))
    arcs = decode_arcs(topology)
    polygons = []
    for geometry in topology["objects"]["land"]["geometries"]:
        shapes = geometry["arcs"] if geometry["type"] == "MultiPolygon" else [geometry["arcs"]]
        for shape in shapes:
            rings = [ring(arcs, r) for r in shape]
            xs = [p[0] for p in rings[0]]
            ys = [p[1] for p in rings[0]]
            polygons.append((rings, (min(xs), min(ys), max(xs), max(ys))))

    step = 2.0  # degrees between dots
    top, bottom = 84.0, -58.0
    width = 360 / step
    height = (top - bottom) / step
    dots = []
    row = 0
    lat = top - step / 2
    while lat > bottom:
        lon = -180 + step / 2
        col = 0
        while lon < 180:
            for rings, (x0, y0, x1, y1) in polygons:
                if x0 <= lon <= x1 and y0 <= lat <= y1 and inside((lon, lat), rings[0]) and not any(
                    inside((lon, lat), hole) for hole in rings[1:]
                ):
                    dots.append((col + 0.5, row + 0.5))
                    break
            lon += step
            col += 1
        lat -= step
        row += 1

    with open(target, "w") as out:
        out.write(
            f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 {width:g} {height:g}">'
            '<g fill="#E6E6E6">'
        )
        for x, y in dots:
            out.write(f'<circle cx="{x:g}" cy="{y:g}" r="0.36"/>')
        out.write("</g></svg>\n")
    print(f"{len(dots)} dots, {width:g}x{height:g}")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
