// A NetCDF-4 product's file: created through a ProductFile (a temporary beside the target,
// renamed over it once the library has closed it whole), and the failure of a library call as
// an exception that ends the product with the library's message, and attributes. Every
// NetCDF-writing product (the CF grid file, the SCRIP grid file) writes its file through
// write_file.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace tavik::products::netcdf {

// A failed call of the netCDF library, with its message.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Throws a Failure "WHAT: the library's message" unless status is NC_NOERR.
void check(int status, const char* what);

void text_attribute(int ncid, int var, const char* name, const std::string& value);
void double_attribute(int ncid, int var, const char* name, double value);

// Creates a NetCDF-4 file for target, hands its id to body (which defines and writes
// everything, throwing a Failure when a call fails), closes it and puts it under the target's
// name. The library runs in a child process (products/child_process.h). A failure is reported
// naming the target, which is left as it was; false then.
bool write_file(const std::string& target, const std::function<void(int ncid)>& body);

}  // namespace tavik::products::netcdf
