// Tests of the CPU routines: binary and decimal ADC/SBC with their flags and
// decimal cycle, the reset sequence, the NMI entry, operand fetch and branches.
#include <gtest/gtest.h>

#include <cstring>

#include "bus.h"
#include "cpu.h"

namespace {

// CPU state and extra_cycles are globals too. Clearing them gives each test zero registers, with
// decimal mode off until the test sets P itself.
class Cpu : public ::testing::Test {
  protected:
    void SetUp() override
    {
        std::memset(machine_memory, 0, sizeof machine_memory);
        bus_reset_devices();
        cpu_state = {};
        extra_cycles = 0;
    }
};

// One addition or subtraction: the inputs with the carry going in, then the expected A, the four
// flags as 0 or 1, and the cycles added to extra_cycles. Decimal rows expect one extra cycle,
// binary rows none. For example 0x58 + 0x46 with carry is 58 + 46 + 1 = 105, so A is 0x05 and C is
// 1. The row 0x0F + 0x0F covers digits that are not valid BCD.
struct arithmetic_case {
    bool subtract;
    bool decimal;
    uint8_t a;
    uint8_t operand;
    int carry;
    uint8_t result;
    int n, v, z, c;
    int extra;
};

// clang-format off
const arithmetic_case arithmetic_cases[] = {
//   SBC    dec    a     op    C   a'    N  V  Z  C  extra
    {false, true,  0x99, 0x01, 0, 0x00, 0, 0, 1, 1, 1},
    {false, true,  0x58, 0x46, 1, 0x05, 0, 1, 0, 1, 1},
    {false, true,  0x45, 0x45, 0, 0x90, 1, 1, 0, 0, 1},
    {false, true,  0x50, 0x50, 0, 0x00, 0, 1, 1, 1, 1},
    {false, true,  0x79, 0x00, 1, 0x80, 1, 0, 0, 0, 1},
    {false, true,  0x0F, 0x0F, 0, 0x14, 0, 0, 0, 0, 1},
    {false, true,  0x99, 0x99, 1, 0x99, 1, 1, 0, 1, 1},
    {true,  true,  0x00, 0x01, 1, 0x99, 1, 0, 0, 0, 1},
    {true,  true,  0x46, 0x12, 1, 0x34, 0, 0, 0, 1, 1},
    {true,  true,  0x40, 0x13, 1, 0x27, 0, 0, 0, 1, 1},
    {true,  true,  0x32, 0x02, 0, 0x29, 0, 0, 0, 1, 1},
    {true,  true,  0x12, 0x21, 1, 0x91, 1, 0, 0, 0, 1},
    {true,  true,  0x80, 0x01, 1, 0x79, 0, 1, 0, 1, 1},
    {true,  true,  0x00, 0x00, 1, 0x00, 0, 0, 1, 1, 1},
    {false, false, 0x7F, 0x01, 0, 0x80, 1, 1, 0, 0, 0},
    {false, false, 0xFF, 0x01, 0, 0x00, 0, 0, 1, 1, 0},
    {true,  false, 0x00, 0x01, 1, 0xFF, 1, 0, 0, 0, 0},
    {true,  false, 0x80, 0x01, 1, 0x7F, 0, 1, 0, 1, 0},
};
// clang-format on

TEST_F(Cpu, ArithmeticWorkedExamples)
{
    for (const arithmetic_case& c : arithmetic_cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.subtract ? "SBC " : "ADC ") << (c.decimal ? "decimal " : "binary ")
                     << std::hex << int(c.a) << " " << int(c.operand) << " C" << c.carry);
        // I set as well: bits 5, B, D and I must come through unchanged.
        uint8_t kept = FLAG_U | FLAG_B | FLAG_I | (c.decimal ? FLAG_D : 0);
        cpu_state.a = c.a;
        // The flags start out stale on purpose: N and V are set, and Z is the opposite of what the
        // result calls for. A routine that forgot to update Z, or to clear N or V, would fail.
        cpu_state.p = static_cast<uint8_t>(kept | (c.carry ? FLAG_C : 0) | FLAG_N | FLAG_V |
                                           (c.result == 0 ? 0 : FLAG_Z));
        // The routines add to this counter rather than set it, so it is cleared for each case.
        extra_cycles = 0;
        if (c.subtract)
            cpu_sbc(c.operand);
        else
            cpu_adc(c.operand);
        uint8_t expected = static_cast<uint8_t>(kept | (c.n ? FLAG_N : 0) | (c.v ? FLAG_V : 0) |
                                                (c.z ? FLAG_Z : 0) | (c.c ? FLAG_C : 0));
        EXPECT_EQ(cpu_state.a, c.result);
        EXPECT_EQ(cpu_state.p, expected);
        EXPECT_EQ(extra_cycles, c.extra);
    }
}

