// Internals of the list-directed writer, reachable by tests: the record pieces as the writer
// hands them to the stream of the statement in progress.
#pragma once

#include <cstdint>

namespace textio::detail {

// Puts n characters into the current record (a new one when they would pass column 79).
void write_item(const char* text, int32_t n);
// Ends the current record with a newline unless it has just been ended.
void write_record();

}  // namespace textio::detail
