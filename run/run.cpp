// The run sequence: every statement of a run in order, from the parameter read to the last
// record of the outer ring; the fields and the checks of the grid's size before they are taken.
#include "run/run.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "geometry/longitude.h"
#include "geometry/transform.h"
#include "run/indices.h"
#include "run/read_parameters.h"
#include "run/records.h"
#include "run/run_threaded.h"
#include "run/source.h"
#include "textio/report.h"
#include "textio/textio.h"

namespace tavik::run {

namespace {

// The records and the transform address IM x JM points of fields of IM x JM elements; that
// holds only for IM >= 1, JM >= 1 and a product that fits 32 bits, or when no loop runs at all
// (JM < 1 with IM <= 2). Any other grid ends the run before anything is created or written.
void check_grid(const GridParameters& p) {
  const bool rows_without_points = p.IM < 1 && p.JM >= 1;
  const bool ring_without_rows = p.JM < 1 && p.IM >= 3;
  const bool too_many = p.IM >= 1 && p.JM >= 1 && int64_t{p.IM} * p.JM > INT32_MAX;
  if (!rows_without_points && !ring_without_rows && !too_many) return;
  char message[200];
  std::snprintf(message, sizeof message,
                "GRID: IM = %d and JM = %d not supported; IM and JM must be at least 1 and "
                "IM x JM at most 2147483647",
                p.IM, p.JM);
  textio::end_after_failure(message);
}

// The element count of a field: IM x JM formed in 32-bit signed arithmetic, then widened.
int64_t field_count(const GridParameters& p) {
  return int64_t{static_cast<int32_t>(static_cast<uint32_t>(p.IM) * static_cast<uint32_t>(p.JM))};
}

void echo_int(int32_t statement_line, const char* label, int32_t value) {
  static const char format[] = "(a8,i5)";
  at_line(statement_line);
  textio::format_compile(format, sizeof format - 1);
  textio::format_write_begin(6);
  textio::format_write_chars(label, 8);
  textio::format_write_int(value);
  textio::format_write_end();
}

void echo_real(int32_t statement_line, const char* format, std::size_t format_len,
               const char* label, float value) {
  at_line(statement_line);
  textio::format_compile(format, format_len);
  textio::format_write_begin(6);
  textio::format_write_chars(label, 8);
  textio::format_write_real(value);
  textio::format_write_end();
}

void echo(const GridParameters& p) {
  static const char steps[] = "(a8,f20.18)";
  static const char centre[] = "(a8,f7.2)";
  echo_int(line::echo_IM, "IM    = ", p.IM);
  echo_int(line::echo_JM, "JM    = ", p.JM);
  echo_real(line::echo_DLMD, steps, sizeof steps - 1, "DLMD  = ", p.DLMD);
  echo_real(line::echo_DPHD, steps, sizeof steps - 1, "DPHD  = ", p.DPHD);
  echo_real(line::echo_TLM0D, centre, sizeof centre - 1, "TLM0D = ", p.TLM0D);
  echo_real(line::echo_TPH0D, centre, sizeof centre - 1, "TPH0D = ", p.TPH0D);
}

// Degrees and the longitude convention, in place, and the all-points records of unit 100 for
// the points first to last of row J; lat and lon are the fields at the first point. Out of
// line, so that the loop keeps in registers only what it needs across the writer's calls.
[[gnu::noinline]] void write_stretch(int32_t J, int32_t first, int32_t last, float* lat,
                                     float* lon) {
  for (int32_t I = first;; ++I, ++lat, ++lon) {
    geometry::record_degrees(*lat, *lon);
    write_point(line::all_points, 100, I, J, *lat, *lon);
    if (I == last) break;  // before the increment: a row may end at INT32_MAX
  }
}

// The all-points records, row by row. A row is written in stretches that end where the
// observer asked to hear of the count again; without an observer a row is one stretch, and
// the count is looked at once per row.
void write_all_points(const GridParameters& p, float* GLAT, float* GLON,
                      const ProgressObserver& progress) {
  const int64_t total = p.IM >= 1 && p.JM >= 1 ? int64_t{p.IM} * p.JM : 0;
  const bool observed = progress.reached != nullptr && total > 0;
  int64_t next = observed ? progress.reached(progress.context, 0, total) : INT64_MAX;
  int64_t k = 0;
  for (const int32_t J : indices(1, p.JM)) {
    for (int32_t first = 1;;) {
      // The stretch ends at the row's end or at the point that brings k to next.
      const int64_t wanted = std::max<int64_t>(next - k, 1);
      const int32_t last = wanted > p.IM - first ? p.IM : static_cast<int32_t>(first - 1 + wanted);
      write_stretch(J, first, last, GLAT + k, GLON + k);
      k += int64_t{last} - first + 1;
      if (k >= next) next = progress.reached(progress.context, k, total);
      if (last == p.IM) break;
      first = last + 1;
    }
  }
}

// The outer ring on unit 110: first and last column, then the interior of the first and
// last row.
void write_boundary(const GridParameters& p, const float* GLAT, const float* GLON) {
  const int64_t IM = p.IM;
  auto at = [IM](int32_t I, int32_t J) { return (int64_t{J} - 1) * IM + (int64_t{I} - 1); };
  for (const int32_t J : indices(1, p.JM))
    write_point(line::ring_first_column, 110, 1, J, GLAT[at(1, J)], GLON[at(1, J)]);
  for (const int32_t J : indices(1, p.JM))
    write_point(line::ring_last_column, 110, p.IM, J, GLAT[at(p.IM, J)], GLON[at(p.IM, J)]);
  // IM - 1 in 64 bits: a grid without rows may have any IM up to 2.
  const int64_t last_inner = IM - 1;
  for (const int32_t I : indices(2, last_inner))
    write_point(line::ring_first_row, 110, I, 1, GLAT[at(I, 1)], GLON[at(I, 1)]);
  for (const int32_t I : indices(2, last_inner))
    write_point(line::ring_last_row, 110, I, p.JM, GLAT[at(I, p.JM)], GLON[at(I, p.JM)]);
}

// The coordinate fields live until the process ends.
float* GLAT = nullptr;
float* GLON = nullptr;

}  // namespace

void run_sequence(const ProgressObserver& progress, int threads) {
  textio::allow_helper_threads(threads > 1);
  GridParameters p;
  read_parameters(p);
  check_grid(p);
  GLAT = static_cast<float*>(textio::allocate_field(field_count(p), 4));
  GLON = static_cast<float*>(textio::allocate_field(field_count(p), 4));
  echo(p);
  if (!write_all_points_threaded(p, GLAT, GLON, threads, progress)) {
    geometry::geographic(GLAT, GLON, p.IM, p.JM, p.DLMD, p.DPHD, p.TLM0D, p.TPH0D);
    write_all_points(p, GLAT, GLON, progress);
  }
  write_boundary(p, GLAT, GLON);
}

}  // namespace tavik::run
