// The chaos mode of standin-premiere: many random but legal exports, each in a child process,
// with random host failures, each checked for a true verdict, balance and leftovers.
#pragma once

#include <cstdint>
#include <string>

namespace prhost {

// A seed from the clock and the process id.
uint64_t ChaosSeed();

// Runs `runs` random exports of the plug-in at `pluginPath`, up to `jobs` at a time. Run 0 uses
// `seed`; each later run the seed after its predecessor's, so `--chaos 1 --seed S` repeats the
// run a failure names. Prints every failing run with its seed and, last, the line
// "chaos: runs=N faults=F wrong=W imbalances=I leftovers=L crashes=C". Answers 0 when W, I, L
// and C are all 0, 1 otherwise, 2 when the mode cannot start.
int RunChaos(const std::string& pluginPath, long runs, uint64_t seed, int jobs);

}  // namespace prhost
