// The record sink: the one road of a record file's list-directed records to the system. While
// only list-directed writes to one unit run, the records of that unit collect in a large area
// (256 KiB to 1 MiB) that goes to the file in large writes; every outcome is that of the
// stream's own road of writes of its buffer size, and before anything else happens the sink
// hands the stream exactly the state that road would have left. The sink owns, for the unit,
// the stream's writes, the area, the table that maps bytes back to their statements and the
// attribution of a failing write to the statement that meets it on the stream's road.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/units.h"

namespace tavik::textio::detail {

// The kind of every statement whose records the sink takes.
inline constexpr char kListWrite[] = "list-directed write";

// The unit whose records are in the area, or nullptr: at most one unit at a time.
extern Connection* g_area_unit;

// Takes the area for c at the unit's first list-directed write when c's file can take it (a
// regular file, written from its start through a fully buffered stream that can write, and the
// area's storage obtainable); true when it is taken.
bool take_record_area(Connection& c);

// At the start of a list-directed write on c, after the transfer is prepared: whether the
// statement's text goes to the area.
inline bool records_to_area(Connection& c) {
  if (g_area_unit == &c) return true;
  if (c.area_tried) return false;
  c.area_tried = true;
  return take_record_area(c);
}

// The n characters of the list-directed write in progress (its record number the connection's,
// its location the last one set), into the area.
void put_record_text(const char* text, std::size_t n);

// The records of count list-directed writes, each size characters, one after another in text:
// record numbers from the connection's + 1 on, all at the location last set. The connection's
// record number is then the last one's.
void put_records(const char* text, int64_t count, std::size_t size);

// Hands the area over: every block that a later byte follows goes to the system, the last
// block to the stream (pending there as on the stream's road), and the area is given up. A
// failing write ends the run with the report of the statement that met it on that road.
void settle_records();

// Before any statement but a list-directed write on the area's unit, before a failure report,
// the storage handler and the end of the run.
inline void settle_records_before(const char* kind, int32_t unit) {
  if (g_area_unit != nullptr && !(kind == kListWrite && unit == g_area_unit->unit)) [[unlikely]]
    settle_records();
}
inline void settle_records_now() {
  if (g_area_unit != nullptr) [[unlikely]]
    settle_records();
}

// Gives the area up without reports, and its storage (the tests' reset of the unit table):
// whatever can be written goes to the stream.
void abandon_records();

}  // namespace tavik::textio::detail
