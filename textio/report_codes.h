// The codes of the message table that the layer raises. A code of 200 and above indexes the
// table errtxt (code - 200); a code below 200 is the host's error number, raised through
// report_host_error.
#pragma once

#include <cstdint>

namespace tavik::textio {

enum class Code : int32_t {
  illegal_specifier = 201,          // "illegal value for specifier"
  conflicting_specifiers = 202,     // "conflicting specifiers"
  record_length_missing = 203,      // "record length must be specified"
  read_only_file = 204,             // "illegal use of a read-only file"
  scratch_and_keep = 205,           // "'SCRATCH' and 'SAVE'/'KEEP' both specified"
  named_scratch = 206,              // "attempt to open a named file as 'SCRATCH'"
  already_connected = 207,          // "file is already connected to another unit"
  new_file_exists = 208,            // "'NEW' specified for file which already exists"
  old_file_missing = 209,           // "'OLD' specified for file which does not exist"
  no_memory = 210,                  // "dynamic memory allocation failed"
  invalid_file_name = 211,          // "invalid file name"
  invalid_unit = 212,               // "invalid unit number"
  read_on_write_only = 214,         // "READ not allowed for write-only file"
  form_conflict = 215,              // "formatted/unformatted file conflict"
  format_syntax = 221,              // "syntax error in format string"
  format_unbalanced = 222,          // "unbalanced parentheses in format string"
  lexical_error = 225,              // "lexical error-- unknown token type"
  unknown_descriptor_letter = 226,  // "unrecognized edit descriptor letter in format"
  eof_before_group = 228,           // "end of file reached without finding group"
  eof_in_group = 229,               // "end of file reached while processing group"
  conversion_error = 231,           // "error on data conversion"
  too_many_constants = 233,         // "too many constants to initialize group item"
  invalid_descriptor = 234,         // "invalid edit descriptor"
  descriptor_type_mismatch = 235,   // "edit descriptor does not match item type"
  not_a_member = 239,               // "entity name is not member of group"
  no_left_parenthesis = 240,        // "no initial left parenthesis in format string"
  format_unexpected_end = 241,      // "unexpected end of format string"
  name_expected = 244,              // "syntax error - entity name expected"
  group_syntax = 245,               // "syntax error within group definition"
  infinite_format_scan = 246,       // "infinite format scan for edit descriptor"
  illegal_f_descriptor = 249,       // "error in format - illegal E, F, G or D descriptor"
  number_missing = 250,             // "error in format - number missing after '.', '-', or '+'"
  illegal_format_character = 251,   // "illegal character in format string"
  after_end_of_file = 252,          // "operation attempted after end of file"
};

constexpr int32_t code_value(Code code) {
  return static_cast<int32_t>(code);
}

}  // namespace tavik::textio
