// A stand-in for the translated ROM in the relay's tests: machine_run_until only
// advances the cycle count, or hands each run to a machine model of the test.
// The digest it expects is that of a fixed byte pattern that tests write as ROM.
#pragma once
#include <cstdint>

// Called for every run with the deadline; must leave cpu_state.cycles >= deadline.
// Null: the run only moves the cycle count to the deadline.
extern void (*fake_machine_model)(uint64_t deadline);

// Number of machine_run_until calls since the last reset.
extern uint64_t fake_machine_runs;

// Writes the 32,768-byte test ROM pattern whose digest the fake expects.
void fake_rom_pattern(uint8_t* out);

// Clears the model, the run count and the run-control values.
void fake_machine_reset();
