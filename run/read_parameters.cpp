// The statements 102 to 104: connect unit 1 to the configuration file, rewind it, read the
// group parmconf.
#include "run/read_parameters.h"

#include <cstring>

#include "run/source.h"
#include "textio/textio.h"

namespace tavik::run {

void read_parameters(GridParameters& p, const char* file) {
  // Each item points straight at a member of p, so the read stores into the caller's struct; the
  // kind must match that member's type.
  const textio::NamelistItem items[] = {
      {"im", textio::ItemKind::integer32, &p.IM},    {"jm", textio::ItemKind::integer32, &p.JM},
      {"dlmd", textio::ItemKind::real32, &p.DLMD},   {"dphd", textio::ItemKind::real32, &p.DPHD},
      {"tlm0d", textio::ItemKind::real32, &p.TLM0D}, {"tph0d", textio::ItemKind::real32, &p.TPH0D},
  };
  const textio::NamelistGroup parmconf{"parmconf", 8, items, sizeof items / sizeof items[0]};

  static const char status[] = "OLD";
  textio::OpenSpecifiers open;
  open.file = {file, std::strlen(file)};
  // The length leaves out the terminating null: 4 - 1 = 3 characters.
  open.status = {status, sizeof status - 1};
  at_line(line::connect_configuration);
  textio::open_unit(1, open);
  at_line(line::rewind_configuration);
  textio::rewind_unit(1);
  at_line(line::read_parmconf);
  textio::namelist_read(1, parmconf);
}

}  // namespace tavik::run
