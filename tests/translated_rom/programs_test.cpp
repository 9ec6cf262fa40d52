// Self-checking 65C02 programs run through machine_run_until on the empty and
// the full translation: a decimal-mode sweep, a stack and interrupt program and
// a program of the instruction forms that need care in translation.
// Each program reports its own verdict in RAM; both paths must also end in the
// same machine state at the same deadline.
#include <gtest/gtest.h>
#include "test_machine.h"
#include "translated_rom/rom_digest.h"

DECLARE_TRANSLATION(empty_path)
DECLARE_TRANSLATION(decimal_full)
DECLARE_TRANSLATION(stack_full)
DECLARE_TRANSLATION(forms_full)

namespace {

constexpr uint16_t DONE = 0x0202;
constexpr uint16_t NMI_COUNT = 0x0210;
constexpr uint64_t RUN_LIMIT = 200'000'000;

struct program_case {
    const char* name;
    const char* image;
    run_path full;
    const uint64_t* digest;
    bool counts_nmis; // the program counts its NMIs at 0x0210
    int held_key;     // a key held down for the whole run, or -1
};

const program_case programs[] = {
    {"Decimal",
     TEST_ROM_DIR "/decimal.bin",
     {"Full", decimal_full::machine_run_until, decimal_full::rom_is_translated},
     &decimal_full::ROM_DIGEST_EXPECTED,
     true,
     -1},
    {"Stack",
     TEST_ROM_DIR "/stack.bin",
     {"Full", stack_full::machine_run_until, stack_full::rom_is_translated},
     &stack_full::ROM_DIGEST_EXPECTED,
     true,
     -1},
    {"Forms",
     TEST_ROM_DIR "/forms.bin",
     {"Full", forms_full::machine_run_until, forms_full::rom_is_translated},
     &forms_full::ROM_DIGEST_EXPECTED,
     false,
     8},
};

const run_path empty = {"Empty", empty_path::machine_run_until, empty_path::rom_is_translated};

uint8_t rom[32768];

// Runs the booted program in slices until it reports; returns the cycles used.
uint64_t run_to_verdict(const run_path& path)
{
    uint32_t seed = 7;
    while (machine_memory[DONE] == 0 && cpu_state.cycles < RUN_LIMIT) {
        seed = seed * 1103515245u + 12345u;
        path.run(cpu_state.cycles + 1 + (seed >> 16) % 50000);
    }
    return cpu_state.cycles;
}

class Programs : public testing::TestWithParam<program_case> {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(read_rom_image(GetParam().image, rom));
        ASSERT_EQ(rom_digest(rom), *GetParam().digest) << "not the image that was translated";
    }
    // Boots the program's image with its held key.
    void boot()
    {
        boot_machine(rom);
        if (GetParam().held_key >= 0) {
            key_matrix[GetParam().held_key >> 3] |=
                static_cast<uint8_t>(1 << (GetParam().held_key & 7));
        }
    }
    // Checks the verdict and the NMI count of a finished run.
    void check_verdict()
    {
        EXPECT_EQ(machine_memory[DONE], 0xAA) << "failed check " << int(machine_memory[0x0203]);
        EXPECT_EQ(machine_memory[0x0200] | machine_memory[0x0201] << 8, 0)
            << "errors; first at " << int(machine_memory[0x0203]) << ","
            << int(machine_memory[0x0204]) << "," << int(machine_memory[0x0205]) << " op "
            << int(machine_memory[0x0206]);
        if (!GetParam().counts_nmis) {
            return;
        }
        uint64_t taken = (next_nmi_cycle - NMI_PERIOD) / NMI_PERIOD;
        EXPECT_GT(taken, 10u);
        EXPECT_EQ(machine_memory[NMI_COUNT] | machine_memory[NMI_COUNT + 1] << 8, taken & 0xFFFF);
    }
};

TEST_P(Programs, PassOnEmptyTranslation)
{
    boot();
    run_to_verdict(empty);
    check_verdict();
}

TEST_P(Programs, PassOnFullTranslation)
{
    boot();
    run_to_verdict(GetParam().full);
    check_verdict();
}

TEST_P(Programs, BothPathsEndInSameState)
{
    static machine_snapshot native, interpreted;
    boot();
    uint64_t end = run_to_verdict(empty) + 1000;
    boot();
    for (uint64_t d = 5000; d < end; d += 4093) {
        GetParam().full.run(d);
    }
    GetParam().full.run(end);
    take_snapshot(&native);
    boot();
    empty.run(end);
    take_snapshot(&interpreted);
    EXPECT_EQ(compare_snapshots(native, interpreted, false), "");
}

// Names a case by its image in test messages.
void PrintTo(const program_case& c, std::ostream* os)
{
    *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(Images, Programs, testing::ValuesIn(programs),
                         [](const testing::TestParamInfo<program_case>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
