// A product's part in a child process: the fork, the child's end with the parent's, and the
// parent's report of a child ended by a signal.
#include "products/child_process.h"

#include <signal.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "products/output.h"
#include "textio/report.h"

namespace tavik::products {

bool in_child_process(const std::function<bool()>& work, const std::string& label,
                      const char* what) {
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) return work();
  if (child == 0) {
    // Ended with tavik-grid: nothing of the product appears after the run has ended.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(1);
    const bool ok = work();
    textio::clear_for_report();
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      print_failure(label, std::string(what) + " was lost: " + std::strerror(errno));
      return false;
    }
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status) == 0;
  const int sig = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  print_failure(label, std::string(what) + " ended by signal " + std::to_string(sig) + " (" +
                           ::strsignal(sig) + ")");
  return false;
}

}  // namespace tavik::products
