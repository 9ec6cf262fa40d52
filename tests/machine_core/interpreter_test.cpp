// Tests of interpret_one as tiny byte programs on the flat test bus: results,
// flags and cycle counts of the edge cases (wraps, page crossings, stack, BRK,
// bit instructions, undefined opcodes) and the exact bus traffic per class.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bus.h"
#include "cpu.h"
#include "flat_bus.h"
#include "interpreter.h"

namespace {

// Lies outside 0 to 255, so it can never be mistaken for a real register value.
constexpr int ANY = -1;

// One byte of memory at an absolute address. The same type serves as a preset, stored by load, and
// as an expectation, compared after the instruction has run.
struct cell {
    uint16_t address;
    uint8_t value;
};

// The fields are int rather than uint8_t so that they can hold ANY beside the full byte range.
// Designated initializers must name them in declaration order (a, x, y, s, p), and those left out
// stay ANY.
struct registers {
    int a = ANY, x = ANY, y = ANY, s = ANY, p = ANY;
};

// One instruction with the state before and after it. The tables fill the leading fields by
// position, so reordering or inserting a field shifts the values of every entry.
struct program_case {
    const char* name;
    uint16_t pc;
    std::vector<uint8_t> code; // placed at pc, wrapping past 0xFFFF
    registers before;          // ANY: 0, and s 0xFD, p 0x30
    // Operands, pointers, stack bytes and vectors that the instruction will read. Bytes not listed
    // here or in code are 0.
    std::vector<cell> memory;
    uint16_t pc_after;
    // The full charge for this run, extras included, not the base count. LDA abs,X from 0x12F0
    // costs 4 with x = 0x0F, which stays at 0x12FF, but 5 with x = 0x10, which reaches 0x1300. ADC
    // abs,Y across a page in decimal mode expects 6, one more for the crossing and one more for
    // the decimal mode.
    int cycles;
    registers after; // ANY: not compared
    // Each cell that a case wants checked has to be listed, since nothing else in memory is
    // compared.
    std::vector<cell> memory_after;
};

// Clears memory and the CPU, stores the code at pc and the cells, sets the registers.
void load(const program_case& c)
{
    // The array is global and shared by all tests, so bytes left by the previous case would
    // otherwise act as operands or pointers in this one.
    std::memset(machine_memory, 0, sizeof machine_memory);
    // The cast makes the address wrap at 64 KB. With pc 0xFFFF and three code bytes, they land at
    // 0xFFFF, 0x0000 and 0x0001, where an index of c.pc + i without it would run past the array.
    for (size_t i = 0; i < c.code.size(); ++i)
        machine_memory[static_cast<uint16_t>(c.pc + i)] = c.code[i];
    // Stored after the code, so a cell at an address that the code also covers replaces the code
    // byte.
    for (const cell& m : c.memory)
        machine_memory[m.address] = m.value;
    // Value-initializes the whole state first, so that a field not set below cannot carry over
    // from the previous case.
    cpu_state = {};
    cpu_state.pc = c.pc;
    cpu_state.a = static_cast<uint8_t>(c.before.a == ANY ? 0 : c.before.a);
    cpu_state.x = static_cast<uint8_t>(c.before.x == ANY ? 0 : c.before.x);
    cpu_state.y = static_cast<uint8_t>(c.before.y == ANY ? 0 : c.before.y);
    // With the default of 0xFD the first push goes to 0x01FD and leaves s at 0xFC, which is where
    // the expected stack cells of most push cases come from.
    cpu_state.s = static_cast<uint8_t>(c.before.s == ANY ? 0xFD : c.before.s);
    // The default has only bits 4 and 5 set, so every flag starts clear and a flag seen in the
    // result was set by the instruction.
    cpu_state.p = static_cast<uint8_t>(c.before.p == ANY ? 0x30 : c.before.p);
    // A start other than 0 shows whether the interpreter adds to the counter or overwrites it: a
    // 4-cycle instruction must leave 104, not 4.
    cpu_state.cycles = 100;
    // Empties the log so that entry 0 is the opcode fetch of the instruction under test. The
    // stores above write the array directly and are not recorded, but accesses of an earlier case
    // would be.
    flat_bus_clear_log();
}

// Compares one register with its expectation unless that is ANY.
void expect_register(const char* name, int got, int want)
{
    // A case names just the registers it is about, and the rest may hold anything.
    if (want != ANY) {
        EXPECT_EQ(got, want) << name;
    }
}

// clang-format off
const program_case program_cases[] = {
    // LDA $1234 with its opcode at 0xFFFF: operand bytes from 0x0000 and 0x0001.
    {"opcode at the top of memory", 0xFFFF, {0xAD, 0x34, 0x12}, {}, {{0x1234, 0x77}},
     0x0002, 4, {.a = 0x77}, {}},
    {"zp,X wraps in page 0", 0x0200, {0xB5, 0xF0}, {.x = 0x20}, {{0x0010, 0x55}, {0x0110, 0xAA}},
     0x0202, 4, {.a = 0x55}, {}},
    {"zp,Y wraps in page 0", 0x0200, {0xB6, 0xF0}, {.y = 0x20}, {{0x0010, 0x55}, {0x0110, 0xAA}},
     0x0202, 4, {.x = 0x55}, {}},
    {"(zp),Y pointer at 0xFF", 0x0200, {0xB1, 0xFF}, {},
     {{0x00FF, 0x00}, {0x0000, 0x30}, {0x0100, 0x40}, {0x3000, 0x66}, {0x4000, 0x99}},
     0x0202, 5, {.a = 0x66}, {}},
    {"(zp,X) pointer at 0xFF", 0x0200, {0xA1, 0xFE}, {.x = 1},
     {{0x00FF, 0x00}, {0x0000, 0x30}, {0x0100, 0x40}, {0x3000, 0x66}, {0x4000, 0x99}},
     0x0202, 6, {.a = 0x66}, {}},
    {"(zp) pointer at 0xFF", 0x0200, {0xB2, 0xFF}, {},
     {{0x00FF, 0x00}, {0x0000, 0x30}, {0x0100, 0x40}, {0x3000, 0x66}, {0x4000, 0x99}},
     0x0202, 5, {.a = 0x66}, {}},
    {"JMP (abs) high byte from the next page", 0x0200, {0x6C, 0xFF, 0x12}, {},
     {{0x12FF, 0x34}, {0x1300, 0x56}, {0x1200, 0x99}}, 0x5634, 6, {}, {}},
    {"JMP (abs,X)", 0x0200, {0x7C, 0x34, 0x12}, {.x = 0x10}, {{0x1244, 0x78}, {0x1245, 0x56}},
     0x5678, 6, {}, {}},
    {"LDA abs,X across a page", 0x0200, {0xBD, 0xF0, 0x12}, {.x = 0x10}, {{0x1300, 0x01}},
     0x0203, 5, {.a = 0x01}, {}},
    {"LDA abs,X in the page", 0x0200, {0xBD, 0xF0, 0x12}, {.x = 0x0F}, {{0x12FF, 0x02}},
     0x0203, 4, {.a = 0x02}, {}},
    {"LDA abs,Y across the top of memory", 0x0200, {0xB9, 0xFF, 0xFF}, {.y = 0x02},
     {{0x0001, 0x80}}, 0x0203, 5, {.a = 0x80, .p = 0xB0}, {}},
    {"STA abs,X across a page", 0x0200, {0x9D, 0xF0, 0x12}, {.a = 0x42, .x = 0x10}, {},
     0x0203, 5, {}, {{0x1300, 0x42}}},
    {"STA abs,X in the page", 0x0200, {0x9D, 0xF0, 0x12}, {.a = 0x42, .x = 0x0F}, {},
     0x0203, 5, {}, {{0x12FF, 0x42}}},
    {"STA (zp),Y across a page", 0x0200, {0x91, 0x10}, {.a = 0x42, .y = 0x20},
     {{0x0010, 0xF0}, {0x0011, 0x12}}, 0x0202, 6, {}, {{0x1310, 0x42}}},
    {"ASL abs,X without crossing", 0x0200, {0x1E, 0xF0, 0x12}, {}, {{0x12F0, 0x81}},
     0x0203, 7, {.p = 0x31}, {{0x12F0, 0x02}}},
    {"ASL abs,X across a page", 0x0200, {0x1E, 0xF0, 0x12}, {.x = 0x10}, {{0x1300, 0x40}},
     0x0203, 7, {.p = 0xB0}, {{0x1300, 0x80}}},
    {"ROR A through the carry", 0x0200, {0x6A}, {.a = 0x01, .p = 0x31}, {},
     0x0201, 2, {.a = 0x80, .p = 0xB1}, {}},
    {"ADC # in decimal mode", 0x0200, {0x69, 0x01}, {.a = 0x09, .p = 0x38}, {},
     0x0202, 3, {.a = 0x10, .p = 0x38}, {}},
    {"ADC abs,Y across a page in decimal mode", 0x0200, {0x79, 0xF0, 0x12}, {.y = 0x10, .p = 0x38},
     {{0x1300, 0x25}}, 0x0203, 6, {.a = 0x25}, {}},
    {"SBC (zp),Y across a page in decimal mode", 0x0200, {0xF1, 0x10}, {.a = 0x50, .y = 0x20, .p = 0x39},
     {{0x0010, 0xF0}, {0x0011, 0x12}, {0x1310, 0x01}}, 0x0202, 7, {.a = 0x49, .p = 0x39}, {}},
    {"PHA with s = 0", 0x0200, {0x48}, {.a = 0x5A, .s = 0x00}, {}, 0x0201, 3, {.s = 0xFF},
     {{0x0100, 0x5A}}},
    {"PLA with s = 0xFF", 0x0200, {0x68}, {.s = 0xFF}, {{0x0100, 0x80}, {0x0200 + 0x100, 0x11}},
     0x0201, 4, {.a = 0x80, .s = 0x00, .p = 0xB0}, {}},
    {"PHP pushes bits 4 and 5", 0x0200, {0x08}, {.p = 0xC3}, {}, 0x0201, 3, {.s = 0xFC},
     {{0x01FD, 0xF3}}},
    {"PLP of 0 keeps bits 4 and 5", 0x0200, {0x28}, {.s = 0xFC, .p = 0xFF}, {{0x01FD, 0x00}},
     0x0201, 4, {.s = 0xFD, .p = 0x30}, {}},
    {"JSR pushes the address of its last byte", 0x1000, {0x20, 0x00, 0x20}, {}, {},
     0x2000, 6, {.s = 0xFB}, {{0x01FD, 0x10}, {0x01FC, 0x02}}},
    {"RTS returns past the JSR", 0x2000, {0x60}, {.s = 0xFB}, {{0x01FC, 0x02}, {0x01FD, 0x10}},
     0x1003, 6, {.s = 0xFD}, {}},
    {"RTS with the stack wrapping", 0x2000, {0x60}, {.s = 0xFF}, {{0x0100, 0xFF}, {0x0101, 0x12}},
     0x1300, 6, {.s = 0x01}, {}},
    {"JSR that overwrites its own operand", 0x01F0, {0x20, 0x00, 0x30}, {.s = 0xF2}, {},
     0x3000, 6, {.s = 0xF0}, {{0x01F2, 0x01}, {0x01F1, 0xF2}}},
    {"BRK pushes BRK + 2 and the status", 0x1000, {0x00, 0xEE}, {.p = 0x38},
     {{0xFFFE, 0x00}, {0xFFFF, 0x90}}, 0x9000, 7, {.s = 0xFA, .p = 0x34},
     {{0x01FD, 0x10}, {0x01FC, 0x02}, {0x01FB, 0x38}}},
    {"RTI returns to BRK + 2", 0x9000, {0x40}, {.s = 0xFA, .p = 0x34},
     {{0x01FB, 0x38}, {0x01FC, 0x02}, {0x01FD, 0x10}}, 0x1002, 6, {.s = 0xFD, .p = 0x38}, {}},
    {"RTI of status 0", 0x9000, {0x40}, {.s = 0xFA, .p = 0xFF},
     {{0x01FB, 0x00}, {0x01FC, 0x00}, {0x01FD, 0x10}}, 0x1000, 6, {.p = 0x30}, {}},
    {"BIT # changes Z only", 0x0200, {0x89, 0x00}, {.p = 0xF0}, {}, 0x0202, 2, {.p = 0xF2}, {}},
    {"BIT zp takes N and V from memory", 0x0200, {0x24, 0x10}, {.a = 0x3F}, {{0x0010, 0xC0}},
     0x0202, 3, {.p = 0xF2}, {}},
    {"BIT abs,X across a page", 0x0200, {0x3C, 0xFF, 0x12}, {.a = 0x01, .x = 0x01},
     {{0x1300, 0x41}}, 0x0203, 5, {.p = 0x70}, {}},
    {"TSB sets bits and Z", 0x0200, {0x04, 0x10}, {.a = 0x0F}, {{0x0010, 0xF0}},
     0x0202, 5, {.p = 0x32}, {{0x0010, 0xFF}}},
    {"TRB clears bits, Z clear", 0x0200, {0x14, 0x10}, {.a = 0x0F, .p = 0x32}, {{0x0010, 0x0F}},
     0x0202, 5, {.p = 0x30}, {{0x0010, 0x00}}},
    {"CMP # unsigned", 0x0200, {0xC9, 0x80}, {.a = 0x7F}, {}, 0x0202, 2, {.p = 0xB0}, {}},
    {"CPX equal", 0x0200, {0xE0, 0x42}, {.x = 0x42}, {}, 0x0202, 2, {.p = 0x33}, {}},
    {"TXS sets no flags", 0x0200, {0x9A}, {.x = 0x00}, {}, 0x0201, 2, {.s = 0x00, .p = 0x30}, {}},
    {"INC A wraps to zero", 0x0200, {0x1A}, {.a = 0xFF}, {}, 0x0201, 2, {.a = 0x00, .p = 0x32}, {}},
    {"BNE back across a page", 0x80FE, {0xD0, 0xFE}, {}, {}, 0x80FE, 4, {}, {}},
    {"BNE forward in the page", 0x80FC, {0xD0, 0x01}, {}, {}, 0x80FF, 3, {}, {}},
    {"BEQ not taken", 0x80FE, {0xF0, 0xFE}, {}, {}, 0x8100, 2, {}, {}},
    {"BRA in the page", 0x0200, {0x80, 0x10}, {}, {}, 0x0212, 3, {}, {}},
    {"BRA across the top of memory", 0xFFEE, {0x80, 0x7F}, {}, {}, 0x006F, 4, {}, {}},
    {"BBS7 taken across a page", 0x10F0, {0xFF, 0x10, 0x7F}, {}, {{0x0010, 0x80}},
     0x1172, 7, {.p = 0x30}, {}},
    {"BBR7 not taken", 0x10F0, {0x7F, 0x10, 0x7F}, {}, {{0x0010, 0x80}}, 0x10F3, 5, {}, {}},
    {"BBR0 taken in the page", 0x1000, {0x0F, 0x10, 0x05}, {}, {{0x0010, 0x80}}, 0x1008, 6, {}, {}},
    {"SMB3 sets one bit", 0x0200, {0xB7, 0x20}, {.p = 0xF3}, {{0x0020, 0x00}},
     0x0202, 5, {.p = 0xF3}, {{0x0020, 0x08}}},
    {"RMB3 clears one bit", 0x0200, {0x37, 0x20}, {}, {{0x0020, 0xFF}},
     0x0202, 5, {.p = 0x30}, {{0x0020, 0xF7}}},
    {"0xDB is a one-byte NOP", 0x1000, {0xDB}, {}, {}, 0x1001, 1, {}, {}},
    {"0xCB is a one-byte NOP", 0x1000, {0xCB}, {}, {}, 0x1001, 1, {}, {}},
    {"0x5C skips two bytes in 2 cycles", 0x1000, {0x5C, 0x12, 0x34}, {}, {}, 0x1003, 2, {}, {}},
    {"0x44 skips one byte in 2 cycles", 0x1000, {0x44, 0x12}, {}, {}, 0x1002, 2, {}, {}},
    {"0xF4 skips one byte in 2 cycles", 0x1000, {0xF4, 0x12}, {}, {}, 0x1002, 2, {}, {}},
    {"NOP2 at the top of memory wraps", 0xFFFF, {0x02}, {}, {}, 0x0001, 2, {}, {}},
};
// clang-format on

TEST(Interpreter, ProgramCases)
{
    // The cases do not depend on each other or on their order, because load rebuilds memory, CPU
    // and log each time.
    for (const program_case& c : program_cases) {
        // Adds the case name to any failure in this iteration, since the assertions below are the
        // same lines for every case.
        SCOPED_TRACE(c.name);
        load(c);
        int charged = interpret_one();
        // The pc and the cycle count have no ANY, so each entry of this table must give real
        // values for both.
        EXPECT_EQ(cpu_state.pc, c.pc_after);
        EXPECT_EQ(charged, c.cycles);
        // The returned charge and the running counter are separate results and have to agree,
        // counted from the 100 that load sets.
        EXPECT_EQ(cpu_state.cycles, 100u + static_cast<uint64_t>(charged));
        expect_register("a", cpu_state.a, c.after.a);
        expect_register("x", cpu_state.x, c.after.x);
        expect_register("y", cpu_state.y, c.after.y);
        expect_register("s", cpu_state.s, c.after.s);
        expect_register("p", cpu_state.p, c.after.p);
        // Checked even where the case leaves p at ANY: bits 4 and 5 read as set after every
        // instruction, including PLP and RTI of a status byte of 0.
        EXPECT_EQ(cpu_state.p & 0x30, 0x30);
        for (const cell& m : c.memory_after)
            EXPECT_EQ(machine_memory[m.address], m.value) << std::hex << m.address;
    }
}

// Runs two instructions on one state, so that the frame RTI pulls is the one BRK really pushed and
// not one laid out by hand as in the table cases.
TEST(Interpreter, BrkThenRtiComesBackAfterTheSkippedByte)
{
    // The expected pc, cycles, registers and cells are placeholders here, because only load reads
    // this case and the checks are written out below. The two cells make the BRK vector point to
    // 0x9000.
    program_case c = {"BRK", 0x1000, {0x00, 0xEE}, {.p = 0x39}, {{0xFFFE, 0x00}, {0xFFFF, 0x90}},
                      0,     0,      {},           {}};
    load(c);
    // Has to follow load, which clears all memory.
    machine_memory[0x9000] = 0x40; // the handler is a lone RTI
    EXPECT_EQ(interpret_one(), 7);
    EXPECT_EQ(cpu_state.pc, 0x9000);
    EXPECT_EQ(interpret_one(), 6);
    // BRK at 0x1000 pushes 0x1002, so execution resumes behind the 0xEE at 0x1001, which is never
    // run as an opcode.
    EXPECT_EQ(cpu_state.pc, 0x1002);
    // The handler runs with bit 3 cleared and bit 2 set, so getting 0x39 back shows that the
    // status came from the stack and not from the current p.
    EXPECT_EQ(cpu_state.p, 0x39);
    // Three pushes take s from 0xFD to 0xFA and three pulls bring it back.
    EXPECT_EQ(cpu_state.s, 0xFD);
    // 100 from load, plus 7 for BRK and 6 for RTI.
    EXPECT_EQ(cpu_state.cycles, 113u);
}

// Pairs a setup with the complete list of bus accesses it must cause. Results are not compared
// here, so the name, pc_after and cycles inside program are left empty or 0.
struct traffic_case {
    const char* name;
    program_case program;
    // Includes the opcode and operand fetches, so an extra dummy read fails the case just as a
    // missing access does. For a write, the value is the byte stored.
    std::vector<bus_access> accesses; // every read and write, in order
};

// These match the is_write values that bus_read (0) and bus_write (1) record.
constexpr uint8_t R = 0;
constexpr uint8_t W = 1;

// clang-format off
const traffic_case traffic_cases[] = {
    {"LDA abs,X across a page reads no wrong-page byte",
     {"", 0x0200, {0xBD, 0xF0, 0x12}, {.x = 0x10}, {{0x1300, 0x07}}, 0, 0, {}, {}},
     {{0x0200, 0xBD, R}, {0x0201, 0xF0, R}, {0x0202, 0x12, R}, {0x1300, 0x07, R}}},
    {"STA abs,X does not read its target",
     {"", 0x0200, {0x9D, 0xF0, 0x12}, {.a = 0x42, .x = 0x10}, {}, 0, 0, {}, {}},
     {{0x0200, 0x9D, R}, {0x0201, 0xF0, R}, {0x0202, 0x12, R}, {0x1300, 0x42, W}}},
    {"STZ zp writes once",
     {"", 0x0200, {0x64, 0x33}, {}, {{0x0033, 0x99}}, 0, 0, {}, {}},
     {{0x0200, 0x64, R}, {0x0201, 0x33, R}, {0x0033, 0x00, W}}},
    {"ASL abs,X reads once and writes once",
     {"", 0x0200, {0x1E, 0x34, 0x12}, {}, {{0x1234, 0x21}}, 0, 0, {}, {}},
     {{0x0200, 0x1E, R}, {0x0201, 0x34, R}, {0x0202, 0x12, R}, {0x1234, 0x21, R}, {0x1234, 0x42, W}}},
    {"INC zp reads once and writes once",
     {"", 0x0200, {0xE6, 0x10}, {}, {{0x0010, 0x41}}, 0, 0, {}, {}},
     {{0x0200, 0xE6, R}, {0x0201, 0x10, R}, {0x0010, 0x41, R}, {0x0010, 0x42, W}}},
    {"TSB abs reads once and writes once",
     {"", 0x0200, {0x0C, 0x00, 0x30}, {.a = 0x0F}, {{0x3000, 0xF0}}, 0, 0, {}, {}},
     {{0x0200, 0x0C, R}, {0x0201, 0x00, R}, {0x0202, 0x30, R}, {0x3000, 0xF0, R}, {0x3000, 0xFF, W}}},
    {"SMB reads once and writes once",
     {"", 0x0200, {0x97, 0x20}, {}, {}, 0, 0, {}, {}},
     {{0x0200, 0x97, R}, {0x0201, 0x20, R}, {0x0020, 0x00, R}, {0x0020, 0x02, W}}},
    {"BBR reads the byte before the offset",
     {"", 0x0200, {0x1F, 0x20, 0x04}, {}, {}, 0, 0, {}, {}},
     {{0x0200, 0x1F, R}, {0x0201, 0x20, R}, {0x0020, 0x00, R}, {0x0202, 0x04, R}}},
    {"(zp),Y reads pointer low, high, then the data",
     {"", 0x0200, {0xB1, 0xFF}, {.y = 1}, {{0x00FF, 0x00}, {0x0000, 0x30}}, 0, 0, {}, {}},
     {{0x0200, 0xB1, R}, {0x0201, 0xFF, R}, {0x00FF, 0x00, R}, {0x0000, 0x30, R}, {0x3001, 0x00, R}}},
    {"JMP (abs) reads the pointer across the page",
     {"", 0x0200, {0x6C, 0xFF, 0x12}, {}, {{0x12FF, 0x34}, {0x1300, 0x56}}, 0, 0, {}, {}},
     {{0x0200, 0x6C, R}, {0x0201, 0xFF, R}, {0x0202, 0x12, R}, {0x12FF, 0x34, R}, {0x1300, 0x56, R}}},
    {"JSR reads both operand bytes, then pushes high and low",
     {"", 0x1000, {0x20, 0x00, 0x20}, {}, {}, 0, 0, {}, {}},
     {{0x1000, 0x20, R}, {0x1001, 0x00, R}, {0x1002, 0x20, R}, {0x01FD, 0x10, W}, {0x01FC, 0x02, W}}},
    {"RTS pulls low then high",
     {"", 0x2000, {0x60}, {.s = 0xFB}, {{0x01FC, 0x02}, {0x01FD, 0x10}}, 0, 0, {}, {}},
     {{0x2000, 0x60, R}, {0x01FC, 0x02, R}, {0x01FD, 0x10, R}}},
    {"BRK skips its second byte unread",
     {"", 0x1000, {0x00, 0xEE}, {.p = 0x30}, {{0xFFFE, 0x00}, {0xFFFF, 0x90}}, 0, 0, {}, {}},
     {{0x1000, 0x00, R}, {0x01FD, 0x10, W}, {0x01FC, 0x02, W}, {0x01FB, 0x30, W},
      {0xFFFE, 0x00, R}, {0xFFFF, 0x90, R}}},
    {"RTI pulls status, low, high",
     {"", 0x9000, {0x40}, {.s = 0xFA}, {{0x01FB, 0x04}, {0x01FC, 0x02}, {0x01FD, 0x10}}, 0, 0, {}, {}},
     {{0x9000, 0x40, R}, {0x01FB, 0x04, R}, {0x01FC, 0x02, R}, {0x01FD, 0x10, R}}},
    {"PHA writes the stack only",
     {"", 0x0200, {0x48}, {.a = 0x77}, {}, 0, 0, {}, {}},
     {{0x0200, 0x48, R}, {0x01FD, 0x77, W}}},
    {"PLA reads the stack only",
     {"", 0x0200, {0x68}, {.s = 0xFC}, {{0x01FD, 0x66}}, 0, 0, {}, {}},
     {{0x0200, 0x68, R}, {0x01FD, 0x66, R}}},
    {"taken branch reads only its two bytes",
     {"", 0x0200, {0x80, 0x10}, {}, {}, 0, 0, {}, {}},
     {{0x0200, 0x80, R}, {0x0201, 0x10, R}}},
    {"implied instruction reads only its opcode",
     {"", 0x0200, {0xE8, 0x55}, {}, {}, 0, 0, {}, {}},
     {{0x0200, 0xE8, R}}},
    {"NOP3 reads only its opcode",
     {"", 0x0200, {0xDC, 0x12, 0x34}, {}, {}, 0, 0, {}, {}},
     {{0x0200, 0xDC, R}}},
};
// clang-format on

TEST(Interpreter, ExactBusTraffic)
{
    for (const traffic_case& c : traffic_cases) {
        SCOPED_TRACE(c.name);
        load(c.program);
        // The returned cycles are ignored, as ProgramCases covers them.
        interpret_one();
        // ASSERT leaves the test at once, because with a different count the loop below would
        // compare entries that this instruction did not write. The count can grow past the log,
        // but the longest list here has six accesses, so equal counts also mean that every access
        // was stored.
        ASSERT_EQ(bus_log_count, static_cast<int>(c.accesses.size()));
        // Comparing by index checks the order too: a pointer read high byte first would fail even
        // though the same addresses were touched.
        for (size_t i = 0; i < c.accesses.size(); ++i) {
            // Adds the position in the access list to the case name in a failure message.
            SCOPED_TRACE(i);
            EXPECT_EQ(bus_log[i].address, c.accesses[i].address);
            EXPECT_EQ(bus_log[i].value, c.accesses[i].value);
            EXPECT_EQ(bus_log[i].is_write, c.accesses[i].is_write);
        }
    }
}

// Calls the interrupt entry directly, so no opcode fetch appears in the log: just three pushes and
// then the two vector reads.
TEST(Interpreter, NmiEntryTraffic)
{
    // The state is set by hand instead of through load, since there is no program to place.
    std::memset(machine_memory, 0, sizeof machine_memory);
    // The vector, low byte first, gives 0xC100. Its two bytes differ, so reading them in the wrong
    // order would show in the log.
    machine_memory[0xFFFA] = 0x00;
    machine_memory[0xFFFB] = 0xC1;
    cpu_state = {};
    cpu_state.pc = 0x1234;
    cpu_state.s = 0xFD;
    // Bit 4 is set here on purpose: the status pushed below must be 0x2D, which is 0x3D with bit 4
    // cleared and bit 5 kept. BRK differs, as it pushes its status with bit 4 set.
    cpu_state.p = 0x3D;
    flat_bus_clear_log();
    cpu_nmi();
    // The return address 0x1234 goes out high byte first, at 0x01FD and then 0x01FC, followed by
    // the status at 0x01FB. It is the pc itself, with nothing added as there is for BRK.
    const bus_access expected[] = {{0x01FD, 0x12, W},
                                   {0x01FC, 0x34, W},
                                   {0x01FB, 0x2D, W},
                                   {0xFFFA, 0x00, R},
                                   {0xFFFB, 0xC1, R}};
    // Guards the loop as in ExactBusTraffic: both arrays are indexed up to this count.
    ASSERT_EQ(bus_log_count, 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(bus_log[i].address, expected[i].address);
        EXPECT_EQ(bus_log[i].value, expected[i].value);
        EXPECT_EQ(bus_log[i].is_write, expected[i].is_write);
    }
}

} // namespace
