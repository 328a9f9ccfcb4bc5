// The namelist reader fed arbitrary bytes as the content of NAMELIST_CONF.
//
// Properties, besides no crash, no hang and no access out of bounds:
// - a failure is one of the reader's codes (or a host error number), and the unit's record
//   number lies between 1 and the number of records + 1;
// - an accepted group has a record number between 1 and the number of records;
// - accepted or not, every value is either unchanged or one the text could set: an item only
//   changes when its name appears in the text (letter case aside), and a value other than
//   those of a logical constant or of an integer out of range needs a digit in the text;
// - the same input read again gives the same outcome (nothing carries over between
//   statements).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz/fuzz_checks.h"
#include "fuzz/fuzz_support.h"
#include "run/read_parameters.h"
#include "textio/report.h"
#include "textio/testing.h"
#include "textio/textio.h"
#include "textio/units.h"

namespace tavik_fuzz {

namespace {

// Values an item holds before the read. The real one is a NaN with a payload no conversion
// produces, so any store shows in its bits.
constexpr int32_t kIntSentinel = 0x5EED5EED;
constexpr uint32_t kRealSentinelBits = 0x7FA5A5A5u;

constexpr const char* kNames[6] = {"im", "jm", "dlmd", "dphd", "tlm0d", "tph0d"};

struct Outcome {
  bool accepted = false;
  int32_t code = 0;
  bool connected = false;
  int64_t record = 0;
  int32_t ints[2] = {kIntSentinel, kIntSentinel};
  uint32_t reals[4] = {kRealSentinelBits, kRealSentinelBits, kRealSentinelBits, kRealSentinelBits};

  bool operator==(const Outcome& o) const {
    return accepted == o.accepted && code == o.code && connected == o.connected &&
           record == o.record && std::memcmp(ints, o.ints, sizeof ints) == 0 &&
           std::memcmp(reals, o.reals, sizeof reals) == 0;
  }
};

bool write_conf(const uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen("NAMELIST_CONF", "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && written;
}

Outcome read_group() {
  Outcome out;
  tavik::geometry::GridParameters p;
  p.IM = p.JM = kIntSentinel;
  for (float* r : {&p.DLMD, &p.DPHD, &p.TLM0D, &p.TPH0D}) {
    std::memcpy(r, &kRealSentinelBits, sizeof *r);
  }
  tavik::textio::reset_layer();
  out.accepted = detail::run_statements([&] { tavik::run::read_parameters(p); });
  out.code = out.accepted ? 0 : tavik::textio::last_failure_code();
  if (const tavik::textio::Connection* c = tavik::textio::find_unit(1)) {
    out.connected = true;
    out.record = c->record_number;
  }
  out.ints[0] = p.IM;
  out.ints[1] = p.JM;
  const float reals[4] = {p.DLMD, p.DPHD, p.TLM0D, p.TPH0D};
  std::memcpy(out.reals, reals, sizeof reals);
  tavik::textio::reset_layer();
  return out;
}

bool is_reader_code(int32_t code) {
  switch (code) {
    case 210:  // the input buffer could not grow
    case 225:
    case 228:
    case 229:
    case 231:
    case 233:
    case 239:
    case 244:
    case 245:
      return true;
    default:
      return code > 0 && code < 200;  // a host error number
  }
}

// Records of the text: line-feed separated, a last one without a line feed counted too.
int64_t record_count(const uint8_t* data, std::size_t size) {
  int64_t n = 0;
  for (std::size_t i = 0; i < size; ++i) n += data[i] == '\n';
  if (size > 0 && data[size - 1] != '\n') ++n;
  return n;
}

bool contains_name(const uint8_t* data, std::size_t size, const char* name) {
  const std::size_t n = std::strlen(name);
  for (std::size_t i = 0; i + n <= size; ++i) {
    std::size_t k = 0;
    while (k < n) {
      uint8_t c = data[i + k];
      if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c - 'A' + 'a');
      if (c != static_cast<uint8_t>(name[k])) break;
      ++k;
    }
    if (k == n) return true;
  }
  return false;
}

bool contains_digit(const uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] >= '0' && data[i] <= '9') return true;
  }
  return false;
}

std::string describe(const Outcome& o) {
  char text[256];
  std::snprintf(text, sizeof text,
                "accepted %d code %d connected %d record %lld IM %d JM %d reals %08x %08x %08x "
                "%08x",
                o.accepted, o.code, o.connected, static_cast<long long>(o.record), o.ints[0],
                o.ints[1], o.reals[0], o.reals[1], o.reals[2], o.reals[3]);
  return text;
}

}  // namespace

std::string check_namelist(const uint8_t* data, std::size_t size) {
  if (!write_conf(data, size)) return "cannot write NAMELIST_CONF";
  const Outcome o = read_group();
  const int64_t records = record_count(data, size);
  const std::string seen = " (" + describe(o) + ", records " + std::to_string(records) + ")";

  if (!o.connected) return "unit 1 is not connected after the statements" + seen;
  if (o.accepted) {
    if (o.record < 1 || o.record > records) return "accepted group on no record of the file" + seen;
  } else {
    if (!is_reader_code(o.code)) return "failure code is none of the reader's" + seen;
    if (o.record < 1 || o.record > records + 1) return "failure names no record of the file" + seen;
  }

  const bool digits = contains_digit(data, size);
  for (int k = 0; k < 2; ++k) {
    const int32_t v = o.ints[k];
    if (v == kIntSentinel) continue;
    if (!contains_name(data, size, kNames[k]))
      return std::string(kNames[k]) + " set without its name" + seen;
    if (v != 0 && v != -1 && v != INT32_MIN && !digits) {
      return std::string(kNames[k]) + " set to a number the text does not hold" + seen;
    }
  }
  for (int k = 0; k < 4; ++k) {
    const uint32_t bits = o.reals[k];
    if (bits == kRealSentinelBits) continue;
    if (!contains_name(data, size, kNames[2 + k])) {
      return std::string(kNames[2 + k]) + " set without its name" + seen;
    }
    // 0.0 and -1.0 come from logical constants; anything else from digits.
    if (bits != 0x00000000u && bits != 0xBF800000u && !digits) {
      return std::string(kNames[2 + k]) + " set to a number the text does not hold" + seen;
    }
  }

  const Outcome again = read_group();
  if (!(again == o)) return "the same text read again differs: " + describe(again) + seen;
  return "";
}

}  // namespace tavik_fuzz