// Binary a - m - (1 - C) equals a + (m ^ 0xFF) + C in eight bits. With a = 0, m = 5 and C = 1 both
// give 0xFB, carry clear. The steps of 7 and 5 sample the operands instead of trying all pairs.
TEST_F(Cpu, BinarySbcIsAdcOfTheComplement)
{
    for (int a = 0; a < 256; a += 7) {
        for (int m = 0; m < 256; m += 5) {
            for (int carry = 0; carry < 2; ++carry) {
                cpu_state.a = static_cast<uint8_t>(a);
                // Bits 4 and 5 with the carry in bit 0; D stays clear, since the identity is
                // checked for binary mode only.
                cpu_state.p = static_cast<uint8_t>(0x30 | carry);
                cpu_sbc(static_cast<uint8_t>(m));
                uint8_t a_sbc = cpu_state.a;
                uint8_t p_sbc = cpu_state.p;
                cpu_state.a = static_cast<uint8_t>(a);
                cpu_state.p = static_cast<uint8_t>(0x30 | carry);
                cpu_adc(static_cast<uint8_t>(m ^ 0xFF));
                ASSERT_EQ(a_sbc, cpu_state.a);
                ASSERT_EQ(p_sbc, cpu_state.p);
                // Plain arithmetic as a third opinion, because the two routines could agree and
                // both be wrong.
                ASSERT_EQ(a_sbc, static_cast<uint8_t>(a - m - (1 - carry)));
            }
        }
    }
    EXPECT_EQ(extra_cycles, 0);
}

TEST_F(Cpu, DecimalAddOfValidDigitsIsBcd)
{
    // Every pair of valid BCD bytes adds to the BCD sum, carry out above 99.
    cpu_state.p = FLAG_U | FLAG_B | FLAG_D;
    for (int x = 0; x < 100; ++x) {
        for (int y = 0; y < 100; ++y) {
            for (int carry = 0; carry < 2; ++carry) {
                int sum = x + y + carry;
                cpu_state.a = static_cast<uint8_t>((x / 10) << 4 | (x % 10));
                // Only the carry is replaced. D is carried over from the previous operation, so an
                // ADC or SBC that cleared it would make the following sums come out binary.
                cpu_state.p = static_cast<uint8_t>((cpu_state.p & ~FLAG_C) | carry);
                cpu_adc(static_cast<uint8_t>((y / 10) << 4 | (y % 10)));
                // For 58 + 46 + 1 = 105 this leaves 5, packed as 0x05, with the carry standing for
                // the hundred.
                int want = sum % 100;
                ASSERT_EQ(cpu_state.a, (want / 10) << 4 | (want % 10)) << x << "+" << y;
                ASSERT_EQ(cpu_state.p & FLAG_C, sum > 99 ? 1 : 0) << x << "+" << y;
                int diff = x - y - (1 - carry);
                cpu_state.a = static_cast<uint8_t>((x / 10) << 4 | (x % 10));
                cpu_state.p = static_cast<uint8_t>((cpu_state.p & ~FLAG_C) | carry);
                cpu_sbc(static_cast<uint8_t>((y / 10) << 4 | (y % 10)));
                // The lowest difference is 0 - 99 - 1 = -100, so adding 100 keeps the remainder
                // from going negative. For 12 - 21 with carry set, -9 becomes 91 and C is clear to
                // show the borrow.
                want = (diff + 100) % 100;
                ASSERT_EQ(cpu_state.a, (want / 10) << 4 | (want % 10)) << x << "-" << y;
                ASSERT_EQ(cpu_state.p & FLAG_C, diff >= 0 ? 1 : 0) << x << "-" << y;
            }
        }
    }
    // The counter is not cleared in the loops: one extra cycle for each of the 20000 additions and
    // 20000 subtractions.
    EXPECT_EQ(extra_cycles, 100 * 100 * 2 * 2);
}

TEST_F(Cpu, ResetLoadsTheVectorAndKeepsTheRest)
{
    // The vector is stored low byte first, so 0x34 and 0x92 give 0x9234.
    machine_memory[0xFFFC] = 0x34;
    machine_memory[0xFFFD] = 0x92;
    cpu_state.cycles = 123;
    cpu_reset();
    EXPECT_EQ(cpu_state.a | cpu_state.x | cpu_state.y, 0);
    EXPECT_EQ(cpu_state.s, 0xFD);
    EXPECT_EQ(cpu_state.p, 0x34);
    EXPECT_EQ(cpu_state.pc, 0x9234);
    EXPECT_EQ(cpu_state.cycles, 123u);

    cpu_state.p = 0xCB;
    cpu_reset();
    EXPECT_EQ(cpu_state.p, 0xF7);
}

