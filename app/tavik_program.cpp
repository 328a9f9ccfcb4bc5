// tavik's command line: its description, its two options and its epilogue, as --help prints
// them.
#include "app/tavik_program.h"

namespace tavik::app {

// Builds one constant description of the command line the first time it is called and hands every
// caller a reference to it. The description holds, in order, the name, the synopsis, the
// introductory text, the option table and the closing text. Each option row pairs its help text
// with an identifier from TavikOption, and only threads takes an argument. Defaults and exit
// statuses appear here purely as text, so nothing in this function enforces them.
const Program& tavik_program() {
  static const Program program = {
      "tavik",
      "[OPTION]...",
      "Compute the geographic latitude and longitude of every mass point of a rotated\n"
      "latitude-longitude grid of the staggered E kind, in IEEE single precision.\n"
      "\n"
      "Reads the namelist group parmconf (im, jm, dlmd, dphd, tlm0d, tph0d) from the\n"
      "file NAMELIST_CONF in the working directory, echoes the six parameters on\n"
      "standard output, and writes one record per mass point to fort.100 and one per\n"
      "point of the grid's outer ring to fort.110. An existing record file is cut to\n"
      "length 0 and rewritten.\n",
      {
          {"progress", 0, Argument::none, nullptr,
           "show points written, percent, rate and time left on standard error", progress_id},
          {"threads", 0, Argument::required, "N",
           "compute the records with N threads in all, 1 by default; the output is identical",
           threads_id},
      },
      "Environment:\n"
      "  FOR100         name of the all-points record file instead of fort.100\n"
      "  FOR110         name of the outer-ring record file instead of fort.110\n"
      "  LANG           the value 'japan' selects the Japanese (EUC-JP) texts of\n"
      "                 failure reports\n"
      "  TAVIK_THREADS  the thread count when --threads is not given\n"
      "\n"
      "Exit status:\n"
      "  0    complete run, nothing on standard error\n"
      "  2    command-line usage error; nothing read or written\n"
      "  127  failure; the report on standard error names the statement, unit, file\n"
      "       and line\n"
      "\n"
      "Manual page: man tavik (share/man/man1/tavik.1 under the installation prefix).\n",
  };
  // The object has static storage, so the reference outlives the call and callers need not copy
  // it.
  return program;
}

}  // namespace tavik::app
