// Tests of machine_run_until on the run-loop image, for the empty and the full
// translation alike: deadlines at and below the count, the deadline before an
// NMI due at the same boundary, the fixed NMI schedule, returns that do not
// depend on how a run is sliced, the counters, and code outside the ROM.
#include <gtest/gtest.h>
#include <cstring>
#include "machine_core/interpreter.h"
#include "test_machine.h"
#include "translated_rom/rom_digest.h"

DECLARE_TRANSLATION(empty_path)
DECLARE_TRANSLATION(runloop_full)

// Names a path in test messages.
void PrintTo(const run_path& p, std::ostream* os)
{
    *os << p.name;
}

namespace {

uint8_t runloop_rom[32768];

constexpr uint16_t NMI_COUNT = 0x10;

class RunLoop : public testing::TestWithParam<run_path> {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(read_rom_image(TEST_ROM_DIR "/runloop.bin", runloop_rom));
        ASSERT_EQ(rom_digest(runloop_rom), runloop_full::ROM_DIGEST_EXPECTED);
        boot_machine(runloop_rom);
    }
    int run(uint64_t deadline)
    {
        return GetParam().run(deadline);
    }
    uint16_t nmi_count()
    {
        return static_cast<uint16_t>(machine_memory[NMI_COUNT] | machine_memory[NMI_COUNT + 1]
                                                                     << 8);
    }
};

TEST_P(RunLoop, DeadlineAtOrBelowCountChangesNothing)
{
    static machine_snapshot before, after;
    run(0x2000); // stops exactly where the first NMI is due
    ASSERT_EQ(cpu_state.cycles, 0x2000u);
    for (uint64_t deadline : {uint64_t(0x2000), uint64_t(0x1F00), uint64_t(0)}) {
        SCOPED_TRACE(deadline);
        take_snapshot(&before);
        EXPECT_EQ(run(deadline), 0);
        take_snapshot(&after);
        EXPECT_EQ(compare_snapshots(before, after, false), "");
        // A run that starts at an address without an entry is still one passage.
        int entry = GetParam().is_translated(before.cpu.pc);
        EXPECT_EQ(after.interp_passages - before.interp_passages, entry ? 0u : 1u);
        EXPECT_EQ(after.interp_instructions, before.interp_instructions);
    }
    EXPECT_EQ(nmi_count(), 0);
}

TEST_P(RunLoop, DeadlineWinsOverNmiAtSameBoundary)
{
    run(0x2000);
    ASSERT_EQ(cpu_state.cycles, 0x2000u);
    EXPECT_EQ(next_nmi_cycle, 0x2000u);
    EXPECT_EQ(cpu_state.s, 0xFF);
    uint16_t pc = cpu_state.pc;
    uint8_t p = cpu_state.p;
    // The next run takes the NMI before its first instruction; its 7 cycles
    // reach the deadline, so the run returns before the handler's first one.
    run(0x2001);
    EXPECT_EQ(cpu_state.cycles, 0x2007u);
    EXPECT_EQ(cpu_state.pc, runloop_rom[0x7FFA] | runloop_rom[0x7FFB] << 8);
    EXPECT_EQ(cpu_state.s, 0xFC);
    EXPECT_EQ(machine_memory[0x1FF], pc >> 8);
    EXPECT_EQ(machine_memory[0x1FE], pc & 0xFF);
    EXPECT_EQ(machine_memory[0x1FD], (p & ~0x10) | 0x20);
    EXPECT_EQ(cpu_state.p, (p & ~0x08) | 0x04);
    EXPECT_EQ(next_nmi_cycle, 0x4000u);
    EXPECT_EQ(nmi_count(), 0);
    run(0x2100);
    EXPECT_EQ(nmi_count(), 1);
    EXPECT_EQ(cpu_state.s, 0xFF);
}

