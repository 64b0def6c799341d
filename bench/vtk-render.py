#!/usr/bin/python3
"""Times VTK's GPU ray caster on the ch2 head, the peer of zorv-render's 3D view.

Run with Debian's interpreter (python3-vtk9, python3-numpy) under an X
server, for example:

    xvfb-run -a -s "-screen 0 1280x1024x24" /usr/bin/python3 bench/vtk-render.py \\
        .testdata/ch2 [--size 512] [--frames 20] [--out DIR]

It reads DIR/lps.raw and DIR/lps.txt, the head that the test-data
preparation writes next to its DICOM series, renders it at N x N with steps
of half a millimetre (no automatic adjustment), looking down on the head as
zorv-render's 3D view does, with an opacity ramp over the upper part of the
value range like zorv-render's built-in transfer function. Each frame is
closed with glFinish (WaitForCompletion) and timed with the wall clock. The
last line is

    vtk 3d_ms <median>
"""

import argparse
import os
import statistics
import sys
import time

import numpy
import vtk
from vtk.util import numpy_support


def read_head(folder):
    header = {}
    with open(os.path.join(folder, "lps.txt")) as text:
        for line in text:
            key, *values = line.split()
            header[key] = [float(v) for v in values]
    dims = [int(v) for v in header["dims"]]
    voxels = numpy.fromfile(os.path.join(folder, "lps.raw"), dtype="<u2")
    if voxels.size != dims[0] * dims[1] * dims[2]:
        sys.exit("vtk-render: lps.raw does not hold %d x %d x %d voxels" % tuple(dims))
    image = vtk.vtkImageData()
    image.SetDimensions(*dims)
    image.SetSpacing(*header["spacing"])
    image.SetOrigin(*header["origin"])
    scalars = numpy_support.numpy_to_vtk(voxels, deep=True, array_type=vtk.VTK_UNSIGNED_SHORT)
    image.GetPointData().SetScalars(scalars)
    return image, voxels


def volume_property(voxels):
    # zorv-render's table is laid over the histogram-equalised values, which
    # are the voxel values' quantiles: the same table here, over the
    # quantiles of the raw values.
    quantiles = numpy.percentile(voxels, [35 + 6.5 * k for k in range(11)])
    opacity = vtk.vtkPiecewiseFunction()
    colour = vtk.vtkColorTransferFunction()
    opacity.AddPoint(0, 0.0)
    for k, value in enumerate(quantiles):
        ramp = k / 10.0
        opacity.AddPoint(max(value, 1.0), 0.25 * ramp * ramp)
        colour.AddRGBPoint(max(value, 1.0), 1.0, 0.55 + 0.45 * ramp, 0.35 + 0.65 * ramp)
    prop = vtk.vtkVolumeProperty()
    # The table's opacity holds per sample of half a millimetre, as in
    # zorv-render's half-voxel steps over this 1 mm volume.
    prop.SetScalarOpacityUnitDistance(0.5)
    prop.SetScalarOpacity(opacity)
    prop.SetColor(colour)
    prop.SetInterpolationTypeToLinear()
    prop.ShadeOff()
    return prop


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--size", type=int, default=512)
    parser.add_argument("--frames", type=int, default=20)
    parser.add_argument("--out")
    args = parser.parse_args()

    image, voxels = read_head(args.folder)
    mapper = vtk.vtkGPUVolumeRayCastMapper()
    mapper.SetInputData(image)
    mapper.AutoAdjustSampleDistancesOff()
    mapper.SetSampleDistance(0.5)
    volume = vtk.vtkVolume()
    volume.SetMapper(mapper)
    volume.SetProperty(volume_property(voxels))

    renderer = vtk.vtkRenderer()
    renderer.SetBackground(0.5, 0.5, 0.5)
    renderer.AddVolume(volume)
    window = vtk.vtkRenderWindow()
    window.SetSize(args.size, args.size)
    window.AddRenderer(renderer)

    # Parallel projection from above (superior), the head filling the view as
    # in zorv-render: its largest extent spans 2 / 2.6 of the view.
    bounds = image.GetBounds()
    centre = [(bounds[2 * a] + bounds[2 * a + 1]) / 2 for a in range(3)]
    largest = max(bounds[2 * a + 1] - bounds[2 * a] for a in range(3))
    camera = renderer.GetActiveCamera()
    camera.ParallelProjectionOn()
    camera.SetFocalPoint(*centre)
    camera.SetPosition(centre[0], centre[1], centre[2] + 2 * largest)
    camera.SetViewUp(0, 1, 0)
    camera.SetParallelScale(largest / 2 * 1.3)
    renderer.ResetCameraClippingRange()

    window.Render()
    window.WaitForCompletion()
    times = []
    for _ in range(args.frames):
        volume.Modified()
        start = time.perf_counter()
        window.Render()
        window.WaitForCompletion()
        times.append((time.perf_counter() - start) * 1000.0)

    print("vtk %s, %s" % (vtk.vtkVersion.GetVTKVersion(), window.ReportCapabilities().splitlines()[1].strip()))
    print("3d: median %.2f ms, min %.2f ms, max %.2f ms over %d frames at %dx%d"
          % (statistics.median(times), min(times), max(times), args.frames, args.size, args.size))
    if args.out:
        os.makedirs(args.out, exist_ok=True)
        grab = vtk.vtkWindowToImageFilter()
        grab.SetInput(window)
        grab.ReadFrontBufferOff()
        grab.Update()
        writer = vtk.vtkPNGWriter()
        writer.SetFileName(os.path.join(args.out, "vtk-3d.png"))
        writer.SetInputConnection(grab.GetOutputPort())
        writer.Write()
    print("vtk 3d_ms %.2f" % statistics.median(times))


if __name__ == "__main__":
    main()
