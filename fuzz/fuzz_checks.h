// The properties the fuzz targets check, shared with the regression test that replays every
// input the fuzzers have found. Each check runs one input through the text I/O layer in
// process, with the fatal end of a statement replaced by one that hands control back, and
// returns an empty text when every property holds, or what went wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavik_fuzz {

// The bytes as the whole content of NAMELIST_CONF in the working directory, read as the group
// parmconf through the connect, rewind and namelist read statements of a run.
std::string check_namelist(const uint8_t* data, std::size_t size);

// The bytes as a format text, compiled, then one formatted write statement on unit 100 (the
// file fort.100 in the working directory) with one item for each data edit descriptor.
std::string check_format_compile(const uint8_t* data, std::size_t size);

// Fuzz targets only: makes a fresh private directory the working directory, once per process;
// it is removed at exit.
void enter_private_directory();

}  // namespace tavik_fuzz
