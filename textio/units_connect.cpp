// The connect statement: specifier resolution, and connecting a unit to a file (shared with the
// default connection of the first transfer).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "textio/ascii.h"
#include "textio/report.h"
#include "textio/units.h"
#include "textio/units_detail.h"

namespace tavik::textio {
namespace {

using detail::ConnectRequest;
using detail::Status;

// ---- Specifier values ------------------------------------------------------------------

// A keyword matches without regard to letter case, trailing blanks of the value ignored.
bool is_keyword(const Specifier& s, const char* keyword) {
  std::size_t n = s.len;
  while (n > 0 && s.text[n - 1] == ' ') --n;
  return ascii::equal_ignoring_case(s.text, n, keyword);
}

template <typename T>
using Keywords = std::initializer_list<std::pair<const char*, T>>;

// The property a given value names; a value that is no keyword of its specifier fails (201).
template <typename T>
void resolve(const Specifier& s, Keywords<T> keywords, T& property) {
  if (!s.given()) return;
  for (const auto& [keyword, value] : keywords) {
    if (is_keyword(s, keyword)) {
      property = value;
      return;
    }
  }
  report_failure(Code::illegal_specifier);
}

enum class Disposal { keep, save, del };
enum class AccessKeyword { sequential, direct, stream, append };

ConnectRequest resolve_specifiers(const OpenSpecifiers& o) {
  ConnectRequest r;
  r.file = o.file;
  AccessKeyword access = AccessKeyword::sequential;
  Form form = Form::formatted;
  Disposal disposal = Disposal::keep;
  resolve<Status>(o.status,
                  {{"OLD", Status::old},
                   {"NEW", Status::new_file},
                   {"REPLACE", Status::replace},
                   {"SCRATCH", Status::scratch},
                   {"UNKNOWN", Status::unknown}},
                  r.status);
  resolve<AccessKeyword>(o.access,
                         {{"SEQUENTIAL", AccessKeyword::sequential},
                          {"DIRECT", AccessKeyword::direct},
                          {"STREAM", AccessKeyword::stream},
                          {"APPEND", AccessKeyword::append}},
                         access);
  resolve<Form>(o.form,
                {{"FORMATTED", Form::formatted},
                 {"UNFORMATTED", Form::unformatted},
                 {"BINARY", Form::unformatted}},
                form);
  resolve<Action>(
      o.action,
      {{"READ", Action::read}, {"WRITE", Action::write}, {"READWRITE", Action::readwrite}},
      r.action);
  resolve<BlankMode>(o.blank, {{"NULL", BlankMode::null}, {"ZERO", BlankMode::zero}}, r.blank);
  resolve<DelimMode>(o.delim,
                     {{"NONE", DelimMode::none},
                      {"APOSTROPHE", DelimMode::apostrophe},
                      {"QUOTE", DelimMode::quote}},
                     r.delim);
  resolve<bool>(o.pad, {{"YES", true}, {"NO", false}}, r.pad);
  resolve<Position>(
      o.position,
      {{"ASIS", Position::asis}, {"REWIND", Position::rewind}, {"APPEND", Position::append}},
      r.position);
  resolve<Disposal>(o.dispose,
                    {{"KEEP", Disposal::keep}, {"SAVE", Disposal::save}, {"DELETE", Disposal::del}},
                    disposal);

  switch (access) {
    case AccessKeyword::sequential:
      r.access = Access::sequential;
      break;
    case AccessKeyword::direct:
      r.access = Access::direct;
      break;
    case AccessKeyword::stream:
      r.access = Access::stream;
      break;
    case AccessKeyword::append:  // sequential, positioned at the end
      r.access = Access::sequential;
      if (o.position.given() && r.position != Position::append)
        report_failure(Code::conflicting_specifiers);
      r.position = Position::append;
      break;
  }
  // Unformatted is the default form of direct access.
  r.form = o.form.given() ? form : r.access == Access::direct ? Form::unformatted : Form::formatted;

  if ((o.delim.given() || o.blank.given() || o.pad.given()) && r.form != Form::formatted) {
    report_failure(Code::conflicting_specifiers);
  }
  if (o.position.given() && r.access != Access::sequential)
    report_failure(Code::conflicting_specifiers);
  if (r.access == Access::direct) {
    if (!o.recl_given || o.recl < 1) report_failure(Code::record_length_missing);
    r.recl = o.recl;
  }
  const bool scratch = r.status == Status::scratch;
  if (scratch && o.dispose.given() && disposal != Disposal::del)
    report_failure(Code::scratch_and_keep);
  if (scratch && o.file.given()) report_failure(Code::named_scratch);
  if (r.action == Action::read && (scratch || r.status == Status::replace ||
                                   (o.dispose.given() && disposal == Disposal::del))) {
    report_failure(Code::read_only_file);
  }
  r.delete_at_close = o.dispose.given() ? disposal == Disposal::del : scratch;
  return r;
}

// ---- Opening the file --------------------------------------------------------------------

// Closes a stream not yet handed to the table, also when the failure report unwinds.
struct StreamGuard {
  std::FILE* stream = nullptr;
  ~StreamGuard() {
    if (stream != nullptr) std::fclose(stream);
  }
  std::FILE* release() { return std::exchange(stream, nullptr); }
};

bool name_exists(const std::string& name) {
  struct stat st;
  return stat(name.c_str(), &st) == 0;
}

// A stream on an open descriptor; when none can be had the descriptor is closed, the host's
// error number kept.
std::FILE* stream_on(int fd, const char* mode) {
  if (fd < 0) return nullptr;
  std::FILE* f = fdopen(fd, mode);
  if (f == nullptr) {
    const int e = errno;
    close(fd);
    errno = e;
  }
  return f;
}

// Reading and writing without truncation, else reading only.
std::FILE* open_existing(const std::string& name) {
  std::FILE* f = std::fopen(name.c_str(), "r+e");
  if (f == nullptr) f = std::fopen(name.c_str(), "re");
  return f;
}

// Creation with read and write permission for all, as the file-creation mask allows.
std::FILE* open_created(const std::string& name, int extra_flags) {
  return stream_on(open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | extra_flags, 0666), "r+");
}

// A scratch file: created under a fresh name in the temporary directory, its name removed at
// once.
std::FILE* open_scratch(std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  name = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/tavik_scratch_XXXXXX";
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) unlink(name.c_str());
  return stream_on(fd, "w+");
}

