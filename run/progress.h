// How the run tells a listener how far the all-points records have come. The run knows
// nothing of clocks or terminals: it hands over counts, and only when the listener asked for
// them, so that a run without a listener, or one with a listener that wants to hear every few
// thousand records, pays one comparison per row of the grid and nothing per record.
#pragma once

#include <cstdint>

namespace tavik::run {

struct ProgressObserver {
  // Called with the all-points records written so far and their total, first with 0 before
  // the first record, then whenever the count reaches the value the last call returned (also
  // within a row). The value returned is the count at which to be called next: above
  // `written`, or INT64_MAX for never again. Not called for a grid without points.
  int64_t (*reached)(void* context, int64_t written, int64_t total) = nullptr;
  void* context = nullptr;
};

}  // namespace tavik::run
