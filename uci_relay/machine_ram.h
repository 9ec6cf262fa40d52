// The machine as the relay sees it: the RAM locations its program publishes, the
// machine states, the keys and the slices of machine time, all from the machine's
// interface; with the relay's own limit and its two helpers of machine time.
#pragma once
#include "machine_interface.h"

#include <cstdint>

constexpr uint64_t FRESH_MACHINE_LIMIT = 17694720000ull; // one hour of machine time

// Returns the current machine time in seconds.
double machine_seconds();

// Runs the machine for the slice of cycles after the current count.
void run_machine_for(uint64_t cycles);
