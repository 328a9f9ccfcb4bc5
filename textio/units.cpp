// The unit table: the standard units, finding a unit, the preparation of every transfer and the
// rewind statement.
#include "textio/units.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "textio/record_sink.h"
#include "textio/report.h"
#include "textio/testing.h"
#include "textio/units_detail.h"

namespace tavik::textio {
namespace detail {

bool standard_units_ready = false;

namespace {

struct UnitTable {
  std::vector<std::unique_ptr<Connection>> head_first;  // most recently connected first
  Connection* last_found = nullptr;                     // the unit the last look-up found
};

UnitTable table;

// The pipe that stands in for the closed standard descriptors (its two ends are one file), when
// one does: the run must treat a record file that resolves to it (/dev/stdin, /dev/fd/N,
// /proc/self/fd/N) as that closed descriptor.
struct Placeholder {
  bool held = false;
  dev_t dev = 0;
  ino_t ino = 0;
};
Placeholder placeholder;

// A closed standard descriptor gets an end of a pipe of its own, opened so that its use fails
// with EBADF as a closed descriptor would: standard input the write end (reads fail), standard
// output and error the read end (writes fail). A file connected later can then never take one
// of these numbers; and the pipe, unlike the null device, is a file of its own, so that a
// record file whose name reaches it (/dev/stdout, /dev/fd/1) is recognised by its inode.
// Should no pipe be had, the null device holds the descriptor instead.
void occupy_closed_standard_descriptors() {
  bool closed[3] = {};
  bool any = false;
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    closed[fd] = any = true;
    const int got = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    if (got >= 0 && got != fd) {
      dup2(got, fd);
      close(got);
    }
  }
  if (!any) return;
  int ends[2];  // above 2: the closed descriptors are all held by now
  if (pipe2(ends, O_CLOEXEC) != 0) return;
  struct stat st;
  for (int fd = 0; fd <= 2; ++fd) {
    if (closed[fd] && dup2(fd == 0 ? ends[1] : ends[0], fd) == fd && fstat(fd, &st) == 0)
      placeholder = {true, st.st_dev, st.st_ino};
  }
  close(ends[0]);
  close(ends[1]);
}

std::unique_ptr<Connection> standard_unit(int32_t unit, std::FILE* stream, const char* name,
                                          Action action) {
  auto c = std::make_unique<Connection>();
  c->unit = unit;
  c->stream = stream;
  c->name = name;
  c->action = action;
  c->standard = true;
  c->named = true;
  return c;
}

}  // namespace

bool is_closed_standard_descriptor(const struct stat& st) {
  return placeholder.held && placeholder.dev == st.st_dev && placeholder.ino == st.st_ino;
}

void create_standard_units() {
  occupy_closed_standard_descriptors();
  std::vector<std::unique_ptr<Connection>> units;
  units.push_back(standard_unit(5, stdin, "stdin ", Action::read));
  units.push_back(standard_unit(6, stdout, "stdout ", Action::write));
  units.push_back(standard_unit(0, stderr, "stderr ", Action::write));
  units.push_back(standard_unit(-5, stdin, "stdin ", Action::read));
  units.push_back(standard_unit(-6, stdout, "stdout ", Action::write));
  table.head_first = std::move(units);
  table.last_found = nullptr;
  standard_units_ready = true;
}

std::size_t unit_count() {
  return table.head_first.size();
}

Connection& unit_at(std::size_t index) {
  return *table.head_first[index];
}

Connection& insert_unit(std::unique_ptr<Connection> connection) {
  table.head_first.insert(table.head_first.begin(), std::move(connection));
  return *table.head_first.front();
}

std::unique_ptr<Connection> remove_unit(const Connection& connection) {
  auto& units = table.head_first;
  auto it = std::find_if(units.begin(), units.end(), [&](const std::unique_ptr<Connection>& c) {
    return c.get() == &connection;
  });
  if (it == units.end()) return nullptr;
  std::unique_ptr<Connection> taken = std::move(*it);
  units.erase(it);
  if (table.last_found == taken.get()) table.last_found = nullptr;
  return taken;
}

}  // namespace detail

