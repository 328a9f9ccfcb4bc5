// The text layer's test fixture: a fresh working directory and the layer's start-of-run state
// for each test, with the fatal end replaced.
#include "support/text_layer_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "textio/testing.h"
#include "textio/textio.h"

namespace tavik_test {

namespace {

// The variables the layer consults: the names of record files and the language of reports.
const char* const kLayerVariables[] = {"FOR007", "FOR100", "FOR101", "FOR110", "LANG"};

void unset_layer_variables() {
  for (const char* v : kLayerVariables) ::unsetenv(v);
}

}  // namespace

void throw_run_ended(int status) {
  throw RunEnded{status};
}

Captured capture_failure(const std::function<void()>& f) {
  Captured result;
  std::fflush(stderr);
  std::FILE* tmp = std::tmpfile();
  if (tmp == nullptr) {
    ADD_FAILURE() << "no temporary file for standard error";
    return result;
  }
  const int saved = ::dup(2);
  ::dup2(::fileno(tmp), 2);
  try {
    f();
  } catch (const RunEnded& e) {
    result.status = e.status;
  }
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  std::rewind(tmp);
  int ch;
  while ((ch = std::getc(tmp)) != EOF) result.err += static_cast<char>(ch);
  std::fclose(tmp);
  return result;
}

void TextLayerTest::SetUp() {
  char* previous = ::getcwd(nullptr, 0);
  ASSERT_NE(previous, nullptr);
  previous_dir_ = previous;
  std::free(previous);
  ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
  unset_layer_variables();
  tavik::textio::reset_layer();
  tavik::textio::set_failure_terminator(throw_run_ended);
}

void TextLayerTest::TearDown() {
  tavik::textio::reset_layer();
  tavik::textio::set_failure_terminator(nullptr);
  unset_layer_variables();
  ASSERT_EQ(::chdir(previous_dir_.c_str()), 0);
}

void TextLayerTest::at(int line) {
  tavik::textio::set_statement_location(line, "TAVIK", 5);
}

std::string TextLayerTest::headline(const std::function<void()>& f) {
  const Captured r = capture_failure(f);
  if (!r.ended()) return "";
  EXPECT_EQ(r.status, 127);
  return r.err.substr(0, r.err.find('\n'));
}

}  // namespace tavik_test
