// The grid's outer ring of mass points in grid steps: whether a point lies inside it, whether
// it passes near a point, and its edges near a box, found from the box alone (no walk round
// the ring). The ring is the one the domain's outline draws: row 1 eastward, the last column
// northward, the last row westward, the first column southward.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "geometry/lattice.h"

namespace tavik::geometry {

// One edge of the ring, from a mass point to the next one in the ring's order.
struct RingEdge {
  MassPoint a, b;
};

struct Box {
  double x0, x1, y0, y1;
};

class RingLattice {
 public:
  // Needs IM >= 2 and JM >= 2.
  explicit RingLattice(const Lattice& lattice)
      : IM_(lattice.IM()), JM_(lattice.JM()), turn_(lattice.turn()) {}

  // Whether p lies inside the ring or on it, in its own turn or one turn either way.
  bool inside(LatticePoint p) const;

  // Whether an edge of the ring passes within radius of p (in grid steps).
  bool near(LatticePoint p, double radius) const;

  // Calls f(edge) for each edge whose extent meets the box, once for each turn of the box
  // (the box, and the box one turn either way) that meets it.
  template <typename F>
  void edges_in(const Box& box, F&& f) const {
    for (double shift : {-turn_, 0.0, turn_}) {
      const Box b{box.x0 + shift, box.x1 + shift, box.y0, box.y1};
      if (b.x1 < 0.0 || b.x0 > 2.0 * static_cast<double>(IM_) - 1.0) continue;
      if (b.y1 < 0.0 || b.y0 > last_row()) continue;
      if (b.y0 <= 0.0 && b.y1 >= 0.0) row_edges(0, b, f);
      if (b.y0 <= last_row() && b.y1 >= last_row()) row_edges(JM_ - 1, b, f);
      const int64_t r0 = row_at(std::ceil(b.y0) - 1.0), r1 = row_at(std::floor(b.y1));
      if (b.x1 >= 2.0 * static_cast<double>(IM_ - 1) &&
          b.x0 <= 2.0 * static_cast<double>(IM_) - 1.0)
        for (int64_t r = r0; r <= r1; ++r) f(RingEdge{{IM_, r + 1}, {IM_, r + 2}});
      if (b.x1 >= 0.0 && b.x0 <= 1.0)
        for (int64_t r = r1; r >= r0; --r) f(RingEdge{{1, r + 2}, {1, r + 1}});
    }
  }

  // Calls f(edge) for every edge, in the ring's order from (1, 1).
  template <typename F>
  void all_edges(F&& f) const {
    for (int64_t I = 1; I < IM_; ++I) f(RingEdge{{I, 1}, {I + 1, 1}});
    for (int64_t J = 1; J < JM_; ++J) f(RingEdge{{IM_, J}, {IM_, J + 1}});
    for (int64_t I = IM_; I > 1; --I) f(RingEdge{{I, JM_}, {I - 1, JM_}});
    for (int64_t J = JM_; J > 1; --J) f(RingEdge{{1, J}, {1, J - 1}});
  }

 private:
  double last_row() const { return static_cast<double>(JM_ - 1); }

  // The first row r (0-based) of an edge between rows r and r + 1, brought into the grid.
  int64_t row_at(double r) const {
    return static_cast<int64_t>(std::clamp(r, 0.0, static_cast<double>(JM_ - 2)));
  }

  // The edges of row r (0-based, the first or the last) whose extent meets the box, in the
  // ring's direction: eastward along the first row, westward along the last.
  template <typename F>
  void row_edges(int64_t r, const Box& b, F&& f) const {
    const auto parity = static_cast<double>(r % 2);
    const double top = static_cast<double>(IM_ - 2);
    // Edge k joins the columns parity + 2 k and parity + 2 k + 2.
    const auto k0 =
        static_cast<int64_t>(std::clamp(std::ceil((b.x0 - parity) / 2.0) - 1.0, 0.0, top));
    const auto k1 = static_cast<int64_t>(std::clamp(std::floor((b.x1 - parity) / 2.0), 0.0, top));
    for (int64_t k = k0; k <= k1; ++k) {
      if (r == 0) {
        f(RingEdge{{k + 1, 1}, {k + 2, 1}});
      } else {
        f(RingEdge{{k + 2, r + 1}, {k + 1, r + 1}});
      }
    }
  }

  int64_t IM_, JM_;
  double turn_;
};

// The distance, in grid steps, from p to the straight edge between a and b.
double distance_to_edge(LatticePoint p, LatticePoint a, LatticePoint b);

}  // namespace tavik::geometry
