// Differential tests of the translation: random ROM images (random instruction
// streams translated at build time by rom_translator) run from random machine
// states with short random deadlines, on the full translation, on the empty one
// and on a model made of interpret_one alone. After every run the three must
// hold the same registers, cycles, memory, devices and NMI schedule, and each
// path the interpreter counters that the model predicts from its entry bitmap.
// On the way they must make the same I/O accesses in the same order, each in
// the instruction that begins at the model's cycle: mistakes that leave the end
// state right (a display or LED write dropped or with another value, a device
// read twice, an access in another instruction) show only there. Every
// mismatch names the image, the seed and the run that reproduce it.
#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include "machine_core/interpreter.h"
#include "machine_core/opcode_table.h"
#include "io_log.h"
#include "random_translations.h"
#include "test_machine.h"
#include "translated_rom/rom_digest.h"

// Names an image in test messages.
void PrintTo(const random_image& image, std::ostream* os)
{
    *os << image.path;
}

namespace {

uint8_t rom[32768];
uint16_t entries[32768];
uint32_t entry_total = 0;

int never_translated(uint16_t)
{
    return 0;
}

// Replays a failing run from its start one boundary at a time on the path and
// on the model, and describes the first instruction after which they differ.
std::string first_divergence(const machine_snapshot& start, int (*run)(uint64_t), uint64_t deadline)
{
    static machine_snapshot before, model, path;
    restore_snapshot(&start);
    while (cpu_state.cycles < deadline) {
        take_snapshot(&before);
        model_counts ignored = {0, 0};
        model_run(cpu_state.cycles + 1, never_translated, &ignored);
        take_snapshot(&model);
        restore_snapshot(&before);
        run(cpu_state.cycles + 1);
        take_snapshot(&path);
        std::string diff = compare_snapshots(path, model, false);
        if (!diff.empty()) {
            char text[64];
            char where[96];
            uint16_t pc = before.cpu.pc;
            disassemble(text, sizeof text, pc, before.memory[pc], before.memory[(pc + 1) & 0xFFFF],
                        before.memory[(pc + 2) & 0xFFFF]);
            snprintf(where, sizeof where, "first at %04X  %s", pc, text);
            return std::string(where) + ", path vs model: " + diff;
        }
        restore_snapshot(&model);
    }
    return "no single-step divergence";
}

io_log model_io, native_io, interpreted_io, cut_io;

// Checks the cycle of the full path's accesses, which translated blocks do not
// record: a run cut at an access's cycle must make the model's accesses before
// it and a run cut one cycle later those of its instruction too. Tries every
// access of a short log and 16 spread over a long one; describes the first
// mismatch, empty when there is none.
std::string check_access_cycles(const machine_snapshot& start, int (*run)(uint64_t),
                                const io_log& model_log)
{
    uint32_t total = model_log.count < IO_LOG_CAPACITY ? model_log.count : IO_LOG_CAPACITY;
    uint32_t tries = total < 16 ? total : 16;
    for (uint32_t k = 0; k < tries; k++) {
        uint32_t i = tries < 2 ? 0 : static_cast<uint32_t>(uint64_t(k) * (total - 1) / (tries - 1));
        const io_access& access = model_log.entries[i];
        for (uint64_t cut : {access.cycle, access.cycle + 1}) {
            restore_snapshot(&start);
            io_log_start(&cut_io);
            run(cut);
            io_log_stop();
            uint32_t expected = accesses_before(model_log, cut);
            if (cut_io.count != expected) {
                return "I/O access " + std::to_string(i) + " (" + describe_access(access, true) +
                       "): cut at cycle " + std::to_string(cut) + ", " +
                       std::to_string(cut_io.count) + " accesses / " + std::to_string(expected);
            }
        }
    }
    return "";
}

// Puts the machine into a random state: RAM, stack of ROM return addresses,
// devices, module, registers, cycle count and an NMI due on the fixed schedule.
void random_state(std::mt19937_64& rng)
{
    boot_machine(rom);
    for (uint32_t i = 0; i < 0x2000; i++) {
        machine_memory[i] = static_cast<uint8_t>(rng());
    }
    for (uint32_t i = 0x100; i < 0x200; i += 2) {
        uint16_t ret = static_cast<uint16_t>(entries[rng() % entry_total] - 1);
        machine_memory[i] = static_cast<uint8_t>(ret);
        machine_memory[i + 1] = static_cast<uint8_t>(ret >> 8);
    }
    if (rng() % 2) {
        for (uint32_t i = 0x4000; i < 0x8000; i++) {
            machine_memory[i] = static_cast<uint8_t>(rng());
        }
    }
    row_select = static_cast<uint8_t>(rng());
    control_latch = static_cast<uint8_t>(rng());
    key_matrix[0] = static_cast<uint8_t>(rng() & rng());
    key_matrix[1] = static_cast<uint8_t>(rng() & rng());
    for (uint8_t& row : sensor_board) {
        row = static_cast<uint8_t>(rng());
    }
    cpu_state.a = static_cast<uint8_t>(rng());
    cpu_state.x = static_cast<uint8_t>(rng());
    cpu_state.y = static_cast<uint8_t>(rng());
    cpu_state.s = static_cast<uint8_t>(rng());
    cpu_state.p = static_cast<uint8_t>(rng() | 0x30);
    static const uint16_t outside[] = {0x0300, 0x4000, 0x7FFE, 0xFFD0, 0xFFE4};
    uint32_t where = rng() % 10;
    if (where < 8) {
        cpu_state.pc = entries[rng() % entry_total];
    } else if (where == 8) {
        cpu_state.pc = static_cast<uint16_t>(0x8000 + rng() % 0x8000);
    } else {
        cpu_state.pc = outside[rng() % (sizeof outside / sizeof outside[0])];
    }
    uint64_t period = rng() % 1000000 + 1;
    cpu_state.cycles = period * NMI_PERIOD - (rng() % 4 == 0 ? 0 : rng() % NMI_PERIOD);
    next_nmi_cycle = period * NMI_PERIOD; // due now when the count sits on it
}

// Returns a deadline: mostly a few instructions ahead, sometimes across NMIs,
// sometimes already reached.
uint64_t random_deadline(std::mt19937_64& rng)
{
    uint32_t kind = rng() % 20;
    uint64_t now = cpu_state.cycles;
    if (kind == 0) {
        return now - rng() % 3;
    }
    if (kind < 3) {
        return now + rng() % 30000;
    }
    return now + rng() % 200;
}

class RandomImages : public testing::TestWithParam<random_image> {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(read_rom_image(GetParam().path, rom));
        ASSERT_EQ(rom_digest(rom), *GetParam().digest) << "not the image that was translated";
        entry_total = 0;
        for (uint32_t a = 0x8000; a < 0x10000; a++) {
            if (GetParam().is_translated(static_cast<uint16_t>(a))) {
                entries[entry_total++] = static_cast<uint16_t>(a);
            }
        }
        if (entry_total == 0) {
            GTEST_SKIP() << "built with an empty entry set (ORVA_EMPTY_TRANSLATION)";
        }
        ASSERT_GT(entry_total, 100u);
    }
};

