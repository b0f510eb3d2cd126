// Another program started with its arguments as they are, never through a
// shell (no word splitting, no globbing, no quotes or metacharacters that
// mean anything), a text on its standard input, and its end awaited on a
// thread of its own: the caller never waits.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace rt {

// argv[0] is the program: a path, or a name looked for on PATH. Its standard
// output goes to this process's standard error (a program started by a mode
// that writes data to standard output must not mix into it); its standard
// error is this process's. `input` is written to its standard input, which
// is then closed. `done` runs on the waiting thread once the program ended
// (or could not be started): "" when it exited with status 0, else one line
// saying why ("cannot start /x/y: No such file or directory", "exited with
// status 2", "ended by signal 9").
void StartProgram(const std::vector<std::string> &argv, const std::string &input,
                  std::function<void(const std::string &failure)> done);

}  // namespace rt
