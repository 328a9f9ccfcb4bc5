#!/usr/bin/python3
"""How many cells of a tavik-grid NetCDF file stick out of a GeoJSON outline.

Usage: /usr/bin/python3 outline_covers_cells.py GRID.nc OUTLINE.geojson

Reads the outline with GDAL's OGR, as a GIS reads it, and every cell's centre and four corners
from the file's lat, lon, lat_bnds and lon_bnds; a cell sticks out when its centre or a corner
lies outside the outline by more than 1e-9 degrees. Prints the count of cells and of those
that stick out.

  tavik-grid --netcdf=grid.nc --geojson=cells.geojson                     # --outline=cells
  tavik-grid --geojson=points.geojson --outline=points
  /usr/bin/python3 outline_covers_cells.py grid.nc cells.geojson     # 0 stick out
  /usr/bin/python3 outline_covers_cells.py grid.nc points.geojson    # the outermost cells do

Needs python3-netcdf4, python3-gdal and python3-shapely.
"""
import sys

import netCDF4
import numpy
from osgeo import ogr
from shapely import vectorized, wkt


def outline_of(path):
    source = ogr.Open(path)  # held while its layer is read
    feature = source.GetLayer(0).GetNextFeature()
    return wkt.loads(feature.GetGeometryRef().ExportToWkt())


def main(grid_path, outline_path):
    grid = netCDF4.Dataset(grid_path)
    lat = numpy.asarray(grid["lat"][:])[..., None]
    lon = numpy.asarray(grid["lon"][:])[..., None]
    lats = numpy.concatenate([lat, numpy.asarray(grid["lat_bnds"][:])], axis=-1)
    lons = numpy.concatenate([lon, numpy.asarray(grid["lon_bnds"][:])], axis=-1)
    # The corners' longitudes are kept within 180 degrees of their centre's; the outline's lie
    # in [-180, 180].
    lons = (lons + 180.0) % 360.0 - 180.0
    near = outline_of(outline_path).buffer(1e-9)
    inside = vectorized.contains(near, lons.ravel(), lats.ravel()).reshape(lats.shape)
    out = int((~inside.all(axis=-1)).sum())
    print(f"cells: {lat.size}, sticking out of the outline: {out}")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
