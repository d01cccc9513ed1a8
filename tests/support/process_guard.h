#pragma once
// Whatever a test program starts ends with it, however it ends (its end, a crash, SIGTERM, or
// SIGKILL from ctest's timeout or by hand): every process it starts inherits a mark of this run in
// its environment (TARN_TEST_GUARD), and a guard outside the program's process tree (so that
// killing the tree does not take it) waits for the program to end, then ends every process that
// still carries the mark (daemons that left the tree included), unmounts what they left mounted
// in the run's folder (a portal's FUSE mount) and removes that folder. The program itself gets
// SIGTERM when the process that started it (ctest) goes.

#include <string>

namespace tarn::test {

// The name of the mark in the environment.
inline constexpr const char* kGuardMark = "TARN_TEST_GUARD";

// Call while the program has one thread, before it starts anything. `runFolder` goes at the end.
void guardStartedProcesses(const std::string& runFolder);

}  // namespace tarn::test
