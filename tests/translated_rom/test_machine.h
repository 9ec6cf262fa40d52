// Helpers of the translated-ROM tests: load a ROM image and boot the machine
// the way the relay does, keep and compare whole machine states, and name the
// translations that the test program links (each in its own namespace).
#pragma once
#include <cstdint>
#include <string>
#include "machine_core/bus.h"
#include "machine_core/cpu.h"
#include "translated_rom/run_loop.h"

// Declares the names of one generated translation inside its namespace.
#define DECLARE_TRANSLATION(ns)                                                                    \
    namespace ns {                                                                                 \
    extern const uint16_t ROM_NMI_HANDLER;                                                         \
    extern const uint64_t ROM_DIGEST_EXPECTED;                                                     \
    extern const uint16_t ROM_ENTRY_LAST;                                                          \
    extern const uint8_t rom_translated_bitmap[8192];                                              \
    int rom_is_translated(uint16_t address);                                                       \
    int machine_run_until(uint64_t deadline);                                                      \
    }

// One way of running the machine: a translation's machine_run_until and bitmap.
struct run_path {
    const char* name;
    int (*run)(uint64_t deadline);
    int (*is_translated)(uint16_t address);
};

// The whole observable state of the machine between runs.
struct machine_snapshot {
    cpu_record cpu;
    uint8_t memory[MEMORY_BYTES];
    uint8_t row_select;
    uint8_t control_latch;
    uint8_t key_matrix[2];
    uint8_t sensor_board[8];
    uint64_t next_nmi_cycle;
    uint64_t interp_passages;
    uint64_t interp_instructions;
};

// Reads a 32,768-byte ROM image into rom; returns false when the file is not one.
bool read_rom_image(const char* path, uint8_t* rom);

// Boots the machine on the image: memory zeroed, ROM loaded, no module (0xFF),
// devices reset, CPU reset, cycles 8, first NMI due at NMI_PERIOD, counters 0.
void boot_machine(const uint8_t* rom);

void take_snapshot(machine_snapshot* s);
void restore_snapshot(const machine_snapshot* s);

// Counters that a path with a given bitmap would have after the model's runs.
struct model_counts {
    uint64_t passages;
    uint64_t instructions;
};

// Runs to the deadline with interpret_one and cpu_nmi alone, deadline first and
// NMI next at every boundary, and counts what the interpreter loop of a path
// with the bitmap is_translated would count.
void model_run(uint64_t deadline, int (*is_translated)(uint16_t), model_counts* counts);

// Describes the first difference between two states, empty when they are the
// same; the counters are compared only when with_counters is true.
std::string compare_snapshots(const machine_snapshot& a, const machine_snapshot& b,
                              bool with_counters);
