// The values of a loop over rows or columns: first, first + 1, ..., last, each a 32-bit signed
// index as the grid parameters give it.
#pragma once

#include <cstdint>

namespace tavik::run {

// The counter runs in 64 bits, so a last index of 2147483647 (a grid of JM or IM 2147483647)
// ends the loop instead of overflowing the step past it. The last index is taken in 64 bits
// too, so that a bound formed from a parameter (IM - 1) cannot overflow either; it is at most
// 2147483647. Empty when last < first.
class Indices {
 public:
  class iterator {
   public:
    explicit iterator(int64_t value) : value_(value) {}
    int32_t operator*() const { return static_cast<int32_t>(value_); }
    iterator& operator++() {
      ++value_;
      return *this;
    }
    bool operator!=(const iterator& other) const { return value_ != other.value_; }

   private:
    int64_t value_;
  };

  Indices(int32_t first, int64_t last)
      : first_(first), end_(last < first ? int64_t{first} : int64_t{last} + 1) {}
  iterator begin() const { return iterator(first_); }
  iterator end() const { return iterator(end_); }

 private:
  int64_t first_;
  int64_t end_;  // one past last, in 64 bits
};

inline Indices indices(int32_t first, int64_t last) {
  return Indices(first, last);
}

}  // namespace tavik::run
