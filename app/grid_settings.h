// The settings of a tavik-grid request read from the command line: what the coordinates
// carry, how the NetCDF file is laid out, what the outline and the picture show, the form of
// the CRS, and the settings that exclude each other.
#pragma once

#include "app/grid_request.h"
#include "app/options.h"

namespace tavik::app {

// A setting's option into the request (the options of --design and --locate through their
// own readers); a value that is none of the option's is a usage error.
void take_setting(const Given& g, GridRequest& request);

// The form --crs=FORM names into the settings; --crs alone: the standard three.
void take_crs_form(const Given& g, products::Settings& settings);

// The usage error of settings that exclude each other: the legacy values with the velocity
// points, the filled layout with the velocity points, the angles or the areas.
void check_settings(const GridRequest& request);

}  // namespace tavik::app
