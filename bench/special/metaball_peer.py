#!/usr/bin/python3
"""VTK's side of the metaball benchmark: for each case of the grid file
written by bench_metaball --grids=FILE, samples the same summed sphere
field on the same grid points (each sphere only inside its support box, as
ours) and contours it at 1.0 with vtkFlyingEdges3D. Prints one line per
case: n res seconds-on-one-thread seconds-threaded triangles."""
import sys
import time

import numpy
import vtk
from vtk.util import numpy_support


def read(path):
    cases = []
    with open(path) as f:
        lines = f.read().split("\n")
    i = 0
    while i < len(lines) and lines[i].strip():
        head = lines[i].split()
        n, res = int(head[0]), int(head[1])
        dims = [int(v) for v in head[2:5]]
        origin = [float(v) for v in head[5:8]]
        cell = [float(v) for v in head[8:11]]
        spheres = [[float(v) for v in lines[i + 1 + k].split()] for k in range(n)]
        cases.append((n, res, dims, origin, cell, spheres))
        i += 1 + n
    return cases


def field(dims, origin, cell, spheres):
    nx, ny, nz = dims[0] + 1, dims[1] + 1, dims[2] + 1
    f = numpy.zeros((nz, ny, nx), dtype=numpy.float32)
    axes = [origin[k] + numpy.arange(n) * cell[k] for k, n in enumerate((nx, ny, nz))]
    for c in spheres:
        sl = []
        for k in range(3):
            lo = int(numpy.ceil((c[k] - 2 - origin[k]) / cell[k]))
            hi = int(numpy.floor((c[k] + 2 - origin[k]) / cell[k]))
            sl.append((max(lo, 0), min(hi, len(axes[k]) - 1) + 1))
        x = axes[0][sl[0][0]:sl[0][1]] - c[0]
        y = axes[1][sl[1][0]:sl[1][1]] - c[1]
        z = axes[2][sl[2][0]:sl[2][1]] - c[2]
        s = z[:, None, None] ** 2 + y[None, :, None] ** 2 + x[None, None, :] ** 2
        g = ((-s + 17.0) * s - 88.0) * s + 144.0
        g = numpy.where(s < 4.0, g / 72.0, 0.0)
        f[sl[2][0]:sl[2][1], sl[1][0]:sl[1][1], sl[0][0]:sl[0][1]] += g.astype(numpy.float32)
    return f, (nx, ny, nz)


def run(case):
    n, res, dims, origin, cell, spheres = case
    t0 = time.perf_counter()
    f, (nx, ny, nz) = field(dims, origin, cell, spheres)
    image = vtk.vtkImageData()
    image.SetDimensions(nx, ny, nz)
    image.SetOrigin(*origin)
    image.SetSpacing(*cell)
    image.GetPointData().SetScalars(numpy_support.numpy_to_vtk(f.ravel(), deep=1))
    fe = vtk.vtkFlyingEdges3D()
    fe.SetInputData(image)
    fe.SetValue(0, 1.0)
    fe.ComputeNormalsOff()
    fe.ComputeGradientsOff()
    fe.Update()
    return time.perf_counter() - t0, fe.GetOutput().GetNumberOfCells()


def best(case, reps):
    times = []
    tris = 0
    for _ in range(reps):
        t, tris = run(case)
        times.append(t)
    return min(times), tris


def main(path):
    cases = read(path)
    smp = vtk.vtkSMPTools()
    for case in cases:
        reps = 20 if case[1] <= 50 else 5
        smp.SetBackend("Sequential")
        one, tris = best(case, reps)
        smp.SetBackend("STDThread")
        threaded, _ = best(case, reps)
        print("%d %d %.6f %.6f %d" % (case[0], case[1], one, threaded, tris))


if __name__ == "__main__":
    main(sys.argv[1])
