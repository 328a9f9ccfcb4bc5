#!/usr/bin/python3
"""CDO and the grid: the grid description as a target, and three traps with what avoids them.

Usage: /usr/bin/python3 cdo_traps.py      (tavik-grid from TAVIK_GRID or PATH; cdo, ncdump)

On the shipped example's grid (and, for the legacy values, a domain over the North Pole):

1. `cdo remapbil,grid.txt` onto `tavik-grid --griddes=grid.txt` carries the grid mapping
   rotated_pole, and gives the same field as the remap onto the NetCDF file.
2. `cdo gridarea` computes the cells' areas on a sphere of its own radius, 6371000 m, not the
   file's earth_radius 6371229 m, unless PLANET_RADIUS is set: the radius each total implies,
   against the spherical excess of the cells worked out here from their corners.
3. `cdo remapnn` and `remapdis` back onto a global grid fill every global cell, also those far
   from the domain, unless REMAP_EXTRAPOLATE=off: the cells filled, against the global cells
   whose centre lies in one of the grid's cells (worked out here in rotated coordinates).
4. `--values=legacy` near a pole: NaN longitudes, which `cdo verifygrid` reports (cells with
   their centre on their corners) and `remapbil` answers with distance weighting; the default
   `--values=double` has none.
"""
import math
import re

import tavik_clients as tc

tc.need_programs("cdo", "ncdump")
numpy = tc.need_module("numpy", "python3-numpy")
netCDF4 = tc.need_module("netCDF4", "python3-netcdf4")


def cdo(w, *args, env=None):
    return w.run("cdo", "-s", *args, env=env)


def grid_mapping(w, path):
    header = w.run("ncdump", "-h", path)
    found = re.search(r'topo:grid_mapping = "([^"]*)"', header)
    return found.group(1) if found else "none"


def description_as_target(w):
    cdo(w, "-f", "nc", "remapbil,grid.txt", "-topo,r360x180", "by_description.nc")
    cdo(w, "-f", "nc", "remapbil,grid.nc", "-topo,r360x180", "by_file.nc")
    tc.show("remapbil onto grid.txt, grid mapping", grid_mapping(w, "by_description.nc"))
    tc.show("remapbil onto grid.nc, grid mapping", grid_mapping(w, "by_file.nc"))
    differ = w.run("cdo", "diffn", "by_description.nc", "by_file.nc")
    tc.show("the two fields differ", "yes" if "differ" in differ else "no")


def total_area(w, radius=None):
    env = {"PLANET_RADIUS": str(radius)} if radius is not None else None
    out = cdo(w, "outputtab,value", "-fldsum", "-gridarea", "grid.nc", env=env)
    return float(out.split()[-1])


def spherical_excess(w):
    """The cells' area on the unit sphere: each diamond as two triangles of great circles."""
    grid = netCDF4.Dataset(w.file("grid.nc"))
    lat = numpy.radians(numpy.asarray(grid["lat_bnds"][:]))
    lon = numpy.radians(numpy.asarray(grid["lon_bnds"][:]))
    v = numpy.stack([numpy.cos(lat) * numpy.cos(lon), numpy.cos(lat) * numpy.sin(lon),
                     numpy.sin(lat)], axis=-1)

    def triangle(a, b, c):  # Oosterom and Strackee
        dot = lambda p, q: numpy.einsum("...i,...i", p, q)
        return 2 * numpy.arctan2(dot(a, numpy.cross(b, c)),
                                 1 + dot(a, b) + dot(b, c) + dot(c, a))

    s, e, n, west = (v[..., k, :] for k in range(4))
    return float((triangle(s, e, n) + triangle(s, n, west)).sum())


def area_radius(w):
    unit = spherical_excess(w)
    cdo_unit = total_area(w, 1)
    tc.show("gridarea on the unit sphere / spherical excess of the cells - 1",
            f"{cdo_unit / unit - 1:.1e}")
    tc.show("gridarea, radius its total implies", f"{math.sqrt(total_area(w) / unit):.3f}")
    tc.show("gridarea with PLANET_RADIUS=6371229, radius its total implies",
            f"{math.sqrt(total_area(w, 6371229) / unit):.3f}")


