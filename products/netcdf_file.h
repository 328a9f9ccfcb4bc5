// What the products in the NetCDF format share (the CF grid file and the SCRIP grid file): a
// failed call of the netCDF library with its message, attributes, and the one path by which
// such a file is created, written and closed, or removed after a failure.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace tavik::products::nc {

// A failed call of the netCDF library, with its message.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Throws a Failure naming what failed unless status is NC_NOERR.
void check(int status, const char* what);

void text_attribute(int ncid, int var, const char* name, const std::string& value);
void double_attribute(int ncid, int var, const char* name, double value);

// Creates target as a NetCDF-4 file, hands it to write (which defines and fills it) and closes
// it; on a failure reports it, removes the partial file and returns false.
bool write_file(const std::string& target, const std::function<void(int ncid)>& write);

}  // namespace tavik::products::nc
