// A variable of a NetCDF file read whole through the netCDF library, for the tests that check
// the values tavik-grid wrote.
#pragma once

#include <gtest/gtest.h>
#include <netcdf.h>

#include <string>
#include <type_traits>
#include <vector>

namespace tavik_test {

// Every value of the variable, in the file's order, as T (double, or signed char for bytes).
template <typename T = double>
std::vector<T> read_values(const std::string& path, const char* name) {
  int ncid, var, ndims, dims[NC_MAX_VAR_DIMS];
  EXPECT_EQ(nc_open(path.c_str(), NC_NOWRITE, &ncid), NC_NOERR) << path;
  EXPECT_EQ(nc_inq_varid(ncid, name, &var), NC_NOERR) << name;
  nc_inq_varndims(ncid, var, &ndims);
  nc_inq_vardimid(ncid, var, dims);
  std::size_t n = 1;
  for (int d = 0; d < ndims; ++d) {
    std::size_t len;
    nc_inq_dimlen(ncid, dims[d], &len);
    n *= len;
  }
  std::vector<T> v(n);
  if constexpr (std::is_same_v<T, double>) {
    EXPECT_EQ(nc_get_var_double(ncid, var, v.data()), NC_NOERR);
  } else {
    EXPECT_EQ(nc_get_var_schar(ncid, var, v.data()), NC_NOERR);
  }
  nc_close(ncid);
  return v;
}

}  // namespace tavik_test
