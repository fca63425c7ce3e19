#!/usr/bin/python3
"""Writes the DXF R12 fixtures of the DXF tests into the folder given, one
per entity kind the reader handles, and prints for each file the extents
ezdxf measures of its entities as 'name minx miny minz maxx maxy maxz'."""
import sys

import ezdxf
from ezdxf import bbox

out = sys.argv[1]


def save(doc, name):
    doc.saveas(f"{out}/{name}")
    box = bbox.extents(doc.modelspace())
    print(name, *box.extmin, *box.extmax)


doc = ezdxf.new("R12")
msp = doc.modelspace()
msp.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)])
msp.add_3dface([(1, 0, 0), (2, 0, 1), (2, 1, 1), (1, 1, 0)])
msp.add_3dface([(0, 0, 0), (0, 1, 0), (-1, 0.5, 2)])
save(doc, "faces.dxf")

doc = ezdxf.new("R12")
msp = doc.modelspace()
cube = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1)]
pf = msp.add_polyface()
for f in [(0, 3, 2, 1), (4, 5, 6, 7), (0, 1, 5, 4), (1, 2, 6, 5), (2, 3, 7, 6), (3, 0, 4, 7)]:
    pf.append_face([cube[i] for i in f])
save(doc, "polyface.dxf")

doc = ezdxf.new("R12")
msp = doc.modelspace()
mesh = msp.add_polymesh(size=(3, 4))
for m in range(3):
    for n in range(4):
        mesh.set_mesh_vertex((m, n), (m * 2.0, n * 1.5, (m * n) % 3 * 0.5))
save(doc, "polymesh.dxf")

doc = ezdxf.new("R12")
msp = doc.modelspace()
msp.add_line((0, 0, 0), (4, 0, 0))
msp.add_line((0, 0, 0), (0, 3, 0))
save(doc, "lines.dxf")

doc = ezdxf.new("R12")
msp = doc.modelspace()
msp.add_circle((2, 1, 0), radius=1.5)
save(doc, "circle.dxf")

doc = ezdxf.new("R12")
msp = doc.modelspace()
msp.add_arc((0, 0, 0), radius=2, start_angle=0, end_angle=90)
save(doc, "arc.dxf")

doc = ezdxf.new("R12")
blk = doc.blocks.new(name="TILE")
blk.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)])
inner = doc.blocks.new(name="PAIR")
inner.add_blockref("TILE", (0, 0, 0))
inner.add_blockref("TILE", (3, 0, 0), dxfattribs={"xscale": 2, "yscale": 2})
msp = doc.modelspace()
msp.add_blockref("PAIR", (10, 5, 0))
msp.add_blockref("TILE", (0, 0, 0), dxfattribs={"rotation": 90})
save(doc, "blocks.dxf")

doc = ezdxf.new("R12")
doc.layers.new("RED", dxfattribs={"color": 1})
doc.layers.new("GREEN", dxfattribs={"color": 3})
doc.layers.new("FROZEN", dxfattribs={"color": 5, "flags": 1})
msp = doc.modelspace()
msp.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 0)], dxfattribs={"layer": "RED"})
msp.add_3dface([(2, 0, 0), (3, 0, 0), (3, 1, 0)], dxfattribs={"layer": "RED", "color": 250})
msp.add_3dface([(0, 2, 0), (1, 2, 0), (1, 3, 0)], dxfattribs={"layer": "GREEN"})
msp.add_3dface([(0, 5, 0), (1, 5, 0), (1, 6, 0)], dxfattribs={"layer": "FROZEN"})
doc.saveas(f"{out}/layers.dxf")
print("layers.dxf 0 0 0 0 0 0")

# Flat outlines for "Resolve holes": a ring of two circles, two circles
# apart, a ring beside a lone 3DFACE, and a closed square polyline with a
# square hole holding a square island.
doc = ezdxf.new("R12")
for name in ("RING", "APART", "MIXED", "SQUARES"):
    doc.layers.new(name, dxfattribs={"color": 1})
msp = doc.modelspace()
msp.add_circle((0, 0, 0), radius=2, dxfattribs={"layer": "RING"})
msp.add_circle((0, 0, 0), radius=1, dxfattribs={"layer": "RING"})
msp.add_circle((10, 0, 0), radius=1, dxfattribs={"layer": "APART"})
msp.add_circle((13, 0, 0), radius=1, dxfattribs={"layer": "APART"})
msp.add_circle((0, 10, 0), radius=2, dxfattribs={"layer": "MIXED"})
msp.add_circle((0, 10, 0), radius=1, dxfattribs={"layer": "MIXED"})
msp.add_3dface([(5, 10, 0), (6, 10, 0), (6, 11, 1)], dxfattribs={"layer": "MIXED"})


def square(x, y, size):
    msp.add_polyline2d([(x, y), (x + size, y), (x + size, y + size), (x, y + size)],
                       close=True, dxfattribs={"layer": "SQUARES"})


square(20, 0, 6)
square(21, 1, 4)
square(22, 2, 2)
save(doc, "holes.dxf")
