#!/usr/bin/python3
"""xarray, cf_xarray and xESMF with the grid's cells: the (y, x, 4) bounds are the cells; a
shared (y+1, x+1) corner mesh built from them is not.

Usage: /usr/bin/python3 xarray_cells.py      (tavik-grid from TAVIK_GRID or PATH; cdo)

On the shipped example's grid:

1. xarray opens the file: lat and lon (y, x), their bounds lat_bnds and lon_bnds (y, x, 4),
   the four corners of each cell anticlockwise from the south one.
2. cf_xarray's bounds_to_vertices turns such bounds into a (y+1, x+1) mesh of corners shared
   by neighbouring cells, taking each cell's first corner and, along the last row and column,
   the others. On the staggered E grid neighbouring cells share no such mesh (the cells of a
   row are diamonds whose east and west corners are the row's own velocity points): the cells
   the mesh makes are wrong for all but one row. Counted here with cf_xarray when it can be
   imported, else with the same rule in numpy. xESMF's conservative regridding and pcolormesh
   with corners use such a mesh.
3. What that costs a conservative remap: CDO's remapcon onto the mesh's cells (a grid
   description of them) against remapcon onto the true cells, for CDO's global topography.
4. What avoids it: conservative weights from CDO (`cdo gencon,grid.nc`), which reads each
   cell's four corners, applied in Python as a sparse matrix give CDO's own remapcon. With
   xESMF importable, its conservative regridding onto the mesh is compared with remapcon too
   (xESMF and cf_xarray are not in Debian 12; pip install xesmf cf_xarray).
"""
import tavik_clients as tc

tc.need_programs("cdo")
numpy = tc.need_module("numpy", "python3-numpy")
xarray = tc.need_module("xarray", "python3-xarray")
tc.need_module("netCDF4", "python3-netcdf4")
scipy_sparse = tc.need_module("scipy.sparse", "python3-scipy")


def corner_mesh(bounds):
    """The (y+1, x+1) mesh of bounds_to_vertices of counterclockwise bounds: cf_xarray's own,
    else the same rule in numpy (tavik_clients.corner_mesh)."""
    try:
        import cf_xarray
        return cf_xarray.bounds_to_vertices(bounds, "nv").values, "cf_xarray"
    except ImportError:
        return tc.corner_mesh(bounds.values), "numpy"


def cells_of(mesh):
    """The cells of a corner mesh, (y, x, 4), anticlockwise."""
    return numpy.stack([mesh[:-1, :-1], mesh[:-1, 1:], mesh[1:, 1:], mesh[1:, :-1]], axis=-1)


def write_description(path, lat, lon, lat_cells, lon_cells):
    """A CDO grid description of curvilinear cells."""
    def values(a):
        return "\n".join(" ".join(repr(float(v)) for v in a.ravel()[k:k + 8])
                         for k in range(0, a.size, 8))
    jm, im = lat.shape
    with open(path, "w") as f:
        f.write(f"gridtype = curvilinear\ngridsize = {im * jm}\nxsize = {im}\nysize = {jm}\n"
                "nvertex = 4\n")
        for name, a in (("xvals", lon), ("xbounds", lon_cells), ("yvals", lat),
                        ("ybounds", lat_cells)):
            f.write(f"{name} =\n{values(a)}\n")


def remapped(w, target, name):
    w.run("cdo", "-s", "-f", "nc", f"remapcon,{target}", "field.nc", name)
    return numpy.asarray(xarray.open_dataset(w.file(name))["topo"].values, dtype=float)


def mesh_costs(w, ds, lat_cells, lon_cells):
    write_description(w.file("mesh.txt"), ds.lat.values, ds.lon.values, lat_cells, lon_cells)
    true = remapped(w, "grid.nc", "on_cells.nc")
    mesh = remapped(w, "mesh.txt", "on_mesh.nc")
    off = numpy.abs(mesh - true)
    tc.show("remapcon onto the mesh's cells, cells without a value", int(numpy.isnan(mesh).sum()))
    tc.show("remapcon onto the mesh's cells, cells off by more than 1 m",
            int((off > 1).sum()))
    tc.show("remapcon onto the mesh's cells, largest difference in m", f"{numpy.nanmax(off):.0f}")
    return true


def cdo_weights(w, true):
    w.run("cdo", "-s", "gencon,grid.nc", "field.nc", "weights.nc")
    weights = xarray.open_dataset(w.file("weights.nc"))
    source = xarray.open_dataset(w.file("field.nc"))["topo"].values.astype(float).ravel()
    matrix = scipy_sparse.csr_matrix(
        (weights["remap_matrix"].values[:, 0],
         (weights["dst_address"].values - 1, weights["src_address"].values - 1)),
        shape=(weights.sizes["dst_grid_size"], weights.sizes["src_grid_size"]))
    applied = (matrix @ source).reshape(true.shape)
    tc.show("CDO's conservative weights applied with scipy, largest difference from remapcon "
            "in m", f"{numpy.abs(applied - true).max():.4f}")


def xesmf_onto_mesh(w, ds, lat_mesh, lon_mesh, true):
    try:
        import xesmf
    except ImportError:
        tc.show("xESMF", "not installed (not in Debian 12: pip install xesmf)")
        return
    field = xarray.open_dataset(w.file("field.nc"))
    lon, lat = field.lon.values, field.lat.values
    step = float(lon[1] - lon[0])
    source = xarray.Dataset({"lon": ("lon", lon), "lat": ("lat", lat),
                             "lon_b": ("lon_b", numpy.append(lon - step / 2, lon[-1] + step / 2)),
                             "lat_b": ("lat_b", numpy.clip(numpy.append(lat - step / 2,
                                                                        lat[-1] + step / 2),
                                                           -90, 90))})
    target = xarray.Dataset({"lat": (("y", "x"), ds.lat.values), "lon": (("y", "x"), ds.lon.values),
                             "lat_b": (("y_b", "x_b"), lat_mesh),
                             "lon_b": (("y_b", "x_b"), lon_mesh)})
    regridder = xesmf.Regridder(source, target, "conservative")
    out = numpy.asarray(regridder(field["topo"].astype(float)).values)
    off = numpy.abs(out - true)
    tc.show("xESMF conservative onto the mesh, cells off from remapcon by more than 1 m",
            int((off > 1).sum()))


w = tc.Workdir()
w.grid("--netcdf=grid.nc")
w.run("cdo", "-s", "-f", "nc", "topo,r360x180", "field.nc")
ds = xarray.open_dataset(w.file("grid.nc"))
tc.show("xarray, lat", f"{ds.lat.dims} {ds.lat.shape}")
tc.show("xarray, lat_bnds", f"{ds.lat_bnds.dims} {ds.lat_bnds.shape}")
lat_mesh, by = corner_mesh(ds.lat_bnds)
lon_mesh, _ = corner_mesh(ds.lon_bnds)
lat_cells, lon_cells = cells_of(lat_mesh), cells_of(lon_mesh)
wrong = (numpy.abs(lat_cells - ds.lat_bnds.values).max(axis=-1) > 1e-9) | (
    numpy.abs(lon_cells - ds.lon_bnds.values).max(axis=-1) > 1e-9)
tc.show(f"corner mesh {lat_mesh.shape} by {by}, cells wrong", f"{int(wrong.sum())} of {wrong.size}")
true = mesh_costs(w, ds, lat_cells, lon_cells)
cdo_weights(w, true)
xesmf_onto_mesh(w, ds, lat_mesh, lon_mesh, true)
