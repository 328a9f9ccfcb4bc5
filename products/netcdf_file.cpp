// The NetCDF products' calls of the netCDF library: checked calls, attributes, and the file's
// creation, close and removal after a failure.
#include "products/netcdf_file.h"

#include <netcdf.h>

#include <cerrno>
#include <cstring>

#include "products/output.h"

namespace tavik::products::nc {

void check(int status, const char* what) {
  if (status == NC_NOERR) return;
  std::string why = std::string(what) + ": " + nc_strerror(status);
  // HDF5 reports a failed write of the file as a generic error; the system's reason is in errno.
  if (status == NC_EHDFERR && errno != 0) why += " (" + std::string(std::strerror(errno)) + ")";
  throw Failure(why);
}

void text_attribute(int ncid, int var, const char* name, const std::string& value) {
  check(nc_put_att_text(ncid, var, name, value.size(), value.c_str()), name);
}

void double_attribute(int ncid, int var, const char* name, double value) {
  check(nc_put_att_double(ncid, var, name, NC_DOUBLE, 1, &value), name);
}

namespace {

// The one place a NetCDF product's file is made.
int create(const std::string& target) {
  int ncid = -1;
  errno = 0;
  check(nc_create(target.c_str(), NC_NETCDF4 | NC_CLOBBER, &ncid), "create");
  return ncid;
}

}  // namespace

bool write_file(const std::string& target, const std::function<void(int ncid)>& write) {
  int ncid = -1;
  try {
    ncid = create(target);
    write(ncid);
    const int id = ncid;
    ncid = -1;
    check(nc_close(id), "close");
    return true;
  } catch (const Failure& failure) {
    if (ncid >= 0) nc_close(ncid);
    fail_and_remove(target, failure.what());
    return false;
  }
}

}  // namespace tavik::products::nc
