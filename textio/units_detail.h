// Inside the unit table: what connecting a unit and the end of the run need of it.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "textio/units.h"

namespace tavik::textio::detail {

// Creates the standard units at the layer's first use (and makes sure descriptors 0 to 2 are
// open, so that no file of the run is ever opened on one of them).
extern bool standard_units_ready;
void create_standard_units();
inline void ensure_standard_units() {
  if (!standard_units_ready) create_standard_units();
}

// Whether a file (by device and inode) is one that holds a closed standard descriptor.
bool is_closed_standard_descriptor(const struct stat& st);

// The table from its head: index 0 is the most recently connected unit.
std::size_t unit_count();
Connection& unit_at(std::size_t index);
// Puts a new connection at the head of the table.
Connection& insert_unit(std::unique_ptr<Connection> connection);
// Takes a connection out of the table; the caller then owns it.
std::unique_ptr<Connection> remove_unit(const Connection& connection);

enum class Status { old, new_file, replace, scratch, unknown };

// The resolved properties of a connection to be made.
struct ConnectRequest : ConnectionProperties {
  Specifier file;  // absent: the default name of the unit
  Status status = Status::unknown;
  // The default connection of a unit for a write statement: a FIFO is opened for writing only,
  // and the file must not be the file of another unit, nor a closed standard descriptor.
  bool default_write = false;
};

// Connects the unit under the statement already begun; failures end the run.
Connection& connect_unit(int32_t unit, const ConnectRequest& request);

}  // namespace tavik::textio::detail
