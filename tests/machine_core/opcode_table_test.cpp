// Tests that the opcode table and the interpreter agree on every opcode (length,
// base cycles, bits 4-5 of p, returned cycles) and of the disassembly text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bus.h"
#include "cpu.h"
#include "flat_bus.h"
#include "interpreter.h"
#include "opcode_table.h"

namespace {

// Tells whether the mnemonic is one of the undefined no-operations NOP1-NOP3.
bool is_undefined(const opcode_info& info)
{
    return std::strncmp(info.mnemonic, "NOP", 3) == 0 && info.mnemonic[3] != '\0';
}

TEST(OpcodeTable, CountsOfTheInstructionSet)
{
    int undefined = 0, bit_ops = 0, translatable = 0;
    for (int op = 0; op < 256; ++op) {
        const opcode_info& info = opcode_table[op];
        if (is_undefined(info))
            ++undefined;
        if ((op & 0x0F) == 0x07 || (op & 0x0F) == 0x0F)
            ++bit_ops;
        translatable += info.translatable;
        if (info.translatable) {
            EXPECT_FALSE(is_undefined(info)) << op;
        }
    }
    EXPECT_EQ(undefined, 46);
    EXPECT_EQ(bit_ops, 32);
    EXPECT_EQ(translatable, 256 - 46 - 32 - 1); // every CMOS opcode but BRK
    EXPECT_EQ(opcode_table[0x00].translatable, 0);
    EXPECT_EQ(opcode_table[0xEA].translatable, 1);
}

struct cell_case {
    uint8_t opcode;
    const char* mnemonic;
    address_mode mode;
    int length;
    int cycles;
    int marks;
};

TEST(OpcodeTable, CellsThatLookLikeMisprints)
{
    const cell_case cases[] = {
        {0x1E, "ASL", MODE_ABS_X, 3, 7, 0},
        {0x7E, "ROR", MODE_ABS_X, 3, 7, 0},
        {0x44, "NOP2", MODE_IMMEDIATE, 2, 2, 0},
        {0xF4, "NOP2", MODE_IMMEDIATE, 2, 2, 0},
        {0x5C, "NOP3", MODE_ABS, 3, 2, 0},
        {0xDB, "NOP1", MODE_IMPLIED, 1, 1, 0},
        {0x6C, "JMP", MODE_ABS_IND, 3, 6, 0},
        {0x7C, "JMP", MODE_ABS_X_IND, 3, 6, 0},
        {0x9D, "STA", MODE_ABS_X, 3, 5, 0},
        {0x91, "STA", MODE_ZP_IND_Y, 2, 6, 0},
        {0x80, "BRA", MODE_RELATIVE, 2, 3, MARK_PAGE},
        {0xFF, "BBS7", MODE_ZP_RELATIVE, 3, 5, MARK_TAKEN | MARK_PAGE},
        {0xF1, "SBC", MODE_ZP_IND_Y, 2, 5, MARK_PAGE | MARK_DECIMAL},
        {0x3C, "BIT", MODE_ABS_X, 3, 4, MARK_PAGE},
    };
    for (const cell_case& c : cases) {
        SCOPED_TRACE(c.opcode);
        const opcode_info& info = opcode_table[c.opcode];
        EXPECT_STREQ(info.mnemonic, c.mnemonic);
        EXPECT_EQ(info.mode, c.mode);
        EXPECT_EQ(info.length, c.length);
        EXPECT_EQ(info.base_cycles, c.cycles);
        EXPECT_EQ(info.marks, c.marks);
    }
}

// Tells whether an instruction sets pc itself rather than falling through.
bool changes_flow(const opcode_info& info)
{
    const char* m = info.mnemonic;
    return info.mode == MODE_ABS_IND || info.mode == MODE_ABS_X_IND || !std::strcmp(m, "JMP") ||
           !std::strcmp(m, "JSR") || !std::strcmp(m, "RTS") || !std::strcmp(m, "RTI") ||
           !std::strcmp(m, "BRK");
}

// Tells whether a branch is taken with every flag and every memory byte at 0.
bool taken_on_zero(const opcode_info& info)
{
    const char* m = info.mnemonic;
    return !std::strcmp(m, "BPL") || !std::strcmp(m, "BVC") || !std::strcmp(m, "BCC") ||
           !std::strcmp(m, "BNE") || !std::strncmp(m, "BBR", 3);
}

TEST(OpcodeTable, InterpreterFollowsEveryCell)
{
    // Zero memory, zero index registers, D clear: no page crossing, no decimal
    // cycle; a branch offset of 0 lands on the next instruction.
    for (int op = 0; op < 256; ++op) {
        const opcode_info& info = opcode_table[op];
        SCOPED_TRACE(testing::Message() << std::hex << op << " " << info.mnemonic);
        std::memset(machine_memory, 0, sizeof machine_memory);
        machine_memory[0x0400] = static_cast<uint8_t>(op);
        cpu_state = {};
        cpu_state.pc = 0x0400;
        cpu_state.s = 0xFD;
        cpu_state.p = 0x00; // bits 4 and 5 must come back set
        cpu_state.cycles = 50;
        flat_bus_clear_log();
        int charged = interpret_one();
        int expected = info.base_cycles;
        if ((info.marks & MARK_TAKEN) && taken_on_zero(info))
            expected += 1;
        EXPECT_EQ(charged, expected);
        EXPECT_EQ(cpu_state.cycles, 50u + static_cast<uint64_t>(charged));
        EXPECT_EQ(cpu_state.p & 0x30, 0x30);
        if (!changes_flow(info)) {
            EXPECT_EQ(cpu_state.pc, 0x0400 + info.length);
        }
        if (is_undefined(info)) {
            EXPECT_EQ(bus_log_count, 1) << "an undefined opcode reads only itself";
        }
    }
}

struct disassembly_case {
    uint16_t address;
    uint8_t bytes[3];
    const char* text;
};

TEST(OpcodeTable, DisassemblyOfEveryMode)
{
    const disassembly_case cases[] = {
        {0xC3A9, {0xB5, 0x12, 0x00}, "LDA $12,X"},
        {0x8020, {0xD0, 0x00, 0x00}, "BNE $8022"},
        {0x8020, {0xD0, 0xFE, 0x00}, "BNE $8020"},
        {0xFFF0, {0x80, 0x7F, 0x00}, "BRA $0071"},
        {0x9000, {0xEA, 0x00, 0x00}, "NOP"},
        {0x9000, {0x0A, 0x00, 0x00}, "ASL A"},
        {0x9000, {0x1A, 0x00, 0x00}, "INC A"},
        {0x9000, {0xE8, 0x00, 0x00}, "INX"},
        {0x9000, {0xA9, 0x0F, 0x00}, "LDA #$0F"},
        {0x9000, {0x8D, 0x34, 0x12}, "STA $1234"},
        {0x9000, {0x9D, 0x34, 0x12}, "STA $1234,X"},
        {0x9000, {0xBE, 0x34, 0x12}, "LDX $1234,Y"},
        {0x9000, {0xB6, 0x80, 0x00}, "LDX $80,Y"},
        {0x9000, {0xA1, 0x80, 0x00}, "LDA ($80,X)"},
        {0x9000, {0xB1, 0x80, 0x00}, "LDA ($80),Y"},
        {0x9000, {0xB2, 0x80, 0x00}, "LDA ($80)"},
        {0x9000, {0x6C, 0xFF, 0x12}, "JMP ($12FF)"},
        {0x9000, {0x7C, 0x00, 0xA0}, "JMP ($A000,X)"},
        {0x9000, {0x8F, 0x10, 0x03}, "BBS0 $10,$9006"},
        {0x9000, {0x77, 0x10, 0x00}, "RMB7 $10"},
    };
    for (const disassembly_case& c : cases) {
        char text[32];
        EXPECT_STREQ(disassemble(text, sizeof text, c.address, c.bytes[0], c.bytes[1], c.bytes[2]),
                     c.text);
    }
    char tiny[5];
    EXPECT_STREQ(disassemble(tiny, sizeof tiny, 0, 0xAD, 0x34, 0x12), "LDA ");
}

} // namespace
