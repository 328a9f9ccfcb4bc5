// The straightforward port of a run, as the yardstick of the whole-run benchmark: the same
// configuration, the same transform, degrees and longitude convention, the same 58-character
// records plus newline, but every record formatted with snprintf and written with fprintf on
// streams with default buffering. Its bytes need not equal tavik's; its sizes do.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "geometry/transform.h"

namespace {

constexpr float RTD = 57.29578f;

struct Parameters {
  int32_t IM = 0, JM = 0;
  float DLMD = 0.0f, DPHD = 0.0f, TLM0D = 0.0f, TPH0D = 0.0f;
};

// The value after "name =" where name stands as a word, or nullptr.
const char* value_of(const std::string& text, const char* name) {
  const std::size_t n = std::strlen(name);
  for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
    // A match inside a longer word is skipped: a search for im in "dim = 5" finds a letter before
    // it. A longer name such as "imax" fails the test for the equals sign instead.
    if (at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_'))
      continue;
    std::size_t k = at + n;
    while (k < text.size() && (text[k] == ' ' || text[k] == '\t')) ++k;
    // The result points into text, so it is valid only while that string lives unchanged.
    if (k < text.size() && text[k] == '=') return text.c_str() + k + 1;
  }
  return nullptr;
}

bool read_parameters(Parameters& p) {
  std::FILE* f = std::fopen("NAMELIST_CONF", "r");
  if (f == nullptr) return false;
  std::string text;
  char chunk[4096];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, f)) > 0;) text.append(chunk, got);
  std::fclose(f);
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // A parameter that is absent or unreadable keeps its zero; for IM and JM, main then rejects the
  // run.
  if (const char* v = value_of(text, "im")) std::sscanf(v, "%d", &p.IM);
  if (const char* v = value_of(text, "jm")) std::sscanf(v, "%d", &p.JM);
  if (const char* v = value_of(text, "dlmd")) std::sscanf(v, "%f", &p.DLMD);
  if (const char* v = value_of(text, "dphd")) std::sscanf(v, "%f", &p.DPHD);
  if (const char* v = value_of(text, "tlm0d")) std::sscanf(v, "%f", &p.TLM0D);
  if (const char* v = value_of(text, "tph0d")) std::sscanf(v, "%f", &p.TPH0D);
  return true;
}

// West longitudes come out positive and east ones negative: -97 becomes 263 and then 97, while 10
// becomes -10. Exactly 180 stays as it is.
float normalise_longitude(float GLON) {
  if (GLON < 0.0f) GLON = GLON + 360.0f;
  if (GLON > 360.0f) GLON = GLON - 360.0f;
  if (GLON < 180.0f) GLON = 0.0f - GLON;
  if (GLON > 180.0f) GLON = 360.0f - GLON;
  return GLON;
}

// Fifteen characters in the manner of G15.7: seven significant digits in fixed form followed
// by four blanks for moderate magnitudes, the exponent form otherwise.
void real_text(char (&out)[32], float x) {
  const double v = x;
  const double a = std::fabs(v);
  // NaN is tested first because it fails the comparisons below and would fall through to the
  // exponent form.
  if (std::isnan(v)) {
    std::snprintf(out, sizeof out, "%15s", "NaN");
  } else if (a == 0.0) {
    std::snprintf(out, sizeof out, "%11.6f    ", 0.0);
  } else if (a >= 0.1 && a < 1e7) {
    // Digits before the point: 45.5 gives 2 and prints with 5 decimals, while 0.5 gives 0 and
    // prints with 7.
    const int before = static_cast<int>(std::floor(std::log10(a))) + 1;
    std::snprintf(out, sizeof out, "%11.*f    ", before >= 7 ? 0 : 7 - before, v);
  } else {
    std::snprintf(out, sizeof out, "%15.7E", v);
  }
}

void write_record(std::FILE* f, int32_t I, int32_t J, float lat, float lon) {
  char lat_text[32], lon_text[32];
  real_text(lat_text, lat);
  real_text(lon_text, lon);
  if (std::fprintf(f, " %12d %12d %s %s\n", I, J, lat_text, lon_text) < 0) {
    std::perror("tavik_baseline: write");
    std::exit(1);
  }
}

std::FILE* create(const char* name) {
  std::FILE* f = std::fopen(name, "w");
  if (f == nullptr) {
    std::perror(name);
    std::exit(1);
  }
  return f;
}

void finish(std::FILE* f, const char* name) {
  // Closing flushes the stream's buffer, so a write error such as a full disk may show only here.
  if (std::fclose(f) != 0) {
    std::perror(name);
    std::exit(1);
  }
}

}  // namespace

int main() {
  Parameters p;
  if (!read_parameters(p)) {
    std::perror("NAMELIST_CONF");
    return 1;
  }
  // Widening before the multiplication keeps the test itself from overflowing: 46341 x 46341 is
  // 2147488281, just past INT32_MAX.
  if (p.IM < 1 || p.JM < 1 || int64_t{p.IM} * p.JM > INT32_MAX) {
    std::fprintf(stderr, "tavik_baseline: IM = %d, JM = %d not supported\n", p.IM, p.JM);
    return 1;
  }
  std::printf("IM    = %5d\n", p.IM);
  std::printf("JM    = %5d\n", p.JM);
  std::printf("DLMD  = %20.18f\n", p.DLMD);
  std::printf("DPHD  = %20.18f\n", p.DPHD);
  std::printf("TLM0D = %7.2f\n", p.TLM0D);
  std::printf("TPH0D = %7.2f\n", p.TPH0D);

  const int64_t IM = p.IM;
  const int64_t count = IM * p.JM;
  float* GLAT = static_cast<float*>(std::malloc(sizeof(float) * count));
  float* GLON = static_cast<float*>(std::malloc(sizeof(float) * count));
  if (GLAT == nullptr || GLON == nullptr) {
    std::fprintf(stderr, "tavik_baseline: out of memory\n");
    return 1;
  }
  tavik::geometry::geographic(GLAT, GLON, p.IM, p.JM, p.DLMD, p.DPHD, p.TLM0D, p.TPH0D);

  std::FILE* all = create("fort.100");
  int64_t k = 0;
  for (int32_t J = 1; J <= p.JM; ++J) {
    for (int32_t I = 1; I <= p.IM; ++I, ++k) {
      GLAT[k] = GLAT[k] * RTD;
      GLON[k] = normalise_longitude(GLON[k] * RTD);
      write_record(all, I, J, GLAT[k], GLON[k]);
    }
  }
  finish(all, "fort.100");

  std::FILE* ring = create("fort.110");
  auto at = [IM](int32_t I, int32_t J) { return (int64_t{J} - 1) * IM + (I - 1); };
  for (int32_t J = 1; J <= p.JM; ++J) write_record(ring, 1, J, GLAT[at(1, J)], GLON[at(1, J)]);
  for (int32_t J = 1; J <= p.JM; ++J)
    write_record(ring, p.IM, J, GLAT[at(p.IM, J)], GLON[at(p.IM, J)]);
  // The columns already hold the corners, so the rows run from 2 to IM - 1; a 3 x 3 grid gives 3 +
  // 3 + 1 + 1 = 8 records.
  for (int32_t I = 2; I <= p.IM - 1; ++I) write_record(ring, I, 1, GLAT[at(I, 1)], GLON[at(I, 1)]);
  for (int32_t I = 2; I <= p.IM - 1; ++I)
    write_record(ring, I, p.JM, GLAT[at(I, p.JM)], GLON[at(I, p.JM)]);
  finish(ring, "fort.110");
  return std::fflush(stdout) == 0 ? 0 : 1;
}
