#!/usr/bin/python3
"""GDAL and the grid: gdalwarp -geoloc across the antimeridian and near a pole, and
gdal_translate, each with what avoids the trap.

Usage: /usr/bin/python3 gdal_traps.py      (tavik-grid from TAVIK_GRID or PATH; gdal-bin)

1. A domain across the antimeridian (61 x 101 points at 0.2 degrees, centre 180E 10N) warped
   with `gdalwarp -geoloc -t_srs EPSG:4326` becomes a raster around the whole globe; a target
   that keeps longitudes east of the antimeridian, `+proj=longlat +lon_wrap=180`, gives the
   domain's own width.
2. A domain over the North Pole (101 x 161 points, centre 30W 85N) warped into a polar
   stereographic map from the file's lon and lat arrays: pixels near the pole get the value of
   a point far from them. From geolocation arrays in the grid's rotated coordinates
   (gdal_rotated_geolocation.py) none do. A pixel counts as misplaced when the mass point whose
   I and J it got lies more than twice a cell's reach from it (the cell's corners lie within
   its reach, DPHD or DLMD on the sphere).
3. `gdal_translate NETCDF:grid.nc:I I.tif` drops the geolocation arrays: the GeoTIFF's pixels
   have no position (no geolocation, no geotransform). `gdal_translate -of VRT` keeps them (or
   warp with gdalwarp -geoloc).
"""
import math
import os
import subprocess
import sys

import tavik_clients as tc

tc.need_programs("gdalwarp", "gdal_translate", "gdalinfo")
numpy = tc.need_module("numpy", "python3-numpy")
osgeo = tc.need_module("osgeo.gdal", "python3-gdal")
from osgeo import gdal, osr  # noqa: E402

gdal.UseExceptions()
SPHERE = "+proj=longlat +R=6371229 +no_defs"


def warp(w, source, target_srs, out):
    w.run("gdalwarp", "-q", "-overwrite", "-geoloc", "-t_srs", target_srs, source, out)
    return gdal.Open(w.file(out))


def width_in_degrees(raster):
    t = raster.GetGeoTransform()
    return raster.RasterXSize * t[1]


def across_the_antimeridian():
    w = tc.Workdir(tc.namelist(61, 101, 0.2, 0.2, 180.0, 10.0))
    w.grid("--netcdf=grid.nc")
    for name, srs in (("EPSG:4326", "EPSG:4326"),
                      ("+lon_wrap=180", "+proj=longlat +R=6371229 +lon_wrap=180 +no_defs")):
        raster = warp(w, "NETCDF:grid.nc:I", srs, "I.tif")
        tc.show(f"antimeridian, gdalwarp -geoloc to {name}, raster width in degrees",
                f"{width_in_degrees(raster):.1f}")


def lon_lat_of_pixels(raster, rows, columns):
    t = raster.GetGeoTransform()
    srs = osr.SpatialReference()
    srs.ImportFromWkt(raster.GetProjection())
    geo = osr.SpatialReference()
    geo.ImportFromProj4(SPHERE)
    for s in (srs, geo):
        s.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    to_geo = osr.CoordinateTransformation(srs, geo)
    x = t[0] + (columns + 0.5) * t[1]
    y = t[3] + (rows + 0.5) * t[5]
    points = numpy.array(to_geo.TransformPoints(list(zip(x.tolist(), y.tolist()))))
    return points[:, 0], points[:, 1]


def misplaced(w, I_raster, J_raster, reach_degrees):
    """Pixels whose I and J name a mass point farther from them than twice a cell's reach."""
    lat = gdal.Open('NETCDF:"%s":lat' % w.file("grid.nc")).ReadAsArray()
    lon = gdal.Open('NETCDF:"%s":lon' % w.file("grid.nc")).ReadAsArray()
    J_rows = gdal.Open('NETCDF:"%s":J' % w.file("grid.nc")).ReadAsArray()[:, 0]
    I = I_raster.ReadAsArray()
    J = J_raster.ReadAsArray()
    nodata = I_raster.GetRasterBand(1).GetNoDataValue()
    rows, columns = numpy.nonzero((I != nodata) & (I > 0))
    plon, plat = (numpy.radians(v) for v in lon_lat_of_pixels(I_raster, rows, columns))
    row_of_J = {int(j): r for r, j in enumerate(J_rows)}  # GDAL's rows run north to south
    r = numpy.array([row_of_J[int(j)] for j in J[rows, columns]])
    c = I[rows, columns] - 1
    qlat, qlon = numpy.radians(lat[r, c]), numpy.radians(lon[r, c])
    cos_d = (numpy.sin(plat) * numpy.sin(qlat) +
             numpy.cos(plat) * numpy.cos(qlat) * numpy.cos(plon - qlon))
    d = numpy.degrees(numpy.arccos(numpy.clip(cos_d, -1.0, 1.0)))
    return len(d), int((d > 2 * reach_degrees).sum())


def near_the_pole():
    w = tc.Workdir(tc.namelist(101, 161, 0.15, 0.2, -30.0, 85.0))
    w.grid("--netcdf=grid.nc")
    polar = "+proj=stere +lat_0=90 +lon_0=-30 +R=6371229 +no_defs"
    here = os.path.dirname(os.path.abspath(__file__))
    for v in ("I", "J"):
        subprocess.run([sys.executable, os.path.join(here, "gdal_rotated_geolocation.py"),
                        w.file("grid.nc"), v, w.file(v + ".vrt")], check=True)
    cases = (("the file's lon and lat", "NETCDF:grid.nc:{}", "EPSG:4326", "EPSG:4326"),
             ("the file's lon and lat", "NETCDF:grid.nc:{}", "polar stereographic", polar),
             ("rotated coordinates", "{}.vrt", "polar stereographic", polar))
    for name, source, target, srs in cases:
        I = warp(w, source.format("I"), srs, "I.tif")
        J = warp(w, source.format("J"), srs, "J.tif")
        pixels, wrong = misplaced(w, I, J, 0.2)
        tc.show(f"pole, geolocation from {name}, to {target}, pixels misplaced",
                f"{wrong} of {pixels}")


def translate():
    w = tc.Workdir()
    w.grid("--netcdf=grid.nc")
    for form in ("GTiff", "VRT"):
        out = "I." + form.lower()
        w.run("gdal_translate", "-q", "-of", form, "NETCDF:grid.nc:I", out)
        raster = gdal.Open(w.file(out))
        geolocation = raster.GetMetadata("GEOLOCATION")
        tc.show(f"gdal_translate -of {form}, geolocation arrays",
                "kept" if geolocation.get("X_DATASET") else "none")
        tc.show(f"gdal_translate -of {form}, geotransform",
                "none" if raster.GetGeoTransform(can_return_null=True) is None else "yes")


across_the_antimeridian()
near_the_pole()
translate()
