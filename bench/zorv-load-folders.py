#!/usr/bin/python3
"""Writes the folders of the benchmark of many series: the same 2,000
axial slices of 64 x 64 voxels (16 bits allocated, 12 stored, explicit VR
little endian), 1 mm apart, once as a folder of 2,000 series of one slice
each (every file its own Series Instance UID, Series Number and
description, as a study's pictures may come), and once as one series of
2,000 slices: OUTDIR/series and OUTDIR/slices.

Run with Debian's interpreter (python3-pydicom, python3-numpy):

    /usr/bin/python3 bench/zorv-load-folders.py OUTDIR [--count N]
"""

import argparse
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures"))
import make_ch2_series as ch2  # noqa: E402

SIZE = 64


def slice_dataset(k, series_uid, description):
    ds = ch2.base_dataset(series_uid, description)
    ds.SOPInstanceUID = "%s.3.300.%d" % (ch2.UID_ROOT, k + 1)
    ds.ImagePositionPatient = [0.0, 0.0, float(k)]
    ds.ImageOrientationPatient = [1.0, 0.0, 0.0, 0.0, 1.0, 0.0]
    ds.SliceLocation = float(k)
    ds.InstanceNumber = k + 1
    ds.Rows, ds.Columns = SIZE, SIZE
    # A ramp that moves from slice to slice.
    pixels = (np.add.outer(np.arange(SIZE), np.arange(SIZE)) * 16 + 7 * k) % 4096
    ds.PixelData = pixels.astype("<u2").tobytes()
    return ds


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("outdir")
    parser.add_argument("--count", type=int, default=2000)
    args = parser.parse_args()
    series_dir = os.path.join(args.outdir, "series")
    slices_dir = os.path.join(args.outdir, "slices")
    os.makedirs(series_dir, exist_ok=True)
    os.makedirs(slices_dir, exist_ok=True)
    for k in range(args.count):
        ds = slice_dataset(k, "%s.2.300.%d" % (ch2.UID_ROOT, k + 1), "single slice %d" % (k + 1))
        ds.SeriesNumber = k + 1
        ch2.save(ds, ch2.MR_STORAGE, os.path.join(series_dir, "IM%04d.dcm" % (k + 1)))
        ds = slice_dataset(k, "%s.2.301" % ch2.UID_ROOT, "%d slices" % args.count)
        ds.SeriesNumber = 1
        ch2.save(ds, ch2.MR_STORAGE, os.path.join(slices_dir, "IM%04d.dcm" % (k + 1)))


if __name__ == "__main__":
    main()
