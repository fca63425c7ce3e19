# Reads a list of jobs ("<a.obj> <b.obj> <UNION|INTERSECT|DIFFERENCE>" a
# line), imports both operands of each, applies Blender's exact Boolean
# modifier to the first and prints the signed volume of the result as
# "VOLUME <job> <value>".
import sys

import bmesh
import bpy

jobs = sys.argv[sys.argv.index("--") + 1]


def load(path):
    bpy.ops.object.select_all(action='DESELECT')
    bpy.ops.wm.obj_import(filepath=path, forward_axis='Y', up_axis='Z')
    return bpy.context.selected_objects[0]


bpy.ops.wm.read_factory_settings(use_empty=True)
with open(jobs) as f:
    lines = [line.split() for line in f if line.strip()]
for i, (fa, fb, op) in enumerate(lines):
    a = load(fa)
    b = load(fb)
    m = a.modifiers.new("boolean", 'BOOLEAN')
    m.object = b
    m.operation = op
    m.solver = 'EXACT'
    depsgraph = bpy.context.evaluated_depsgraph_get()
    evaluated = a.evaluated_get(depsgraph)
    mesh = evaluated.to_mesh()
    bm = bmesh.new()
    bm.from_mesh(mesh)
    print("VOLUME %d %.17g" % (i, bm.calc_volume(signed=True)), flush=True)
    bm.free()
    evaluated.to_mesh_clear()
    for o in (a, b):
        bpy.data.objects.remove(o, do_unlink=True)
