#!/usr/bin/python3
"""Reads a DXF file with ezdxf and prints what it holds and what its audit
finds: 'faces N', 'layer NAME' per layer of the faces (in order of first
use), 'box minx miny minz maxx maxy maxz', then 'error CODE MESSAGE' and
'fix CODE MESSAGE' per audit entry."""
import sys

import ezdxf
from ezdxf import bbox

doc = ezdxf.readfile(sys.argv[1])
faces = doc.modelspace().query("3DFACE")
print("faces", len(faces))
seen = []
for f in faces:
    if f.dxf.layer not in seen:
        seen.append(f.dxf.layer)
for name in seen:
    print("layer", name)
box = bbox.extents(faces)
print("box", *box.extmin, *box.extmax)
auditor = doc.audit()
for e in auditor.errors:
    print("error", e.code, e.message)
for e in auditor.fixes:
    print("fix", e.code, e.message)
