#!/usr/bin/python3
"""pyproj with the grid's CRS: from the CF grid mapping to the rotated CRS, and which of its
parts is the geographic one.

Usage: /usr/bin/python3 pyproj_crs.py      (tavik-grid from TAVIK_GRID or PATH)

On the shipped example's grid: pyproj.CRS.from_cf(rotated_pole attributes) is the rotated CRS.
Its geodetic_crs is that same rotated CRS (a derived geographic CRS is its own geodetic CRS), so
a transform to it leaves rotated coordinates as they are; its source_crs is the sphere's
longitude and latitude, the one to transform to. Every mass point's rotated position, from I
and J, goes through each, against the file's lon and lat.
"""
import tavik_clients as tc

numpy = tc.need_module("numpy", "python3-numpy")
xarray = tc.need_module("xarray", "python3-xarray")
pyproj = tc.need_module("pyproj", "python3-pyproj")

w = tc.Workdir()
w.grid("--netcdf=grid.nc")
ds = xarray.open_dataset(w.file("grid.nc"))
crs = pyproj.CRS.from_cf(ds.rotated_pole.attrs)
tc.show("CRS.from_cf is a rotated (derived) CRS", "yes" if crs.is_derived else "no")

im, jm = int(ds.attrs["IM"]), int(ds.attrs["JM"])
dlmd, dphd = float(ds.attrs["DLMD"]), float(ds.attrs["DPHD"])
I, J = ds.I.values.astype(float), ds.J.values.astype(float)
tlm, tph = tc.rotated_positions(im, jm, dlmd, dphd, I, J)
for part in ("geodetic_crs", "source_crs"):
    target = getattr(crs, part)
    same = target.equals(crs, ignore_axis_order=True)
    tc.show(f"{part} is the rotated CRS itself", "yes" if same else "no")
    lon, lat = pyproj.Transformer.from_crs(crs, target, always_xy=True).transform(tlm, tph)
    off_lon = numpy.abs((lon - ds.lon.values + 180) % 360 - 180).max()
    off_lat = numpy.abs(lat - ds.lat.values).max()
    tc.show(f"to {part}, largest difference from the file's lon and lat in degrees",
            f"{max(off_lon, off_lat):.1e}")
