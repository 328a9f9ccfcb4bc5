// A NetCDF product's file through the products' file helper, and the netCDF library's failures
// with their messages.
#include "products/netcdf_file.h"

#include <netcdf.h>

#include <cerrno>
#include <cstring>

#include "products/product_file.h"

namespace tavik::products::netcdf {

void check(int status, const char* what) {
  if (status == NC_NOERR) return;
  std::string why = std::string(what) + ": " + nc_strerror(status);
  // HDF5 reports a failed write of the file as a generic error; the system's reason is in errno.
  if (status == NC_EHDFERR && errno != 0) why += " (" + std::string(std::strerror(errno)) + ")";
  throw Failure(why);
}

bool write_file(const std::string& target, const std::function<void(int ncid)>& body) {
  ProductFile file(target);
  if (!file.ok()) return file.fail();
  int ncid = -1;
  try {
    errno = 0;
    check(nc_create(file.path().c_str(), NC_NETCDF4 | NC_CLOBBER, &ncid), "create");
    body(ncid);
    const int id = ncid;
    ncid = -1;
    check(nc_close(id), "close");
  } catch (const Failure& failure) {
    if (ncid >= 0) nc_close(ncid);
    return file.fail(failure.what());
  }
  return file.commit();
}

}  // namespace tavik::products::netcdf
