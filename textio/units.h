// The unit table: connections of unit numbers to files and standard streams.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "textio/textio.h"

namespace tavik::textio {

enum class Access { sequential, direct, stream };
enum class Form { formatted, unformatted };
enum class Action { read, write, readwrite };
enum class BlankMode { null, zero };
enum class DelimMode { none, apostrophe, quote };
enum class Position { asis, rewind, append };
enum class Direction { none, read, write };
enum class AsyncState { none, pending, active };

// What a connect statement or a default connection fixes of a connection, kept unchanged by
// the record afterwards (a reconnection to the same file updates the blank mode and position).
struct ConnectionProperties {
  bool delete_at_close = false;
  Access access = Access::sequential;
  Form form = Form::formatted;
  Action action = Action::readwrite;
  BlankMode blank = BlankMode::null;
  DelimMode delim = DelimMode::none;
  bool pad = true;
  Position position = Position::asis;
  int64_t recl = 0;  // direct access only
};

struct Connection : ConnectionProperties {
  int32_t unit = 0;
  std::FILE* stream = nullptr;
  std::string
      name;  // as opened, after trimming; "stdin ", "stdout ", "stderr " for the standard units
  int64_t record_number = 0;
  Direction last_direction = Direction::none;
  AsyncState async = AsyncState::none;
  bool truncate_pending = false;
  bool device = false;
  bool eof_seen = false;
  bool named = true;
  bool standard = false;
  bool area_tried = false;  // the record sink has looked at the connection (textio/record_sink.h)
};

// Connects the unit by default when needed, checks it, applies the truncate-pending and
// record-number rules; failures end the run under the statement already begun.
Connection& prepare_transfer(int32_t unit, Form form, Direction direction);

// The connection of a unit, or nullptr.
Connection* find_unit(int32_t unit);

// The file a unit is connected to by default, when a transfer finds it unconnected.
std::string default_file_name(int32_t unit);

}  // namespace tavik::textio
