// The entry of tavik: the command line, then the run sequence once and the end of the run.
#include "app/options.h"
#include "grid/run.h"
#include "textio/textio.h"

namespace {

const app::Program kTavik = {
    "tavik",
    "[OPTION]...",
    "Compute the geographic latitude and longitude of every mass point of a rotated\n"
    "latitude-longitude grid of the staggered E kind, in IEEE single precision.\n"
    "\n"
    "Reads the namelist group parmconf (im, jm, dlmd, dphd, tlm0d, tph0d) from the file\n"
    "NAMELIST_CONF in the working directory, echoes the six parameters on standard output,\n"
    "and writes one record per mass point to fort.100 and one per point of the grid's outer\n"
    "ring to fort.110. An existing record file is cut to length 0 and rewritten.\n",
    {},
    "Environment:\n"
    "  FOR100  name of the all-points record file instead of fort.100\n"
    "  FOR110  name of the outer-ring record file instead of fort.110\n"
    "  LANG    the value 'japan' selects the Japanese (EUC-JP) texts of failure reports\n"
    "\n"
    "Exit status:\n"
    "  0    complete run, nothing on standard error\n"
    "  2    command-line usage error; nothing read or written\n"
    "  127  failure; the report on standard error names the statement, unit, file and line\n"
    "\n"
    "Manual page: man tavik (share/man/man1/tavik.1 under the installation prefix).\n",
};

}  // namespace

int main(int argc, char** argv) {
  app::parse_command_line(kTavik, argc, argv);
  grid::run_sequence();
  textio::end_run(0);
}
