// Fuzz target: machine_run_until of an empty translation (every instruction
// interpreted) on a memory image tiled from the input, with random registers,
// keys and sensors changed between runs. Each run must come back at its deadline,
// past it by no more than one instruction and one NMI entry. Built with
// FUZZ_ROM_IMAGE, it runs the real translation with its ROM kept in place.
#include "machine_core/bus.h"
#include "machine_core/cpu.h"
#include "translated_rom/run_loop.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

constexpr size_t HEADER_BYTES = 24;
constexpr int RUNS_PER_INPUT = 4;
// The longest instruction (7 cycles) started one cycle before the deadline, after
// an NMI entry (7 cycles) that began just before it.
constexpr uint64_t MAXIMUM_OVERSHOOT = 6 + NMI_ENTRY_CYCLES;

#ifdef FUZZ_ROM_IMAGE
constexpr uint32_t FILLED_END = 0x8000;
static uint8_t rom_image[0x8000];

// Reads the ROM the translation was made from.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FILE* file = fopen(FUZZ_ROM_IMAGE, "rb");
    if (file == nullptr || fread(rom_image, 1, sizeof rom_image, file) != sizeof rom_image)
        abort();
    fclose(file);
    return 0;
}
#else
constexpr uint32_t FILLED_END = MEMORY_BYTES;
#endif

// Fills RAM, module and (without a fixed ROM) the ROM with the body bytes repeated;
// the I/O window stays zero.
static void fill_memory(const uint8_t* body, size_t size)
{
    memset(machine_memory, 0, sizeof machine_memory);
#ifdef FUZZ_ROM_IMAGE
    memcpy(machine_memory + 0x8000, rom_image, sizeof rom_image);
#endif
    if (size == 0)
        return;
    for (uint32_t address = 0; address < FILLED_END; address++) {
        if (address >= 0x2000 && address < 0x4000)
            continue;
        machine_memory[address] = body[address % size];
    }
}

// Runs the machine a few times from the state the input describes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < HEADER_BYTES)
        return 0;
    fill_memory(data + HEADER_BYTES, size - HEADER_BYTES);
    bus_reset_devices();
    cpu_state = {};
    cpu_state.a = data[0];
    cpu_state.x = data[1];
    cpu_state.y = data[2];
    cpu_state.s = data[3];
    cpu_state.p = data[4];
    cpu_state.pc = (uint16_t)(data[5] | data[6] << 8);
    // A cycle count far from zero, with the next NMI anywhere within one period.
    cpu_state.cycles = (uint64_t)data[7] << 24;
    next_nmi_cycle = cpu_state.cycles + (uint64_t)(data[8] | data[9] << 8) % NMI_PERIOD;
    for (int run = 0; run < RUNS_PER_INPUT; run++) {
        key_matrix[0] = data[10 + run];
        key_matrix[1] = data[14 + run];
        for (int row = 0; row < 8; row++)
            sensor_board[row] = (uint8_t)(data[18 + run] * (row + 1));
        uint64_t slice = 1 + ((uint64_t)(data[22] & 0x3F) << 8 | data[23]) * (run + 1);
        uint64_t deadline = cpu_state.cycles + slice;
        if (machine_run_until(deadline) != 0)
            abort();
        if (cpu_state.cycles < deadline || cpu_state.cycles - deadline > MAXIMUM_OVERSHOOT)
            abort();
        if (next_nmi_cycle + NMI_PERIOD < cpu_state.cycles)
            abort();
    }
    return 0;
}
