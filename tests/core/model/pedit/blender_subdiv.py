# Run by the quad divide tests in Blender's background mode:
#   blender -b --factory-startup --python-exit-code 1 --python blender_subdiv.py -- A.obj B.obj ...
# Imports each OBJ file, applies a Subdivision Surface modifier
# (Catmull-Clark, level 1) and prints one line per file:
#   COUNTS <file> <vertices> <edges> <faces>
import sys

import bpy

files = sys.argv[sys.argv.index("--") + 1:]
for path in files:
    for obj in list(bpy.data.objects):
        bpy.data.objects.remove(obj, do_unlink=True)
    bpy.ops.wm.obj_import(filepath=path)
    objs = list(bpy.context.selected_objects)
    if len(objs) != 1:
        raise SystemExit("expected one object in %s, got %d" % (path, len(objs)))
    obj = objs[0]
    bpy.context.view_layer.objects.active = obj
    mod = obj.modifiers.new("subdivide", "SUBSURF")
    mod.subdivision_type = "CATMULL_CLARK"
    mod.levels = 1
    bpy.ops.object.modifier_apply(modifier=mod.name)
    mesh = obj.data
    print("COUNTS %s %d %d %d" % (path, len(mesh.vertices), len(mesh.edges), len(mesh.polygons)),
          flush=True)
