// A NetCDF product's file through the products' file helper, and the netCDF library's failures
// with their messages.
#include "products/netcdf_file.h"

#include <netcdf.h>

#include <cerrno>
#include <cstring>

#include "products/child_process.h"
#include "products/output.h"
#include "products/product_file.h"

namespace tavik::products::netcdf {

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

// The file created at path, written by body and closed; a failure reported for label.
bool create_and_write(const std::string& path, const std::string& label,
                      const std::function<void(int ncid)>& body) {
  int ncid = -1;
  try {
    errno = 0;
    check(nc_create(path.c_str(), NC_NETCDF4 | NC_CLOBBER, &ncid), "create");
    body(ncid);
    const int id = ncid;
    ncid = -1;
    check(nc_close(id), "close");
    return true;
  } catch (const Failure& failure) {
    if (ncid >= 0) nc_close(ncid);
    print_failure(label, failure.what());
    return false;
  }
}

}  // namespace

bool write_file(const std::string& target, const std::function<void(int ncid)>& body) {
  ProductFile file(target);
  if (!file.ok()) return file.fail();
  // HDF5 faults, rather than fails, when storage runs short: the library runs in a child.
  const bool written =
      in_child_process([&] { return create_and_write(file.path(), file.label(), body); },
                       file.label(), "the netCDF library");
  return written && file.commit();
}

}  // namespace tavik::products::netcdf
