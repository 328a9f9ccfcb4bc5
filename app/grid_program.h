// The command line of tavik-grid: its description, its products and its table of options.
#pragma once

#include <cstddef>

#include "app/options.h"

namespace tavik::app {

// The products, in the order they are written. An option with a FILE value writes there ("-":
// standard output, where the form allows it); one without a value writes to standard output.
enum GridProduct {
  netcdf_product,
  csv_product,
  griddes_product,
  crs_product,
  geojson_product,
  plot_product,
  scrip_product,
  locate_product,  // the stations of its FILE; written to --locate-output (standard output)
  product_count,
};

struct GridProductOption {
  const char* option;  // long name, without "--"
  Argument argument;
  const char* help;
  bool to_stdout;                   // whether FILE may be "-"
  const char* value_name = "FILE";  // the value's name in the help
};

// The row of each product, indexed by GridProduct.
const GridProductOption& grid_product(std::size_t product);

// The settings' options; a product's option has the id first_product_id + its GridProduct.
enum GridOption {
  namelist_id,
  values_id,
  no_bounds_id,
  deflate_id,
  chunk_id,
  grid_progress_id,
  no_progress_id,
  plot_width_id,
  points_id,
  angles_id,
  area_id,
  outline_id,
  layout_id,
  design_id,
  cover_id,
  spacing_km_id,
  steps_id,
  margin_id,
  design_output_id,
  force_id,
  locate_output_id,
  point_id,
  first_product_id,
};

const Program& grid_program();

}  // namespace tavik::app