std::FILE* open_by_status(Status status, std::string& name) {
  switch (status) {
    case Status::old:
      if (!name_exists(name)) report_failure(Code::old_file_missing);
      return open_existing(name);
    case Status::unknown:
      return name_exists(name) ? open_existing(name) : open_created(name, 0);
    case Status::new_file:
      if (name_exists(name)) report_failure(Code::new_file_exists);
      return open_created(name, O_EXCL);
    case Status::replace:
      return open_created(name, O_TRUNC);
    case Status::scratch:
      return open_scratch(name);
  }
  return nullptr;
}

// A name that reaches a closed standard descriptor fails as that descriptor would.
void refuse_closed_standard_descriptor(const struct stat& st) {
  if (detail::is_closed_standard_descriptor(st)) {
    errno = EBADF;
    report_host_error();
  }
}

// The file of a default connection for a write. A FIFO is opened for writing only: the open
// waits for a reader, as a redirection of the shell does, and a reader that leaves breaks the
// pipe. Anything else is opened as status "UNKNOWN" opens it: never cut here, so that a refusal
// below leaves every byte of it.
std::FILE* open_for_default_write(const std::string& name, bool& write_only) {
  struct stat st;
  write_only = false;
  if (stat(name.c_str(), &st) != 0) return open_created(name, 0);
  refuse_closed_standard_descriptor(st);
  if (!S_ISFIFO(st.st_mode)) return open_existing(name);
  write_only = true;
  return stream_on(open(name.c_str(), O_WRONLY | O_CLOEXEC), "w");
}

// A record file may share a FIFO or a device, but never be a regular file that another unit
// already has open: the records of one would overwrite the other's bytes, or the configuration
// the run reads. Standard input and error are left out: reading the configuration through
// standard input, or sending reports to a record file, loses nothing. The comparison is by
// device and inode of the descriptors themselves, so that every name of the file counts (links,
// other paths, /dev/stdout) and nothing can change between the test and the use.
void refuse_file_of_another_unit(int32_t unit, const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return;
  for (std::size_t i = 0; i < detail::unit_count(); ++i) {
    const Connection& other = detail::unit_at(i);
    if (other.unit == unit || other.stream == nullptr) continue;
    if (other.stream == stdin || other.stream == stderr) continue;
    struct stat o;
    if (fstat(fileno(other.stream), &o) == 0 && o.st_dev == st.st_dev && o.st_ino == st.st_ino)
      report_failure(Code::already_connected);
  }
}

