// The text I/O layer as the run sequence sees it: one call per step of a statement.
// Every operation either completes or ends the run with a failure report (status 127).
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavik::textio {

// ---- Statement location (failure reports name the last one set) --------------------------
void set_statement_location(int32_t line, const char* source, std::size_t source_len);

// ---- Connect and rewind -------------------------------------------------------------------
// A specifier of the connect statement: absent (text == nullptr) or a text with its length.
struct Specifier {
  const char* text = nullptr;
  std::size_t len = 0;
  bool given() const { return text != nullptr; }
};

struct OpenSpecifiers {
  Specifier file, status, access, form, action, blank, delim, pad, position, dispose;
  bool recl_given = false;
  int64_t recl = 0;
};

void open_unit(int32_t unit, const OpenSpecifiers& specifiers);
void rewind_unit(int32_t unit);

// Flushes and closes every unit (most recently connected first) and ends the process.
[[noreturn]] void end_run(int status);

// ---- Namelist input -----------------------------------------------------------------------
enum class ItemKind { integer32, real32 };

struct NamelistItem {
  const char* name;  // lower case
  ItemKind kind;
  void* storage;  // int32_t* or float*
};

struct NamelistGroup {
  const char* name;  // lower case
  std::size_t name_len;
  const NamelistItem* items;
  std::size_t count;
};

void namelist_read(int32_t unit, const NamelistGroup& group);

// ---- Coordinate fields --------------------------------------------------------------------
// Storage for count elements of element_size bytes; a count below 1 yields valid empty storage.
// Never released before the process ends.
void* allocate_field(int64_t count, int64_t element_size);

// ---- Format-directed output ---------------------------------------------------------------
void format_compile(const char* text, std::size_t len);
void format_write_begin(int32_t unit);
void format_write_chars(const char* text, std::size_t len);
void format_write_int(int32_t value);
void format_write_real(float value);
void format_write_end();

// ---- List-directed output -----------------------------------------------------------------
void list_write_begin(int32_t unit);
void list_write_int(int32_t value);
void list_write_real(float value);
void list_write_end();

// The records of count list-directed write statements on the unit, one after another in text,
// each size characters as those statements would write them (textio/list_record.h), all at
// the statement location last set: handed to the unit as the statements would hand them. False,
// with nothing done, when the unit's records do not go to a record area (its file keeps the
// stream's road, or its first record is not written yet): the caller then issues the
// statements themselves.
bool list_write_records(int32_t unit, const char* text, int64_t count, std::size_t size);

// Whether the text layer may start helper threads of its own (the record files' writeback): only
// for a run that asked for threads, so that a run of one thread is one thread. Off by default.
void allow_helper_threads(bool allowed);

}  // namespace tavik::textio
