// The files of a tavik-grid request that must be distinct: the configuration files, the
// stations --locate reads (standard input too, when it is a file), every product's target and
// standard output when a product writes there; of --design, the file of its area and the
// namelist's target (or standard output). Two of them that are one file would overwrite each
// other (or the input) and still end with status 0.
#pragma once

#include "app/grid_request.h"

namespace tavik::app {

// A usage error (status 2, before anything is read or written) naming both options when two
// of the request's files are one: existing regular files compared by device and inode (every
// name of a file counts, links included), names not yet taken by the file they would reach.
// FIFOs and devices may be shared, and so may standard output by several products.
void refuse_shared_files(const GridRequest& request);

}  // namespace tavik::app