// Trailing blanks, then leading blanks, removed; only the blank character counts.
std::string trimmed_name(const Specifier& file) {
  std::size_t end = file.len;
  while (end > 0 && file.text[end - 1] == ' ') --end;
  std::size_t begin = 0;
  while (begin < end && file.text[begin] == ' ') ++begin;
  return std::string(file.text + begin, end - begin);
}

// The unit is already connected: to the same file only some properties change; to another one
// the old connection is closed first.
bool reconnect_same_file(Connection& c, const ConnectRequest& r, const std::string* name) {
  if (name == nullptr || *name == c.name) {
    if (r.access != c.access || r.form != c.form ||
        (r.access == Access::direct && r.recl != c.recl)) {
      report_failure(Code::conflicting_specifiers);
    }
    c.blank = r.blank;
    c.position = r.position;
    return true;
  }
  std::unique_ptr<Connection> old = detail::remove_unit(c);
  if (old->standard) return false;  // a standard stream stays open for its other units
  std::FILE* stream = std::exchange(old->stream, nullptr);
  if (std::fclose(stream) != 0) report_host_error();
  if (old->delete_at_close) std::remove(old->name.c_str());
  return false;
}

}  // namespace

namespace detail {

Connection& connect_unit(int32_t unit, const ConnectRequest& r) {
  if (unit < 0) report_failure(Code::invalid_unit);
  std::string name;
  const bool scratch = r.status == Status::scratch;
  if (r.file.given()) {
    name = trimmed_name(r.file);
    if (name.empty()) report_failure(Code::invalid_file_name);
    for (std::size_t i = 0; i < unit_count(); ++i) {
      const Connection& other = unit_at(i);
      if (other.unit != unit && other.named && other.name == name)
        report_failure(Code::already_connected);
    }
  }
  if (Connection* existing = find_unit(unit)) {
    if (reconnect_same_file(*existing, r, r.file.given() ? &name : nullptr)) return *existing;
  }
  if (!r.file.given() && !scratch) name = default_file_name(unit);

  StreamGuard guard;
  bool write_only = false;
  guard.stream =
      r.default_write ? open_for_default_write(name, write_only) : open_by_status(r.status, name);
  if (guard.stream == nullptr) report_host_error();
  struct stat st;
  if (fstat(fileno(guard.stream), &st) != 0) report_host_error();
  if (r.default_write) {
    refuse_closed_standard_descriptor(st);
    refuse_file_of_another_unit(unit, st);
  }

  auto c = std::make_unique<Connection>();
  static_cast<ConnectionProperties&>(*c) = r;
  c->unit = unit;
  c->name = std::move(name);
  c->delete_at_close = r.delete_at_close && !scratch;  // a scratch file has no name left
  if (write_only) c->action = Action::write;
  if (r.access != Access::direct) c->recl = 0;
  c->named = !scratch;
  c->device = S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode);
  if (r.access == Access::sequential && !c->device) {
    if (r.position == Position::append) {
      if (fseeko(guard.stream, 0, SEEK_END) != 0) report_host_error();
    } else {
      c->truncate_pending = r.status == Status::old || r.status == Status::unknown;
    }
  }
  c->stream = guard.stream;
  Connection& connected = insert_unit(std::move(c));
  guard.release();
  return connected;
}

}  // namespace detail

void open_unit(int32_t unit, const OpenSpecifiers& specifiers) {
  begin_statement("OPEN", unit);
  if (specifiers.file.given()) set_statement_file(specifiers.file.text, specifiers.file.len);
  const ConnectRequest request = resolve_specifiers(specifiers);
  detail::connect_unit(unit, request);
  end_statement();
}

// The value of FOR%03d when set (taken whole), else fort.%d.
std::string default_file_name(int32_t unit) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "FOR%03d", unit);
  if (const char* value = std::getenv(buffer)) return value;
  std::snprintf(buffer, sizeof buffer, "fort.%d", unit);
  return buffer;
}

}  // namespace tavik::textio
