// The machine's one run primitive and its run-control state. machine_run_until
// itself, its dispatch table and entry bitmap are generated from the ROM image by
// rom_translator into the build tree; the interpreter loop that serves every
// untranslated address is part of the same generated function.
#pragma once
#include <cstdint>

constexpr uint64_t NMI_PERIOD = 0x2000;
constexpr uint16_t ROM_ENTRY_FIRST = 0x8000;
constexpr uint16_t ROM_INTERPRETED_FROM = 0xFFD0; // the top of the ROM always runs interpreted

extern uint64_t next_nmi_cycle;
extern uint64_t interp_passages;
extern uint64_t interp_instructions;

// Runs the machine until cpu_state.cycles >= deadline (an absolute cycle count)
// at an instruction boundary; always returns 0.
int machine_run_until(uint64_t deadline);

// Constants and tables of the generated translation.
extern const uint16_t ROM_NMI_HANDLER;
extern const uint64_t ROM_DIGEST_EXPECTED;
extern const uint16_t ROM_ENTRY_LAST;
extern const uint8_t rom_translated_bitmap[8192];
int rom_is_translated(uint16_t address);
