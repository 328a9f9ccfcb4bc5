// Whether a point lies inside the domain's outline as the GeoJSON product writes it: the ring
// of mass points joined by straight lines of the longitude-latitude plane (cut at the
// antimeridian, closed over a pole), the polygon a GIS tool tests a point against. Decided in
// constant time from the point's position in grid steps, without walking the ring.
#pragma once

#include <optional>

#include "geometry/lattice.h"
#include "geometry/ring_lattice.h"
#include "geometry/rotated_grid.h"
#include "products/outline.h"

namespace tavik::products {

class OutlineContains {
 public:
  // Walks the ring once, in time in proportion to IM + JM and without storing it, to learn how
  // far the polygon's straight lines stray from the ring's edges (straight in rotated
  // coordinates). A grid without an outline of its points (outline_problem) contains no point.
  OutlineContains(const geometry::RotatedGrid& g, const geometry::Lattice& lattice);

  // Whether the point at geographic (lat, lon), lon in (-180, 180], whose position in grid
  // steps is p (lattice.of its rotated position), lies inside the outline. A point on the
  // outline (within 1e-11 degrees of it), on its cut at the antimeridian or on its closure at
  // a pole counts as inside.
  bool contains(double lat, double lon, geometry::LatticePoint p) const;

  // Grid steps within which every line of the polygons lies of its edge; 0 without an outline.
  double margin() const { return margin_; }

 private:
  // For a point within the margin of the ring: from a point s clear of every line, whose
  // answer is the ring's, along the straight line of the plane to the point.
  bool contains_near(Position point, geometry::LatticePoint p) const;

  // The answer at point, given the answer at a clear point `clear` (at s in grid steps): it
  // changes at every line of the polygons the straight line between them crosses. Returns
  // -1 when the line strays too far to be followed.
  int across(Position point, Position clear, bool clear_inside) const;

  double measure_margin() const;

  const geometry::RotatedGrid& g_;
  const geometry::Lattice& lattice_;
  std::optional<geometry::RingLattice> ring_;
  double margin_ = 0.0;
};

}  // namespace tavik::products
