// Reading back a product in the NetCDF format with the netCDF library: a whole variable as
// doubles, integers or bytes; a CSV product against the NetCDF file's variables.
#pragma once

#include <gtest/gtest.h>
#include <netcdf.h>

#include <string>
#include <type_traits>
#include <vector>

#include "grid_support.h"

namespace tavik_test {

// Every value of the variable name of the file at path, in the file's order, as T (double,
// int, or signed char for bytes).
template <typename T>
std::vector<T> read_variable(const std::string& path, const char* name) {
  int ncid, var, ndims, dims[NC_MAX_VAR_DIMS];
  std::vector<T> v;
  if (nc_open(path.c_str(), NC_NOWRITE, &ncid) != NC_NOERR) {
    ADD_FAILURE() << "cannot open " << path;
    return v;
  }
  EXPECT_EQ(nc_inq_varid(ncid, name, &var), NC_NOERR) << name << " in " << path;
  nc_inq_varndims(ncid, var, &ndims);
  nc_inq_vardimid(ncid, var, dims);
  std::size_t n = 1;
  for (int d = 0; d < ndims; ++d) {
    std::size_t len;
    nc_inq_dimlen(ncid, dims[d], &len);
    n *= len;
  }
  v.resize(n);
  int status;
  if constexpr (std::is_same_v<T, int>) {
    status = nc_get_var_int(ncid, var, v.data());
  } else if constexpr (std::is_same_v<T, signed char>) {
    status = nc_get_var_schar(ncid, var, v.data());
  } else {
    status = nc_get_var_double(ncid, var, v.data());
  }
  EXPECT_EQ(status, NC_NOERR) << name << " in " << path;
  nc_close(ncid);
  return v;
}

inline std::vector<double> read_doubles(const std::string& path, const char* name) {
  return read_variable<double>(path, name);
}

// The CSV product at csv holds, after the header given, a line per point of the NetCDF product
// at nc in the file's order (IM points a row): its indices and, column by column, the same
// doubles as the file's variables.
inline void expect_csv_holds(const std::string& csv, const std::string& nc, int IM,
                             const std::string& header, const std::vector<const char*>& columns) {
  const Csv read = read_csv(read_file(csv));
  EXPECT_EQ(read.header, header);
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const std::vector<double> values = read_doubles(nc, columns[c]);
    ASSERT_EQ(read.rows.size(), values.size()) << columns[c];
    for (std::size_t k = 0; k < values.size(); ++k) {
      const Csv::Row& row = read.rows[k];
      ASSERT_EQ(row.values.size(), columns.size()) << k;
      EXPECT_EQ(row.i, int(k % std::size_t(IM)) + 1) << k;
      EXPECT_EQ(row.j, int(k / std::size_t(IM)) + 1) << k;
      EXPECT_EQ(row.values[c], values[k]) << columns[c] << " at " << k;
    }
  }
}

}  // namespace tavik_test
