// Compiled formats: the entries format_compile produces and the format-directed writer walks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tavik::textio::detail {

enum class FormatOp : uint8_t {
  a_width,  // A followed by a width: w
  a,        // A alone
  i_width,  // I followed by a width: w, and m (1 when not given)
  i,        // I alone
  f_width,  // F with width and fraction digits: w, d
  f,        // F alone
  end,      // closing parenthesis of the outer pair: reversion point
  error,    // compile error: code; the only entry of its format
};

struct FormatEntry {
  FormatOp op = FormatOp::end;
  int32_t w = 0;  // width of A, I, F; reversion point of end; error code of error
  int32_t d = 0;  // m of I, d of F
};

// The entry list of one compiled format. The first entries live inside the object, so the
// system's formats never touch the heap; longer formats move to an area from the C library's
// allocator whose capacity is kept for later statements. Growing it never throws: an entry
// that finds no storage is dropped and the list remembers it, for format_compile to report.
class CompiledFormat {
 public:
  static constexpr std::size_t inline_capacity = 8;

  CompiledFormat() = default;
  CompiledFormat(const CompiledFormat&) = delete;
  CompiledFormat& operator=(const CompiledFormat&) = delete;
  ~CompiledFormat();

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const FormatEntry& operator[](std::size_t i) const {
    return spilled_ ? overflow_[i] : inline_[i];
  }
  void clear() {
    size_ = 0;
    spilled_ = false;
    out_of_memory_ = false;
  }
  // Appends one entry (dropped when no storage can be had for it).
  void push_back(const FormatEntry& e);
  // Whether an entry was dropped since the last clear.
  bool out_of_memory() const { return out_of_memory_; }
  // Replaces the whole list by one error marker; never allocates.
  void set_error(int32_t code);

 private:
  std::array<FormatEntry, inline_capacity> inline_{};
  FormatEntry* overflow_ = nullptr;
  std::size_t overflow_capacity_ = 0;
  std::size_t size_ = 0;
  bool spilled_ = false;
  bool out_of_memory_ = false;
};

// The single compiled-format slot: filled by format_compile, taken over by the next
// format_write_begin and released by format_write_end.
CompiledFormat& compiled_format();

// Steps of the writer that lay out the record buffer and write it.
// Makes sure the record buffer holds at least `size` positions (raises 210 when it cannot).
void fw_check_size(int64_t size);
// Places n characters at the column and advances the column.
void fw_write_item(const char* text, int64_t n);
// Writes the record (first high-water-mark positions, then a newline) and blanks the buffer.
void fw_write_record();

}  // namespace tavik::textio::detail
