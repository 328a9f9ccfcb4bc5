// Runs statement sequences of the text I/O layer chosen on the command line, as the run
// sequence issues them, so that reports, exit status and files can be checked from outside.
//
// Each argument is one step, fields separated by ':':
//   open-conf             line 102: connect unit 1 to NAMELIST_CONF, status OLD
//   rewind                line 103: rewind unit 1
//   read:N                line 104: namelist-like read of N records from unit 1
//   fail:CODE             line 104: the namelist read on unit 1 fails with CODE
//   echo:N                lines 197...: N formatted writes of an echo line on unit 6
//   write:UNIT:N[:LINE]   N list-directed records to UNIT at LINE (default 120)
//   open:UNIT[:KEY=VALUE]...  line 50: a connect statement with the given specifiers
//   rewind:UNIT           line 51: rewind UNIT
//   alloc:COUNT           allocate_field(COUNT, 4)
//   touch:COUNT           allocate_field(COUNT, 4), every byte written
//   end                   end_run(0)
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "textio/report.h"
#include "textio/textio.h"
#include "textio/units.h"

namespace {

void at(int32_t line) {
  tavik::textio::set_statement_location(line, "TAVIK", 5);
}

std::vector<std::string> fields(const char* arg) {
  std::vector<std::string> out;
  std::string field;
  for (const char* p = arg;; ++p) {
    if (*p == ':' || *p == '\0') {
      out.push_back(field);
      field.clear();
      if (*p == '\0') break;
    } else {
      field += *p;
    }
  }
  return out;
}

void put(tavik::textio::Connection& c, const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), c.stream) != text.size()) {
    tavik::textio::report_failure(errno);
  }
}

void read_records(long n) {
  at(104);
  tavik::textio::begin_statement("namelist read", 1);
  tavik::textio::Connection& c = tavik::textio::prepare_transfer(1, tavik::textio::Form::formatted,
                                                                 tavik::textio::Direction::read);
  for (long k = 0; k < n; ++k) {
    ++c.record_number;
    int ch;
    while ((ch = std::getc(c.stream)) != EOF && ch != '\n') {
    }
    if (ch == EOF) {
      if (std::ferror(c.stream)) tavik::textio::report_failure(errno);
      c.eof_seen = true;
      tavik::textio::report_failure(229);
    }
  }
  tavik::textio::end_statement();
}

void write_records(int32_t unit, long n, int32_t line) {
  for (long k = 1; k <= n; ++k) {
    at(line);
    tavik::textio::begin_statement("list-directed write", unit);
    tavik::textio::Connection& c = tavik::textio::prepare_transfer(
        unit, tavik::textio::Form::formatted, tavik::textio::Direction::write);
    char record[96];
    std::snprintf(record, sizeof record, " %12ld %12d %14s %14s\n", k, unit, "1.000000",
                  "2.000000");
    put(c, record);
    tavik::textio::end_statement();
  }
}

void echo(long n) {
  for (long k = 0; k < n; ++k) {
    at(static_cast<int32_t>(197 + k));
    tavik::textio::begin_statement("formatted write", 6);
    tavik::textio::Connection& c = tavik::textio::prepare_transfer(
        6, tavik::textio::Form::formatted, tavik::textio::Direction::write);
    put(c, "IM    =     3\n");
    tavik::textio::end_statement();
  }
}

// Specifier texts live until the end of the process: the statement context points at them.
void open(const std::vector<std::string>& f) {
  static std::vector<std::string>* texts = new std::vector<std::string>;
  texts->reserve(64);
  tavik::textio::OpenSpecifiers o;
  for (std::size_t i = 2; i < f.size(); ++i) {
    const std::size_t eq = f[i].find('=');
    const std::string key = f[i].substr(0, eq);
    texts->push_back(f[i].substr(eq + 1));
    const tavik::textio::Specifier value{texts->back().data(), texts->back().size()};
    if (key == "file") o.file = value;
    if (key == "status") o.status = value;
    if (key == "access") o.access = value;
    if (key == "form") o.form = value;
    if (key == "action") o.action = value;
    if (key == "blank") o.blank = value;
    if (key == "delim") o.delim = value;
    if (key == "pad") o.pad = value;
    if (key == "position") o.position = value;
    if (key == "dispose") o.dispose = value;
    if (key == "recl") {
      o.recl_given = true;
      o.recl = std::atoll(texts->back().c_str());
    }
  }
  at(50);
  tavik::textio::open_unit(std::atoi(f[1].c_str()), o);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::vector<std::string> f = fields(argv[i]);
    const std::string& step = f[0];
    if (step == "open-conf") {
      at(102);
      tavik::textio::OpenSpecifiers o;
      o.file = {"NAMELIST_CONF", 13};
      o.status = {"OLD", 3};
      tavik::textio::open_unit(1, o);
    } else if (step == "rewind" && f.size() == 1) {
      at(103);
      tavik::textio::rewind_unit(1);
    } else if (step == "rewind") {
      at(51);
      tavik::textio::rewind_unit(std::atoi(f[1].c_str()));
    } else if (step == "read") {
      read_records(std::atol(f[1].c_str()));
    } else if (step == "fail") {
      at(104);
      tavik::textio::begin_statement("namelist read", 1);
      tavik::textio::report_failure(std::atoi(f[1].c_str()));
    } else if (step == "echo") {
      echo(std::atol(f[1].c_str()));
    } else if (step == "write") {
      write_records(std::atoi(f[1].c_str()), std::atol(f[2].c_str()),
                    f.size() > 3 ? std::atoi(f[3].c_str()) : 120);
    } else if (step == "open") {
      open(f);
    } else if (step == "alloc" || step == "touch") {
      const long long count = std::atoll(f[1].c_str());
      void* p = tavik::textio::allocate_field(count, 4);
      if (step == "touch" && count > 0) std::memset(p, 1, static_cast<std::size_t>(count) * 4);
    } else if (step == "end") {
      tavik::textio::end_run(0);
    } else {
      std::fprintf(stderr, "units_driver: unknown step %s\n", argv[i]);
      return 2;
    }
  }
  return 0;
}