Connection* find_unit(int32_t unit) {
  detail::ensure_standard_units();
  using detail::table;
  if (table.last_found != nullptr && table.last_found->unit == unit) return table.last_found;
  for (const auto& c : table.head_first) {
    if (c->unit == unit) {
      table.last_found = c.get();
      return c.get();
    }
  }
  return nullptr;
}

void reset_unit_table() {
  detail::abandon_records();
  for (auto& c : detail::table.head_first) {
    if (!c->standard && c->stream != nullptr) std::fclose(c->stream);
  }
  detail::table.head_first.clear();
  detail::create_standard_units();
}

namespace {

// Cuts the file at the current position when the write follows a connection, a rewind or
// reads: the file then ends with what this run writes. A FIFO or a device is never cut.
void apply_truncate_pending(Connection& c) {
  if (!c.device) {
    std::FILE* s = c.stream;
    const off_t p = ftello(s);
    if (p < 0 || fseeko(s, 0, SEEK_END) != 0) report_host_error();
    const off_t end = ftello(s);
    if (end < 0) report_host_error();
    if (end != p) {
      if (fseeko(s, p, SEEK_SET) != 0 || std::fflush(s) != 0) report_host_error();
      if (ftruncate(fileno(s), p) != 0) report_host_error();
      if (p == 0) c.record_number = 0;
    }
  }
  c.truncate_pending = false;
}

}  // namespace

namespace {

Connection& prepare_any_transfer(int32_t unit, Form form, Direction direction);

}  // namespace

// The road of every record after a unit's first: another write, of the unit's form, to the
// sequential unit the last look-up found, with nothing to cut and no change of direction. The
// checks and rules below then come down to counting the record.
Connection& prepare_transfer(int32_t unit, Form form, Direction direction) {
  Connection* c = detail::table.last_found;
  if (c != nullptr && c->unit == unit && direction == Direction::write &&
      c->last_direction == Direction::write && c->access == Access::sequential &&
      c->action != Action::read && c->form == form && !c->truncate_pending) [[likely]] {
    ++c->record_number;
    return *c;
  }
  return prepare_any_transfer(unit, form, direction);
}

namespace {

[[gnu::noinline]] Connection& prepare_any_transfer(int32_t unit, Form form, Direction direction) {
  Connection* c = detail::table.last_found;
  if (c == nullptr || c->unit != unit) {
    c = find_unit(unit);
    if (c == nullptr) {
      detail::ConnectRequest request;
      request.status = direction == Direction::read ? detail::Status::old : detail::Status::unknown;
      request.form = form;
      request.default_write = direction == Direction::write;
      c = &detail::connect_unit(unit, request);
    }
  }
  if (direction == Direction::write && c->action == Action::read)
    report_failure(Code::read_only_file);
  if (direction == Direction::read) {
    if (c->action == Action::write) report_failure(Code::read_on_write_only);
    if (c->eof_seen) report_failure(Code::after_end_of_file);
  }
  if (c->form != form) report_failure(Code::form_conflict);

  if (c->access == Access::sequential) {
    if (direction == Direction::write) {
      if (c->truncate_pending) apply_truncate_pending(*c);
      ++c->record_number;
    } else if (direction == Direction::read) {
      if (c->device) {
        c->record_number = 0;
        c->truncate_pending = false;
        if (c->last_direction == Direction::write && std::fflush(c->stream) != 0) {
          report_host_error();
        }
        c->last_direction = Direction::none;
        return *c;
      }
      c->truncate_pending = true;  // a write after reads cuts off the part not read
    }
  }
  if (c->last_direction != Direction::none && c->last_direction != direction &&
      direction != Direction::none) {
    // The stream rules ask for a positioning between reading and writing.
    if (fseeko(c->stream, 0, SEEK_CUR) != 0) report_host_error();
  }
  if (direction != Direction::none) c->last_direction = direction;
  return *c;
}

}  // namespace

void rewind_unit(int32_t unit) {
  begin_statement("REWIND", unit);
  if (unit < 0) report_failure(Code::invalid_unit);
  Connection* c = find_unit(unit);
  if (c != nullptr && c->access != Access::direct) {
    if (fseeko(c->stream, 0, SEEK_SET) != 0) report_host_error();
    std::clearerr(c->stream);
    c->record_number = 0;
    c->last_direction = Direction::none;
    c->eof_seen = false;
    c->truncate_pending = true;
  }
  end_statement();
}

}  // namespace tavik::textio
