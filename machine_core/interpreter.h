// The one-instruction 65C02 interpreter: the reference for every instruction's
// effects, bus accesses and cycle count.
#pragma once

// Executes the instruction at cpu_state.pc and returns the cycles charged (1..7).
int interpret_one();