TEST_P(RandomImages, BothPathsMatchInterpreterModel)
{
    static machine_snapshot start, model, native, interpreted;
    const random_image& image = GetParam();
    int failures = 0;
    uint64_t io_total = 0;
    for (uint64_t trial = 0; trial < 40 && failures < 3; trial++) {
        uint64_t seed = image.seed * 1000 + trial;
        std::mt19937_64 rng(seed);
        random_state(rng);
        for (int run = 0; run < 40 && failures < 3; run++) {
            uint64_t deadline = random_deadline(rng);
            // Counters are compared per run: every run starts them from zero.
            interp_passages = 0;
            interp_instructions = 0;
            take_snapshot(&start);
            model_counts full_counts = {0, 0};
            model_counts empty_counts = {0, 0};
            model_run(deadline, image.is_translated, &full_counts);
            restore_snapshot(&start);
            io_log_start(&model_io);
            model_run(deadline, never_translated, &empty_counts);
            io_log_stop();
            io_total += model_io.count;
            take_snapshot(&model);
            restore_snapshot(&start);
            io_log_start(&native_io);
            image.full(deadline);
            io_log_stop();
            take_snapshot(&native);
            restore_snapshot(&start);
            io_log_start(&interpreted_io);
            image.empty(deadline);
            io_log_stop();
            take_snapshot(&interpreted);
            model.interp_passages = full_counts.passages;
            model.interp_instructions = full_counts.instructions;
            std::string full_diff = compare_snapshots(native, model, true);
            if (full_diff.empty()) {
                full_diff = compare_io_logs(native_io, model_io, false);
            }
            if (full_diff.empty()) {
                full_diff = check_access_cycles(start, image.full, model_io);
            }
            model.interp_passages = empty_counts.passages;
            model.interp_instructions = empty_counts.instructions;
            std::string empty_diff = compare_snapshots(interpreted, model, true);
            if (empty_diff.empty()) {
                empty_diff = compare_io_logs(interpreted_io, model_io, true);
            }
            if (!full_diff.empty() || !empty_diff.empty()) {
                failures++;
                ADD_FAILURE() << image.path << " seed " << seed << " run " << run << " from pc "
                              << std::hex << start.cpu.pc << " deadline +" << std::dec
                              << (deadline - start.cpu.cycles) << ": full vs model: " << full_diff
                              << "; empty vs model: " << empty_diff << "; "
                              << first_divergence(
                                     start, full_diff.empty() ? image.empty : image.full, deadline);
            }
            restore_snapshot(&model);
        }
    }
    EXPECT_GT(io_total, 100u) << "no I/O access recorded: the device routines are not wrapped";
}

INSTANTIATE_TEST_SUITE_P(Images, RandomImages, testing::ValuesIn(random_images),
                         [](const testing::TestParamInfo<random_image>& info) {
                             return "Seed" + std::to_string(info.param.seed);
                         });

} // namespace