def grid_parameters(w):
    """The six parameters of grid.nc, its global attributes (the steps in single precision)."""
    grid = netCDF4.Dataset(w.file("grid.nc"))
    return {name: grid.getncattr(name) for name in ("IM", "JM", "DLMD", "DPHD", "TLM0D", "TPH0D")}


def global_cells_in_the_domain(p):
    """The centres of the 1-degree global grid that lie in a cell of the E grid: in rotated
    lattice units the cells are squares about the mass points, turned by 45 degrees."""
    lon, lat = numpy.meshgrid(numpy.arange(-179.5, 180.0), numpy.arange(-89.5, 90.0))
    lam, phi = numpy.radians(lon - float(p["TLM0D"])), numpy.radians(lat)
    s0, c0 = math.sin(math.radians(p["TPH0D"])), math.cos(math.radians(p["TPH0D"]))
    x, y, z = numpy.cos(phi) * numpy.cos(lam), numpy.cos(phi) * numpy.sin(lam), numpy.sin(phi)
    tlm = numpy.degrees(numpy.arctan2(y, x * c0 + z * s0))
    tph = numpy.degrees(numpy.arcsin(numpy.clip(z * c0 - x * s0, -1, 1)))
    im, jm, dlmd, dphd = int(p["IM"]), int(p["JM"]), float(p["DLMD"]), float(p["DPHD"])
    u = (tlm + (im - 1) * dlmd) / dlmd        # column: 2 (I - 1) + (J + 1) mod 2
    v = (tph + (jm - 1) / 2 * dphd) / dphd    # row: J - 1
    a, b = numpy.rint((u + v) / 2), numpy.rint((u - v) / 2)
    J = a - b + 1
    I = (a + b - numpy.mod(J - 1, 2)) / 2 + 1
    return int(((J >= 1) & (J <= jm) & (I >= 1) & (I <= im)).sum())


def filled(w, operator, env=None):
    line = cdo(w, "info", f"-{operator},r360x180", "-selname,I", "grid.nc", env=env)
    fields = line.splitlines()[1].split()
    return int(fields[5]) - int(fields[6])  # Gridsize - Miss


def back_to_global(w):
    tc.show("global 1-degree cells whose centre lies in the domain's cells",
            global_cells_in_the_domain(grid_parameters(w)))
    for operator in ("remapnn", "remapdis"):
        tc.show(f"{operator} onto r360x180, cells filled", filled(w, operator))
        tc.show(f"{operator} onto r360x180 with REMAP_EXTRAPOLATE=off, cells filled",
                filled(w, operator, {"REMAP_EXTRAPOLATE": "off"}))


def legacy_near_the_pole():
    w = tc.Workdir(tc.namelist(200, 300, 0.2, 0.2, 20.0, 80.0))
    for values in ("legacy", "double"):
        said = w.grid(f"--netcdf={values}.nc", f"--values={values}")
        tc.show(f"--values={values}, tavik-grid says", said.strip() or "nothing")
        verify = w.run("cdo", "verifygrid", f"{values}.nc")
        found = re.search(r"(\d+) cells have their center point located on their corners", verify)
        tc.show(f"--values={values}, cells with their centre on their corners",
                found.group(1) if found else 0)
        remap = w.run("cdo", "-s", "-f", "nc", f"remapbil,{values}.nc", "-topo,r360x180",
                      f"topo_{values}.nc")
        tc.show(f"--values={values}, remapbil falls back to distance weighting",
                "yes" if "distance-weighted" in remap else "no")


w = tc.Workdir()
w.grid("--netcdf=grid.nc", "--griddes=grid.txt")
description_as_target(w)
area_radius(w)
back_to_global(w)
legacy_near_the_pole()
