// bench_machine_speed: runs the machine's search (the ROM thinking on the start
// position, when the ROM is built) and the benchmark workload through
// machine_run_until for a fixed number of machine seconds, once with the full
// translation and once with the empty one (interpreter only), and prints
// emulated cycles per host second, the speed factors, their ratio, interpreter
// passages per machine second and a state signature that both paths must print
// alike.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include "machine_interface.h"
#include "machine_core/bus.h"
#include "machine_core/cpu.h"
#include "translated_rom/rom_digest.h"
#include "translated_rom/run_loop.h"

namespace workload_full {
int machine_run_until(uint64_t deadline);
extern const uint64_t ROM_DIGEST_EXPECTED;
} // namespace workload_full
namespace workload_empty {
int machine_run_until(uint64_t deadline);
}
#ifdef MACHINE_ROM_IMAGE
namespace rom_empty {
int machine_run_until(uint64_t deadline);
}
#endif

// The image that boot() powers the machine on with.
static const char* image_path;

// The relay runs the machine in slices of this many cycles (10 ms of machine time).
constexpr uint64_t SLICE_CYCLES = MACHINE_CLOCK_HZ / 100;

// Boots the machine on the image as the relay's boot does, without a module.
static void boot()
{
    load_rom_image(fopen(image_path, "rb"));
    load_module_image(nullptr);
    machine_power_on();
    interp_passages = 0;
    interp_instructions = 0;
}

// Returns a 64-bit FNV-1a digest of RAM and the registers.
static uint64_t state_signature()
{
    uint64_t h = 0xCBF29CE484222325ull;
    auto mix = [&h](uint64_t v) {
        h ^= v;
        h *= 1099511628211ull;
    };
    for (uint32_t i = 0; i < 0x2000; i++) {
        mix(machine_memory[i]);
    }
    mix(cpu_state.a);
    mix(cpu_state.x);
    mix(cpu_state.y);
    mix(cpu_state.s);
    mix(cpu_state.p);
    mix(cpu_state.pc);
    mix(cpu_state.cycles);
    return h;
}

// Runs the machine in slices up to the absolute cycle count end.
static void run_to(int (*run)(uint64_t), uint64_t end)
{
    while (cpu_state.cycles < end) {
        uint64_t deadline = cpu_state.cycles + SLICE_CYCLES;
        run(deadline < end ? deadline : end);
    }
}

// Boots the ROM and starts its search on the start position: ENT in state 0.
static void start_search(int (*run)(uint64_t))
{
    run_to(run, BOOT_CYCLES);
    key_matrix[KEY_ENT >> 3] |= 1 << (KEY_ENT & 7);
    run_to(run, cpu_state.cycles + KEY_HOLD_CYCLES);
    key_matrix[KEY_ENT >> 3] &= ~(1 << (KEY_ENT & 7));
    run_to(run, cpu_state.cycles + KEY_HOLD_CYCLES);
}

// Runs one path for the given machine seconds and prints its line; returns the
// speed factor. With search set, the ROM is booted and set thinking first.
static double run_path(const char* name, int (*run)(uint64_t), double machine_seconds, bool search)
{
    boot();
    if (search) {
        start_search(run);
    }
    uint64_t begin = cpu_state.cycles;
    uint64_t passages = interp_passages;
    uint64_t instructions = interp_instructions;
    uint64_t end = begin + static_cast<uint64_t>(machine_seconds * MACHINE_CLOCK_HZ);
    auto start = std::chrono::steady_clock::now();
    while (cpu_state.cycles < end) {
        uint64_t deadline = cpu_state.cycles + SLICE_CYCLES;
        run(deadline < end ? deadline : end);
    }
    double host = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double cycles = static_cast<double>(cpu_state.cycles - begin);
    double factor = cycles / host / MACHINE_CLOCK_HZ;
    printf("%-12s %.0f machine s in %.3f host s: %.1f M cycles/s, speed factor %.1f, "
           "%.0f passages and %.0f interpreted instructions per machine s, signature %016llX\n",
           name, machine_seconds, host, cycles / host / 1e6, factor,
           (interp_passages - passages) / machine_seconds,
           (interp_instructions - instructions) / machine_seconds,
           static_cast<unsigned long long>(state_signature()));
    if (search) {
        const uint8_t* nodes = machine_memory + RAM_NODES;
        printf("%-12s state %u, depth %u, nodes %u\n", "", machine_memory[RAM_STATE],
               machine_memory[RAM_DEPTH],
               nodes[0] | nodes[1] << 8 | nodes[2] << 16 | static_cast<uint32_t>(nodes[3]) << 24);
    }
    return factor;
}

// Makes the image the one boot() uses; returns false when it cannot be read or
// when it is not the image the translation was made from.
static bool load_image(const char* path, uint64_t digest)
{
    image_path = path;
    bool ok = load_rom_image(fopen(path, "rb"));
    if (!ok) {
        fprintf(stderr, "bench_machine_speed: cannot read %s\n", path);
    } else if (rom_digest(machine_memory + ROM_BASE) != digest) {
        fprintf(stderr, "bench_machine_speed: %s is not the image that was translated\n", path);
        ok = false;
    }
    return ok;
}

// Runs both paths on one image and prints their figures and ratio.
static void compare_paths(const char* title, int (*full)(uint64_t), int (*empty)(uint64_t),
                          double machine_seconds, bool search)
{
    printf("%s\n", title);
    double f = run_path("translated", full, machine_seconds, search);
    double e = run_path("interpreted", empty, machine_seconds, search);
    printf("speed factor translated %.1f, interpreted %.1f, ratio %.2f\n", f, e, f / e);
}

// Runs the benchmark; the optional argument is the machine seconds per path.
int main(int argc, char** argv)
{
    double machine_seconds = argc > 1 ? atof(argv[1]) : 60.0;
    if (machine_seconds <= 0) {
        fprintf(stderr, "usage: bench_machine_speed [machine seconds per path]\n");
        return 2;
    }
    printf("slices of %llu cycles, %.0f machine s per path\n",
           static_cast<unsigned long long>(SLICE_CYCLES), machine_seconds);
#ifdef MACHINE_ROM_IMAGE
    if (!load_image(MACHINE_ROM_IMAGE, ROM_DIGEST_EXPECTED)) {
        return 1;
    }
    compare_paths("search of the machine's ROM on the start position (" MACHINE_ROM_IMAGE ")",
                  machine_run_until, rom_empty::machine_run_until, machine_seconds, true);
#endif
    if (!load_image(WORKLOAD_IMAGE, workload_full::ROM_DIGEST_EXPECTED)) {
        return 1;
    }
    compare_paths("workload (" WORKLOAD_IMAGE ")", workload_full::machine_run_until,
                  workload_empty::machine_run_until, machine_seconds, false);
    return 0;
}