TEST_P(RunLoop, NmiScheduleStaysOnMultiplesOfPeriod)
{
    uint64_t deadline = 0;
    uint32_t seed = 12345;
    while (deadline < 20 * NMI_PERIOD + 100) {
        seed = seed * 1103515245u + 12345u;
        deadline += 1 + (seed >> 16) % 3000;
        run(deadline);
        EXPECT_GE(cpu_state.cycles, deadline);
        EXPECT_LT(cpu_state.cycles, deadline + 7);
    }
    EXPECT_EQ(next_nmi_cycle, 21 * NMI_PERIOD);
    EXPECT_EQ(nmi_count(), 20);
}

TEST_P(RunLoop, ReturnPointDoesNotDependOnSlicing)
{
    static machine_snapshot straight, sliced;
    const uint64_t end = 5 * NMI_PERIOD + 333;
    run(end);
    take_snapshot(&straight);
    boot_machine(runloop_rom);
    uint32_t seed = 99;
    for (uint64_t d = 8; d < end;) {
        seed = seed * 1103515245u + 12345u;
        d += 1 + (seed >> 16) % 700;
        run(d < end ? d : end);
    }
    take_snapshot(&sliced);
    EXPECT_EQ(compare_snapshots(straight, sliced, false), "");
    // An instruction that starts one cycle before the deadline runs whole.
    EXPECT_GE(straight.cpu.cycles, end);
    EXPECT_LT(straight.cpu.cycles, end + 7);
}

TEST_P(RunLoop, CodeOutsideTranslatedRomIsInterpreted)
{
    // RAM 0x0300, module 0x4000 and the ROM top 0xFFD0 each hold NOP, JMP $8005.
    const uint16_t starts[] = {0x0300, 0x4000, 0xFFD0};
    for (uint16_t start : starts) {
        SCOPED_TRACE(start);
        boot_machine(runloop_rom);
        const uint8_t code[] = {0xEA, 0x4C, 0x05, 0x80};
        memcpy(machine_memory + start, code, sizeof code);
        cpu_state.pc = start;
        uint64_t passages = interp_passages;
        uint64_t instructions = interp_instructions;
        run(cpu_state.cycles + 5); // NOP and JMP: 5 cycles
        EXPECT_EQ(cpu_state.pc, 0x8005);
        EXPECT_EQ(interp_passages - passages, 1u);
        EXPECT_EQ(interp_instructions - instructions, 2u);
        run(cpu_state.cycles + 100);
        // Back in the sled: natively with the full translation, else interpreted.
        bool native = GetParam().is_translated(0x8005);
        EXPECT_EQ(interp_passages - passages, native ? 1u : 2u);
        EXPECT_EQ(interp_instructions - instructions, native ? 2u : 52u);
    }
}

TEST_P(RunLoop, CountersMatchInterpreterModel)
{
    static machine_snapshot path_state, model_state;
    uint64_t runs = 0;
    for (uint64_t d = 1000; d < 3 * NMI_PERIOD; d += 777) {
        run(d);
        runs++;
    }
    take_snapshot(&path_state);
    boot_machine(runloop_rom);
    model_counts counts = {0, 0};
    for (uint64_t d = 1000; d < 3 * NMI_PERIOD; d += 777) {
        model_run(d, GetParam().is_translated, &counts);
    }
    take_snapshot(&model_state);
    EXPECT_EQ(compare_snapshots(path_state, model_state, false), "");
    EXPECT_EQ(path_state.interp_passages, counts.passages);
    EXPECT_EQ(path_state.interp_instructions, counts.instructions);
    if (!GetParam().is_translated(0x8000)) {
        EXPECT_EQ(counts.passages, runs); // everything interpreted: one passage per run
    }
}

const run_path paths[] = {
    {"Empty", empty_path::machine_run_until, empty_path::rom_is_translated},
    {"Full", runloop_full::machine_run_until, runloop_full::rom_is_translated},
};

INSTANTIATE_TEST_SUITE_P(Paths, RunLoop, testing::ValuesIn(paths),
                         [](const testing::TestParamInfo<run_path>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
