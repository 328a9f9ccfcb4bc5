#!/usr/bin/python3
"""cartopy with the grid's cells: each cell drawn as its own polygon from the (y, x, 4)
bounds, against pcolormesh on a (y+1, x+1) corner mesh built from them.

Usage: /usr/bin/python3 cartopy_cells.py [PICTURE.png]   (tavik-grid from TAVIK_GRID or PATH)

On the shipped example's grid a field that alternates between cells that share an edge (odd
and even rows: a cell's edges are shared with the rows beside it) is drawn on a map in the
grid's rotated pole, the CRS that `tavik-grid --crs` prints for cartopy, once as a
PolyCollection of the cells and once with pcolormesh on the corner mesh (cf_xarray's
bounds_to_vertices rule: each cell's first corner, and the others along the last row and
column), both in the map's own coordinates, where the cells' edges are straight. Then the
picture is read back: at each mass point's pixel, the colour must be that of its own cell. The
polygons get every cell right; the mesh's cells lie half a cell off. With PICTURE.png both maps
are saved side by side.

Needs python3-cartopy (with matplotlib), python3-xarray, python3-netcdf4.
"""
import sys

import tavik_clients as tc

numpy = tc.need_module("numpy", "python3-numpy")
xarray = tc.need_module("xarray", "python3-xarray")
tc.need_module("netCDF4", "python3-netcdf4")
cartopy = tc.need_module("cartopy.crs", "python3-cartopy")
import matplotlib  # noqa: E402

matplotlib.use("Agg")
import matplotlib.collections  # noqa: E402
import matplotlib.pyplot as plt  # noqa: E402

w = tc.Workdir()
w.grid("--netcdf=grid.nc")
crs_text = w.grid("--crs")
ds = xarray.open_dataset(w.file("grid.nc"))
call = [line.strip() for line in crs_text.splitlines() if "RotatedPole" in line][0]
rotated = eval(call, {"cartopy": sys.modules["cartopy"]})
plate = cartopy.PlateCarree()

lat, lon = ds.lat.values, ds.lon.values
lat_b, lon_b = ds.lat_bnds.values, ds.lon_bnds.values
value = (ds.J.values % 2).astype(float)


def in_rotated(lon, lat):
    """cartopy's rotated-pole coordinates of geographic points, in their array's shape."""
    xy = rotated.transform_points(plate, lon.ravel(), lat.ravel())
    return xy[:, 0].reshape(lon.shape), xy[:, 1].reshape(lon.shape)


# The corners in the map's own coordinates: the cells' edges are straight lines there.
x_b, y_b = in_rotated(lon_b, lat_b)
figure = plt.figure(figsize=(12, 6), dpi=150)
axes = []
for k, how in enumerate(("polygons", "mesh")):
    ax = figure.add_subplot(1, 2, k + 1, projection=rotated)
    if how == "polygons":
        cells = numpy.stack([x_b, y_b], axis=-1).reshape(-1, 4, 2)
        ax.add_collection(matplotlib.collections.PolyCollection(
            cells, facecolors=plt.cm.gray(value.ravel()), edgecolors="none", antialiased=False,
            transform=rotated))
    else:
        ax.pcolormesh(tc.corner_mesh(x_b), tc.corner_mesh(y_b), value, cmap="gray", vmin=0,
                      vmax=1, shading="flat", antialiased=False, transform=rotated)
    pad = 0.05 * max(x_b.max() - x_b.min(), y_b.max() - y_b.min())
    ax.set_extent([x_b.min() - pad, x_b.max() + pad, y_b.min() - pad, y_b.max() + pad], rotated)
    axes.append((how, ax))
figure.canvas.draw()
pixels = numpy.asarray(figure.canvas.buffer_rgba())[:, :, 0]
height = pixels.shape[0]
for how, ax in axes:
    px = ax.transData.transform(numpy.stack([c.ravel() for c in in_rotated(lon, lat)], axis=-1))
    columns = numpy.floor(px[:, 0]).astype(int)
    rows = height - 1 - numpy.floor(px[:, 1]).astype(int)
    seen = pixels[rows, columns] > 127  # white: 1, black: 0
    wrong = int((seen != (value.ravel() > 0.5)).sum())
    tc.show(f"cartopy, cells drawn as {how}, mass points in a cell of the other colour",
            f"{wrong} of {value.size}")
if len(sys.argv) > 1:
    figure.savefig(sys.argv[1])
