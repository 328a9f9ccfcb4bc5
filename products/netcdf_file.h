// A NetCDF-4 product's file: created through a ProductFile (a temporary beside the target,
// renamed over it once the library has closed it whole), and the failure of a library call as
// an exception that ends the product with the library's message, and what the NetCDF products
// define alike: attributes, chunked variables, the rotated pole, the global attributes. Every
// NetCDF-writing product (the CF grid file in either layout, the SCRIP grid file) writes its
// file through write_file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "products/product.h"

namespace tavik::products::netcdf {

// A failed call of the netCDF library, with its message.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Throws a Failure "WHAT: the library's message" unless status is NC_NOERR.
void check(int status, const char* what);

void text_attribute(int ncid, int var, const char* name, const std::string& value);
void double_attribute(int ncid, int var, const char* name, double value);

// A latitude (or longitude) variable's CF attributes: its standard name, "latitude of the
// POINT" as its long name, and its units.
void position_attributes(int ncid, int var, bool latitude, const std::string& point);

// The legacy coordinates lat and lon: NaN where the single-precision transform loses the
// longitude (near the poles), declared as CF's missing value (_FillValue = NaN) when the
// settings take the legacy values.
void declare_legacy_nan(int ncid, int lat, int lon, const Settings& settings);

// The chunk shape of a variable of rows x columns points: what the command line gave, else whole
// rows (at most 2^18 points across) and about 2^18 points per chunk, which keeps each chunk of
// the bounds near 8 MiB.
void chunk_shape(std::size_t rows, std::size_t columns, const Settings& settings,
                 std::size_t& chunk_rows, std::size_t& chunk_columns);

// Rows per band of a variable of rows x columns points: about per_band, in whole rows of its
// chunks (chunk_shape), one chunk row at least, so that every chunk is written whole, once.
int64_t band_rows_in_chunks(std::size_t rows, std::size_t columns, const Settings& settings,
                            int64_t per_band);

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

// Creates a NetCDF-4 file for target, hands its id to body (which defines and writes
// everything, throwing a Failure when a call fails), closes it and puts it under the target's
// name. The library runs in a child process (products/child_process.h). A failure is reported
// naming the target, which is left as it was; false then.
bool write_file(const std::string& target, const std::function<void(int ncid)>& body);

}  // namespace tavik::products::netcdf
