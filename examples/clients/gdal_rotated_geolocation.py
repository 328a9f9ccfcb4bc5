#!/usr/bin/python3
"""A variable of a tavik-grid NetCDF file with geolocation arrays in rotated coordinates, for
gdalwarp -geoloc near a pole.

Usage: /usr/bin/python3 gdal_rotated_geolocation.py GRID.nc VARIABLE OUT.vrt

GDAL's geolocation transformer inverts the lon and lat arrays it is given on a grid of their
own values; near a pole, where a row of the domain spans many degrees of longitude, that
inversion misplaces pixels. In the grid's rotated coordinates the mass points lie on the
regular staggered lattice of the E grid, far from the rotated poles. This writes OUT.vrt, the
variable with the GEOLOCATION of OUT.rlon.tif and OUT.rlat.tif (the rotated longitude and
latitude of every point, from I and J and the grid's parameters) in the file's rotated CRS:

  tavik-grid --netcdf=grid.nc
  /usr/bin/python3 gdal_rotated_geolocation.py grid.nc I I.vrt
  gdalwarp -geoloc -t_srs '+proj=stere +lat_0=90 +lon_0=-30 +R=6371229' I.vrt I_polar.tif

Needs python3-gdal.
"""
import os
import sys

from osgeo import gdal

import tavik_clients

gdal.UseExceptions()


def subdataset(path, name):
    return gdal.Open(f'NETCDF:"{path}":{name}')


def rotated_coordinates(path):
    """Rotated longitude and latitude of every point, as GDAL's netCDF driver orders rows."""
    I = subdataset(path, "I").ReadAsArray().astype(float)
    J = subdataset(path, "J").ReadAsArray().astype(float)
    meta = gdal.Open(path).GetMetadata()
    im, jm = float(meta["NC_GLOBAL#IM"]), float(meta["NC_GLOBAL#JM"])
    dlmd, dphd = float(meta["NC_GLOBAL#DLMD"]), float(meta["NC_GLOBAL#DPHD"])
    return tavik_clients.rotated_positions(im, jm, dlmd, dphd, I, J)


def write_band(path, values):
    out = gdal.GetDriverByName("GTiff").Create(path, values.shape[1], values.shape[0], 1,
                                               gdal.GDT_Float64)
    out.GetRasterBand(1).WriteArray(values)
    out = None


def main(grid, variable, vrt):
    tlm, tph = rotated_coordinates(grid)
    base = os.path.splitext(vrt)[0]
    write_band(base + ".rlon.tif", tlm)
    write_band(base + ".rlat.tif", tph)
    source = subdataset(grid, variable)
    out = gdal.Translate(vrt, source, format="VRT")
    out.SetMetadata({
        "SRS": source.GetProjection(),  # the rotated pole of the file's grid mapping
        "X_DATASET": os.path.abspath(base + ".rlon.tif"), "X_BAND": "1",
        "Y_DATASET": os.path.abspath(base + ".rlat.tif"), "Y_BAND": "1",
        "PIXEL_OFFSET": "0", "PIXEL_STEP": "1", "LINE_OFFSET": "0", "LINE_STEP": "1",
        "GEOREFERENCING_CONVENTION": "PIXEL_CENTER"}, "GEOLOCATION")
    out = None


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
