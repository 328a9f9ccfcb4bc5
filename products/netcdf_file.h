// What the NetCDF products share: a failed call of the netCDF library and its message, text and
// number attributes, the chunk shape, the rotated pole as CF's grid mapping, the global
// attributes that name the grid, and the file's one creation, close and removal on failure.
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>

#include "products/product.h"

namespace tavik::products {

// A failed call of the netCDF library, with its message.
struct NetcdfFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Throws NetcdfFailure for a status other than NC_NOERR, naming `what` and the library's reason
// (and the system's, behind a failed write of HDF5).
void check(int status, const char* what);

void text_attribute(int ncid, int var, const char* name, const std::string& value);
void double_attribute(int ncid, int var, const char* name, double value);

// The chunk shape of a variable of rows x columns points: what the command line gave, else whole
// rows (at most 2^18 points across) and about 2^18 points per chunk, which keeps each chunk of
// the bounds near 8 MiB.
void chunk_shape(std::size_t rows, std::size_t columns, const Settings& settings,
                 std::size_t& chunk_rows, std::size_t& chunk_columns);

// A variable on dims (rank 2 or 3, its last dimension 4 for rank 3) in chunks of the given
// shape, deflated at the settings' level; returns its id.
int define_chunked(int ncid, const char* name, int type, int rank, const int* dims,
                   const std::size_t* chunks, const Settings& settings);

// The scalar variable rotated_pole: CF's grid mapping of the rotated pole, under the names CF
// gives its attributes; returns its id.
int define_rotated_pole(int ncid, const Grid& grid);

// The global attributes: Conventions, title, source, which coordinate values, and the six
// parameters in their namelist types.
void define_globals(int ncid, const Grid& grid, const Settings& settings, const char* conventions,
                    const char* title);

// Creates target as a NetCDF-4 file and hands it to `body` (which defines and writes it), then
// closes it; on any failure says why, removes what was left and returns false.
bool write_netcdf_file(const std::string& target, const std::function<void(int ncid)>& body);

}  // namespace tavik::products
