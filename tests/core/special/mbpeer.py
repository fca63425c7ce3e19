#!/usr/bin/python3
"""Contours a sampled metaball field with VTK's marching cubes.

Reads a grid file written by the metaball test: six int32 (nx, ny, nz
points per axis... as point counts), six float32 (origin, spacing), then
nx*ny*nz float32 field values with x fastest. Prints the surface area, the
enclosed volume and the number of connected pieces of the contour at 1.0.
"""
import struct
import sys

import vtk
from vtk.util import numpy_support
import numpy


def main(path):
    with open(path, "rb") as f:
        nx, ny, nz = struct.unpack("<3i", f.read(12))
        origin = struct.unpack("<3f", f.read(12))
        spacing = struct.unpack("<3f", f.read(12))
        values = numpy.frombuffer(f.read(), dtype="<f4")
    image = vtk.vtkImageData()
    image.SetDimensions(nx, ny, nz)
    image.SetOrigin(*origin)
    image.SetSpacing(*spacing)
    arr = numpy_support.numpy_to_vtk(values.copy(), deep=1, array_type=vtk.VTK_FLOAT)
    image.GetPointData().SetScalars(arr)
    mc = vtk.vtkMarchingCubes()
    mc.SetInputData(image)
    mc.SetValue(0, 1.0)
    mc.ComputeNormalsOff()
    mc.Update()
    tri = vtk.vtkTriangleFilter()
    tri.SetInputConnection(mc.GetOutputPort())
    mass = vtk.vtkMassProperties()
    mass.SetInputConnection(tri.GetOutputPort())
    mass.Update()
    conn = vtk.vtkPolyDataConnectivityFilter()
    conn.SetInputConnection(mc.GetOutputPort())
    conn.SetExtractionModeToAllRegions()
    conn.Update()
    print("%.9g %.9g %d" % (mass.GetSurfaceArea(), mass.GetVolume(), conn.GetNumberOfExtractedRegions()))


if __name__ == "__main__":
    main(sys.argv[1])
