// Tests of the routines that translated code calls: adc_op and sbc_op against
// the interpreter's cpu_adc and cpu_sbc for every input, the split-flag forms
// that generated blocks expand inline, and the run-time-address bus routines.
#include <gtest/gtest.h>
#include <cstring>
#include "translated_rom/translation_runtime.h"

namespace {

// Runs the interpreter's ADC or SBC on the inputs; returns its extra cycle.
int reference_op(bool subtract, uint8_t a, uint8_t p, uint8_t m, uint8_t* a_out, uint8_t* p_out)
{
    cpu_state.a = a;
    cpu_state.p = p;
    extra_cycles = 0;
    if (subtract) {
        cpu_sbc(m);
    } else {
        cpu_adc(m);
    }
    *a_out = cpu_state.a;
    *p_out = cpu_state.p;
    return extra_cycles;
}

// Checks one routine pair over every accumulator, operand, carry and decimal flag,
// with the other status bits varied along.
void check_every_input(bool subtract)
{
    int mismatches = 0;
    for (int a = 0; a < 256; a++) {
        for (int m = 0; m < 256; m++) {
            for (int cd = 0; cd < 4; cd++) {
                uint8_t other = static_cast<uint8_t>((a * 5 + m * 3) & 0xC6); // N, V, I, Z
                uint8_t p = static_cast<uint8_t>(0x30 | other | (cd & 1) | ((cd & 2) << 2));
                uint8_t ref_a, ref_p;
                int ref_extra = reference_op(subtract, static_cast<uint8_t>(a), p,
                                             static_cast<uint8_t>(m), &ref_a, &ref_p);
                uint8_t op_a = static_cast<uint8_t>(a);
                uint8_t op_p = p;
                int op_extra = subtract ? sbc_op(&op_a, &op_p, static_cast<unsigned>(m))
                                        : adc_op(&op_a, &op_p, static_cast<unsigned>(m));
                // The packed form that decimal-mode blocks call.
                uint8_t pa = ref_a;
                uint8_t pp = ref_p;
                if (p & 0x08) {
                    unsigned t = decimal_packed(subtract, static_cast<uint8_t>(a), p,
                                                static_cast<unsigned>(m));
                    pa = static_cast<uint8_t>(t);
                    pp = static_cast<uint8_t>(t >> 8);
                }
                if (op_a != ref_a || op_p != ref_p || op_extra != ref_extra || pa != ref_a ||
                    pp != ref_p) {
                    if (++mismatches <= 5) {
                        ADD_FAILURE()
                            << (subtract ? "SBC" : "ADC") << " a=" << a << " m=" << m
                            << " p=" << int(p) << ": reference a=" << int(ref_a)
                            << " p=" << int(ref_p) << " extra=" << ref_extra
                            << "; op a=" << int(op_a) << " p=" << int(op_p) << " extra=" << op_extra
                            << "; packed a=" << int(pa) << " p=" << int(pp);
                    }
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(FastOps, AdcEveryInputMatchesInterpreter)
{
    check_every_input(false);
}

TEST(FastOps, SbcEveryInputMatchesInterpreter)
{
    check_every_input(true);
}

struct arithmetic_row {
    bool subtract;
    bool decimal;
    uint8_t a;
    uint8_t m;
    uint8_t carry;
    uint8_t a_after;
    uint8_t nvzc; // N 8, V 4, Z 2, C 1
};

// Worked decimal and binary cases, including non-decimal digits.
const arithmetic_row arithmetic_rows[] = {
    {false, true, 0x58, 0x46, 1, 0x05, 0x5},  {false, true, 0x99, 0x01, 0, 0x00, 0x3},
    {false, true, 0x50, 0x50, 0, 0x00, 0x7},  {false, true, 0x79, 0x00, 1, 0x80, 0x8},
    {false, true, 0x45, 0x45, 0, 0x90, 0xC},  {false, true, 0x0F, 0x01, 0, 0x16, 0x0},
    {false, true, 0xFF, 0xFF, 0, 0x54, 0x1},  {true, true, 0x46, 0x12, 1, 0x34, 0x1},
    {true, true, 0x40, 0x13, 1, 0x27, 0x1},   {true, true, 0x12, 0x21, 1, 0x91, 0x8},
    {true, true, 0x00, 0x01, 1, 0x99, 0x8},   {true, true, 0x00, 0x00, 0, 0x99, 0x8},
    {true, true, 0x80, 0x01, 1, 0x79, 0x5},   {true, false, 0x50, 0x01, 1, 0x4F, 0x1},
    {false, false, 0x7F, 0x01, 0, 0x80, 0xC}, {true, false, 0x80, 0x01, 1, 0x7F, 0x5},
};

TEST(FastOps, WorkedArithmeticRows)
{
    for (const arithmetic_row& r : arithmetic_rows) {
        SCOPED_TRACE(testing::Message() << (r.subtract ? "SBC " : "ADC ") << int(r.a) << ", "
                                        << int(r.m) << " C=" << int(r.carry));
        uint8_t a = r.a;
        uint8_t p = static_cast<uint8_t>(0x30 | (r.decimal ? 0x08 : 0) | r.carry);
        int extra = r.subtract ? sbc_op(&a, &p, r.m) : adc_op(&a, &p, r.m);
        EXPECT_EQ(a, r.a_after);
        int nvzc = ((p & 0x80) >> 4) | ((p & 0x40) >> 4) | (p & 0x03);
        EXPECT_EQ(nvzc, r.nvzc);
        EXPECT_EQ(p & 0x3C, 0x30 | (r.decimal ? 0x08 : 0)); // bits 5, B, D, I kept
        EXPECT_EQ(extra, r.decimal ? 1 : 0);
    }
}

// Resets the memory image and the devices for the bus routine tests.
class FastBus : public testing::Test {
  protected:
    void SetUp() override
    {
        memset(machine_memory, 0, sizeof machine_memory);
        for (uint32_t i = 0x4000; i < MEMORY_BYTES; i++) {
            machine_memory[i] = static_cast<uint8_t>(i * 7 + 3);
        }
        bus_reset_devices();
    }
};

TEST_F(FastBus, ReadsIoThroughBusAndMemoryDirectly)
{
    sensor_board[0] = 0x10; // a piece on e1
    row_select = 0xFE;
    key_matrix[0] = 0x20; // key 5 held
    struct {
        uint16_t address;
    } rows[] = {{0x3000}, {0x33FF}, {0x2C05}, {0x2C04}, {0x2000}, {0x2800}, {0x3400},
                {0x3FFF}, {0x8000}, {0xFFFF}, {0x4000}, {0x1FFF}, {0x0000}};
    machine_memory[0x1FFF] = 0x5A;
    for (auto r : rows) {
        SCOPED_TRACE(r.address);
        EXPECT_EQ(bus_read_fast(r.address), bus_read(r.address));
        EXPECT_EQ(read_fast_inline(r.address), bus_read(r.address));
    }
    EXPECT_EQ(bus_read_fast(0x3000), 0xEF);
    EXPECT_EQ(bus_read_fast(0x2C05), 0x7F);
    EXPECT_EQ(bus_read_fast(0x8000), machine_memory[0x8000]);
}

TEST_F(FastBus, WritesRamAndIoOnlyModuleAndRomUnchanged)
{
    static uint8_t before[MEMORY_BYTES];
    memcpy(before, machine_memory, sizeof before);
    bus_write_fast(0x4000, 0x12);
    write_fast_inline(0x4000, 0x12);
    bus_write_fast(0xFFFF, 0x34);
    bus_write_fast(0x8000, 0x34);
    EXPECT_EQ(memcmp(before, machine_memory, sizeof before), 0);
    bus_write_fast(0x1FFF, 0x77);
    EXPECT_EQ(machine_memory[0x1FFF], 0x77);
    write_fast_inline(0x0000, 0x66);
    EXPECT_EQ(machine_memory[0x0000], 0x66);
    bus_write_fast(0x2800, 0x5C); // row select through bus_write
    EXPECT_EQ(row_select, 0x5C);
    bus_write_fast(0x3407, 0x80); // control latch bit 7
    EXPECT_EQ(control_latch, 0x80);
    write_fast_inline(0x3407, 0x00);
    EXPECT_EQ(control_latch, 0x00);
    bus_write_fast(0x2400, 0xFF); // LED window: accepted, nothing readable changes
    EXPECT_EQ(machine_memory[0x2400], 0);
    EXPECT_EQ(bus_read_fast(0x2400), 0xFF);
}

TEST(FastOps, StatusJoinAndSplitAreInverse)
{
    for (int p = 0; p < 256; p++) {
        unsigned nz = status_nz(static_cast<uint8_t>(p));
        EXPECT_EQ(join_status(static_cast<uint8_t>(p), nz, static_cast<uint8_t>(p & 1)), p);
        EXPECT_EQ(nz_negative(nz), p & 0x80u);
    }
    // A result r stands for itself: N from bit 7, Z when 0.
    for (unsigned r = 0; r < 256; r++) {
        EXPECT_EQ(join_status(0x30, r, 0), 0x30 | (r & 0x80) | (r == 0 ? 0x02 : 0));
    }
}

} // namespace
