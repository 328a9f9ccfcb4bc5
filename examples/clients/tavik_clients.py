"""What the example scripts of this folder share: running tavik-grid and the clients in a
directory of their own, and the lines they print.

tavik-grid is taken from the environment variable TAVIK_GRID, else from PATH. A script that
misses a program or a Python module it needs prints "skip: WHY" and ends with status 77; each
figure it shows is a line "name: value" (the name holds no ": ").
"""
import importlib
import os
import shutil
import subprocess
import sys
import tempfile

EXAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "NAMELIST_CONF")


def skip(why):
    print("skip: " + why)
    sys.exit(77)


def need_programs(*names):
    for name in names:
        if shutil.which(name) is None:
            skip(name + " not installed (scripts/install-deps.sh test)")


def need_module(name, package):
    try:
        return importlib.import_module(name)
    except ImportError:
        skip(f"the Python module {name} is not installed (Debian: {package})")


def show(name, value):
    print(f"{name}: {value}", flush=True)


def tavik_grid():
    exe = os.environ.get("TAVIK_GRID") or shutil.which("tavik-grid")
    if exe is None:
        skip("tavik-grid not found: set TAVIK_GRID or put it on PATH")
    return exe


def corner_mesh(b):
    """The (y+1, x+1) mesh of corners that cf_xarray's bounds_to_vertices builds from
    anticlockwise (y, x, 4) bounds b (a numpy array): each cell's first corner, the last
    column's second, the last row's fourth and the last cell's third."""
    import numpy
    return numpy.block([[b[:, :, 0], b[:, -1:, 1]], [b[-1:, :, 3], b[-1:, -1:, 2]]])


def rotated_positions(im, jm, dlmd, dphd, I, J):
    """The rotated longitude and latitude (degrees) of the mass points (I, J), arrays of the
    1-based indices: row J at (J - 1 - (JM - 1) / 2) DPHD, column 2 (I - 1) + (J + 1) mod 2
    counted in DLMD from -(IM - 1) DLMD."""
    tlm = -(im - 1) * dlmd + (2 * (I - 1) + (J + 1) % 2) * dlmd
    tph = (J - 1 - (jm - 1) / 2) * dphd
    return tlm, tph


def namelist(im, jm, dlmd, dphd, tlm0d, tph0d):
    return (f"&parmconf\n im = {im}, jm = {jm}, dlmd = {dlmd}, dphd = {dphd},\n"
            f" tlm0d = {tlm0d}, tph0d = {tph0d}\n/\n")


class Workdir:
    """A fresh directory (removed afterwards) holding NAMELIST_CONF: the shipped example's,
    or the text given."""

    def __init__(self, text=None):
        self._dir = tempfile.TemporaryDirectory(prefix="tavik-clients.")
        self.path = self._dir.name
        if text is None:
            with open(EXAMPLE) as f:
                text = f.read()
        with open(self.file("NAMELIST_CONF"), "w") as f:
            f.write(text)

    def file(self, name):
        return os.path.join(self.path, name)

    def run(self, *command, env=None, check=True):
        """Runs a command here; returns its standard output and error together."""
        full_env = dict(os.environ, **(env or {}))
        r = subprocess.run(command, cwd=self.path, env=full_env, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, text=True)
        if check and r.returncode != 0:
            sys.exit(f"{' '.join(command)} ended with status {r.returncode}:\n{r.stdout}")
        return r.stdout

    def grid(self, *args):
        return self.run(tavik_grid(), *args)