TEST_F(Cpu, NmiPushesPcAndStatusWithBClear)
{
    machine_memory[0xFFFA] = 0x00;
    machine_memory[0xFFFB] = 0xC1;
    cpu_state.pc = 0x1234;
    cpu_state.s = 0xFD;
    cpu_state.p = 0x3D;
    cpu_state.cycles = 1000;
    extra_cycles = 3;
    cpu_nmi();
    // PC goes on the stack high byte first, then low byte, then status. The pushed status is 0x3D
    // without B (0x10), which is 0x2D.
    EXPECT_EQ(machine_memory[0x01FD], 0x12);
    EXPECT_EQ(machine_memory[0x01FC], 0x34);
    EXPECT_EQ(machine_memory[0x01FB], 0x2D);
    EXPECT_EQ(cpu_state.s, 0xFA);
    EXPECT_EQ(cpu_state.p, 0x35);
    EXPECT_EQ(cpu_state.pc, 0xC100);
    // The seven entry cycles go directly into the cycle count, and the pending extra_cycles stays
    // as it was.
    EXPECT_EQ(cpu_state.cycles, 1007u);
    EXPECT_EQ(extra_cycles, 3);
}

TEST_F(Cpu, NmiStackWrapsInsidePageOne)
{
    cpu_state.pc = 0xABCD;
    // With S at 0x01 the first two pushes use 0x0101 and 0x0100; the third must wrap to 0x01FF
    // rather than leave the stack page, and S ends at 0xFE.
    cpu_state.s = 0x01;
    cpu_state.p = 0x34; // I set: the NMI is taken anyway
    cpu_nmi();
    EXPECT_EQ(machine_memory[0x0101], 0xAB);
    EXPECT_EQ(machine_memory[0x0100], 0xCD);
    EXPECT_EQ(machine_memory[0x01FF], 0x24);
    EXPECT_EQ(machine_memory[0x0200], 0x00);
    EXPECT_EQ(cpu_state.s, 0xFE);
}

TEST_F(Cpu, FetchWrapsAtTheTopOfMemory)
{
    machine_memory[0xFFFF] = 0x5A;
    machine_memory[0x0000] = 0xA5;
    cpu_state.pc = 0xFFFF;
    EXPECT_EQ(fetch_byte(), 0x5A);
    EXPECT_EQ(cpu_state.pc, 0x0000);
    EXPECT_EQ(fetch_byte(), 0xA5);
    EXPECT_EQ(cpu_state.pc, 0x0001);
}

// One branch: where its offset byte lies, the offset, whether it is taken, and the resulting PC
// and extra cycles: none when not taken, one when taken, two when it also changes page.
struct branch_case {
    const char* name;
    uint16_t offset_at;
    uint8_t offset;
    int condition;
    uint16_t pc_after;
    int extra;
};

// The target and the page test both start from the address after the offset byte. In the first
// case that is 0x8100, and -2 gives 0x80FE, a page change. Comparing with 0x80FF, where the offset
// itself lies, would miss it. At the top of memory 0xFFF0 + 0x7F wraps to 0x006F.
TEST_F(Cpu, BranchPenaltiesCompareTheAddressAfterTheOffset)
{
    const branch_case cases[] = {
        {"back across a page", 0x80FF, 0xFE, 1, 0x80FE, 2},
        {"forward in the page", 0x80FD, 0x01, 1, 0x80FF, 1},
        {"not taken", 0x80FF, 0xFE, 0, 0x8100, 0},
        {"across the top of memory", 0xFFEF, 0x7F, 1, 0x006F, 2},
        {"zero offset", 0x1234, 0x00, 1, 0x1235, 1},
        {"most negative", 0x1280, 0x80, 1, 0x1201, 1},
    };
    for (const branch_case& c : cases) {
        SCOPED_TRACE(c.name);
        machine_memory[c.offset_at] = c.offset;
        // PC points at the offset, as it does once the opcode has been fetched. A branch not taken
        // must still step over that byte, so 0x80FF becomes 0x8100.
        cpu_state.pc = c.offset_at;
        extra_cycles = 0;
        branch_if(c.condition);
        EXPECT_EQ(cpu_state.pc, c.pc_after);
        EXPECT_EQ(extra_cycles, c.extra);
    }
}

} // namespace
