// Chaos mode of the stand-in host: many random but legal renders through the plug-in, with random
// host faults, each run in a child process and checked for a true verdict, balance and leftovers.
#pragma once

#include <string>

namespace sae {

struct ChaosOptions {
    std::string plugin;
    long runs = 100;
    unsigned long long seed = 1;  // run i uses seed + i; that seed alone reproduces it
};

// Prints the seed of every failing run and, last, "chaos: runs=N faults=F wrong=W imbalances=I
// leftovers=L crashes=C". Answers 0 when W, I, L and C are all 0, else 1.
int RunChaos(const ChaosOptions& options);

}  // namespace sae
