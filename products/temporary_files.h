// The temporary files of the products in the making, and the working directories of the
// libraries that make them (GMT's). Each is registered from its creation to its rename or
// removal, so that the process never leaves one behind: SIGINT, SIGTERM, SIGHUP and SIGPIPE
// remove them and then end the process by the same signal (a signal ignored when the first
// temporary is made stays ignored), and a failure that ends the process at once removes them
// first (remove_temporaries). Only files this process created are ever removed.
#pragma once

#include <string>

namespace tavik::products {

// Creates a new file from path_template, whose name ends in "XXXXXX" (mkostemp: O_EXCL, an
// unpredictable name, mode 0600, close-on-exec), registered before the signals can reach it;
// the name made replaces the template. The descriptor, or -1 with errno set.
int create_temporary(std::string& path_template);

// Renames the registered temporary over destination and forgets it; false with errno set
// (the temporary then stays registered).
bool rename_temporary(const std::string& path, const std::string& destination);

// Links the registered temporary to destination, a name that must not exist yet (link fails
// with EEXIST where anything stands, even a dangling symbolic link, so that no file made
// meanwhile is lost), then removes the temporary's own name and forgets it; false with errno
// set (the temporary then stays registered).
bool link_temporary(const std::string& path, const std::string& destination);

// Removes the registered temporary (a directory with what it holds) and forgets it.
void remove_temporary(const std::string& path);

// Creates a new directory from path_template, whose name ends in "XXXXXX" (mkdtemp: an
// unpredictable name, mode 0700), registered like a temporary file: whatever is made in it (in
// directories within it up to three deep) goes with it. The name made replaces the template;
// false with errno set.
bool create_temporary_directory(std::string& path_template);

// Removes every registered temporary, without allocating: safe in a signal handler and in a
// storage handler that then ends the process.
void remove_temporaries();

}  // namespace tavik::products
