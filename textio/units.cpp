#include "textio/units.h"
