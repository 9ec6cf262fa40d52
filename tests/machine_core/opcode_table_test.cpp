// Tests that the opcode table and the interpreter agree on every opcode (length,
// base cycles, bits 4-5 of p, returned cycles, how the operand is accessed,
// where control goes next), of the static successors and of the disassembly text.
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
bool named_undefined(const opcode_info& info)
{
    return std::strncmp(info.mnemonic, "NOP", 3) == 0 && info.mnemonic[3] != '\0';
}

// Tells whether the operation is one of the bit instructions RMB, SMB, BBR and BBS.
bool is_bit_instruction(operation_kind operation)
{
    return operation == OP_RMB || operation == OP_SMB || operation == OP_BBR || operation == OP_BBS;
}

TEST(OpcodeTable, CountsOfTheInstructionSet)
{
    int undefined = 0, bit_ops = 0, translatable = 0;
    for (int op = 0; op < 256; ++op) {
        const opcode_info& info = opcode_table[op];
        SCOPED_TRACE(op);
        // The operation column follows the mnemonic: NOP1-NOP3 are the
        // undefined opcodes, with as many bytes as their number says.
        EXPECT_EQ(info.operation == OP_UNDEFINED, named_undefined(info));
        if (info.operation == OP_UNDEFINED) {
            ++undefined;
            EXPECT_EQ(info.mnemonic[3] - '0', info.length);
        }
        if (is_bit_instruction(info.operation)) {
            ++bit_ops;
            EXPECT_TRUE((op & 0x0F) == 0x07 || (op & 0x0F) == 0x0F);
            EXPECT_EQ(info.mnemonic[3] - '0', (op >> 4) & 7);
        }
        translatable += info.translatable;
        if (info.translatable) {
            EXPECT_NE(info.operation, OP_UNDEFINED);
            EXPECT_FALSE(is_bit_instruction(info.operation));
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
    operation_kind operation;
    operand_access access;
    control_flow flow;
};

TEST(OpcodeTable, CellsThatLookLikeMisprints)
{
    // clang-format off
    const cell_case cases[] = {
        {0x1E, "ASL", MODE_ABS_X, 3, 7, 0, OP_ASL, ACCESS_MODIFY, FLOW_NEXT},
        {0x7E, "ROR", MODE_ABS_X, 3, 7, 0, OP_ROR, ACCESS_MODIFY, FLOW_NEXT},
        {0x44, "NOP2", MODE_IMMEDIATE, 2, 2, 0, OP_UNDEFINED, ACCESS_NONE, FLOW_NEXT},
        {0xF4, "NOP2", MODE_IMMEDIATE, 2, 2, 0, OP_UNDEFINED, ACCESS_NONE, FLOW_NEXT},
        {0x5C, "NOP3", MODE_ABS, 3, 2, 0, OP_UNDEFINED, ACCESS_NONE, FLOW_NEXT},
        {0xDB, "NOP1", MODE_IMPLIED, 1, 1, 0, OP_UNDEFINED, ACCESS_NONE, FLOW_NEXT},
        {0xEA, "NOP", MODE_IMPLIED, 1, 2, 0, OP_NOP, ACCESS_NONE, FLOW_NEXT},
        {0x4C, "JMP", MODE_ABS, 3, 3, 0, OP_JMP, ACCESS_NONE, FLOW_JUMP},
        {0x6C, "JMP", MODE_ABS_IND, 3, 6, 0, OP_JMP, ACCESS_NONE, FLOW_COMPUTED},
        {0x7C, "JMP", MODE_ABS_X_IND, 3, 6, 0, OP_JMP, ACCESS_NONE, FLOW_COMPUTED},
        {0x20, "JSR", MODE_ABS, 3, 6, 0, OP_JSR, ACCESS_NONE, FLOW_CALL},
        {0x60, "RTS", MODE_IMPLIED, 1, 6, 0, OP_RTS, ACCESS_NONE, FLOW_COMPUTED},
        {0x00, "BRK", MODE_IMPLIED, 1, 7, 0, OP_BRK, ACCESS_NONE, FLOW_COMPUTED},
        {0x9D, "STA", MODE_ABS_X, 3, 5, 0, OP_STA, ACCESS_WRITE, FLOW_NEXT},
        {0x91, "STA", MODE_ZP_IND_Y, 2, 6, 0, OP_STA, ACCESS_WRITE, FLOW_NEXT},
        {0x9C, "STZ", MODE_ABS, 3, 4, 0, OP_STZ, ACCESS_WRITE, FLOW_NEXT},
        {0x80, "BRA", MODE_RELATIVE, 2, 3, MARK_PAGE, OP_BRA, ACCESS_NONE, FLOW_JUMP},
        {0xD0, "BNE", MODE_RELATIVE, 2, 2, MARK_TAKEN | MARK_PAGE, OP_BNE, ACCESS_NONE, FLOW_BRANCH},
        {0xFF, "BBS7", MODE_ZP_RELATIVE, 3, 5, MARK_TAKEN | MARK_PAGE, OP_BBS, ACCESS_READ, FLOW_BRANCH},
        {0x77, "RMB7", MODE_ZP, 2, 5, 0, OP_RMB, ACCESS_MODIFY, FLOW_NEXT},
        {0xF1, "SBC", MODE_ZP_IND_Y, 2, 5, MARK_PAGE | MARK_DECIMAL, OP_SBC, ACCESS_READ, FLOW_NEXT},
        {0x3C, "BIT", MODE_ABS_X, 3, 4, MARK_PAGE, OP_BIT, ACCESS_READ, FLOW_NEXT},
        {0x89, "BIT", MODE_IMMEDIATE, 2, 2, 0, OP_BIT, ACCESS_READ, FLOW_NEXT},
        {0x1A, "INC", MODE_IMPLIED, 1, 2, 0, OP_INC, ACCESS_MODIFY, FLOW_NEXT},
        {0xE8, "INX", MODE_IMPLIED, 1, 2, 0, OP_INX, ACCESS_NONE, FLOW_NEXT},
        {0x1C, "TRB", MODE_ABS, 3, 6, 0, OP_TRB, ACCESS_MODIFY, FLOW_NEXT},
        {0x08, "PHP", MODE_IMPLIED, 1, 3, 0, OP_PHP, ACCESS_NONE, FLOW_NEXT},
    };
    // clang-format on
    for (const cell_case& c : cases) {
        SCOPED_TRACE(c.opcode);
        const opcode_info& info = opcode_table[c.opcode];
        EXPECT_STREQ(info.mnemonic, c.mnemonic);
        EXPECT_EQ(info.mode, c.mode);
        EXPECT_EQ(info.length, c.length);
        EXPECT_EQ(info.base_cycles, c.cycles);
        EXPECT_EQ(info.marks, c.marks);
        EXPECT_EQ(info.operation, c.operation);
        EXPECT_EQ(info.access, c.access);
        EXPECT_EQ(info.flow, c.flow);
    }
}

// Tells whether a branch is taken with every flag and every memory byte at 0.
bool taken_on_zero(const opcode_info& info)
{
    operation_kind o = info.operation;
    return o == OP_BPL || o == OP_BVC || o == OP_BCC || o == OP_BNE || o == OP_BBR;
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
        if (info.flow == FLOW_NEXT || info.flow == FLOW_BRANCH || info.operation == OP_BRA) {
            EXPECT_EQ(cpu_state.pc, 0x0400 + info.length); // offsets of 0
        }
        if (info.operation == OP_UNDEFINED) {
            EXPECT_EQ(bus_log_count, 1) << "an undefined opcode reads only itself";
        }
    }
}

// Clears memory, stores the opcode at 0x0400 followed by 0x10 and 0x12 (zero
// page 0x10, word 0x1210, branch offsets +0x10 and +0x12) and sets the CPU:
// every flag and the byte at 0x10 clear, or both all ones.
void load_instruction(uint8_t opcode, bool ones)
{
    std::memset(machine_memory, 0, sizeof machine_memory);
    machine_memory[0x0400] = opcode;
    machine_memory[0x0401] = 0x10;
    machine_memory[0x0402] = 0x12;
    machine_memory[0x0010] = ones ? 0xFF : 0x00;
    cpu_state = {};
    cpu_state.pc = 0x0400;
    cpu_state.s = 0xFD;
    cpu_state.p = ones ? 0xFF : 0x30;
    flat_bus_clear_log();
}

TEST(OpcodeTable, InterpreterGoesToAStaticSuccessor)
{
    // The translator builds its entry set and its jumps from successors_of:
    // every opcode must go where it says, a branch to each side once.
    for (int op = 0; op < 256; ++op) {
        const opcode_info& info = opcode_table[op];
        SCOPED_TRACE(testing::Message() << std::hex << op << " " << info.mnemonic);
        static_successors s = successors_of(0x0400, static_cast<uint8_t>(op), 0x10, 0x12);
        EXPECT_EQ(s.has_next, info.flow != FLOW_JUMP && info.flow != FLOW_COMPUTED);
        EXPECT_EQ(s.has_target, info.flow != FLOW_NEXT && info.flow != FLOW_COMPUTED);
        if (s.has_next) {
            EXPECT_EQ(s.next, 0x0400 + info.length);
        }
        bool went_next = false;
        bool went_target = false;
        for (bool ones : {false, true}) {
            load_instruction(static_cast<uint8_t>(op), ones);
            interpret_one();
            switch (info.flow) {
                case FLOW_NEXT:
                    EXPECT_EQ(cpu_state.pc, s.next);
                    break;
                case FLOW_JUMP:
                case FLOW_CALL:
                    EXPECT_EQ(cpu_state.pc, s.target);
                    break;
                case FLOW_BRANCH:
                    went_next |= cpu_state.pc == s.next;
                    went_target |= cpu_state.pc == s.target;
                    EXPECT_TRUE(cpu_state.pc == s.next || cpu_state.pc == s.target);
                    break;
                case FLOW_COMPUTED:
                    break;
            }
        }
        if (info.flow == FLOW_BRANCH) {
            EXPECT_NE(s.next, s.target);
            EXPECT_TRUE(went_next && went_target);
        }
    }
}

// Returns the accesses at the operand address that an access kind makes, in order.
std::string traffic_of(operand_access access)
{
    switch (access) {
        case ACCESS_READ:
            return "R";
        case ACCESS_WRITE:
            return "W";
        case ACCESS_MODIFY:
            return "RW";
        case ACCESS_NONE:
            break;
    }
    return "";
}

TEST(OpcodeTable, AccessColumnMatchesTheBusTraffic)
{
    // The translator writes a read, a store or a read-modify-write from the
    // access column; the interpreter's traffic at the operand address must
    // agree for every opcode with a zero-page or absolute operand.
    for (int op = 0; op < 256; ++op) {
        const opcode_info& info = opcode_table[op];
        uint16_t target;
        if (info.mode == MODE_ZP || info.mode == MODE_ZP_RELATIVE)
            target = 0x0010;
        else if (info.mode == MODE_ABS)
            target = 0x1210;
        else
            continue;
        SCOPED_TRACE(testing::Message() << std::hex << op << " " << info.mnemonic);
        load_instruction(static_cast<uint8_t>(op), false);
        interpret_one();
        ASSERT_LE(bus_log_count, BUS_LOG_ENTRIES);
        std::string traffic;
        for (int i = 0; i < bus_log_count; ++i) {
            if (bus_log[i].address == target)
                traffic += bus_log[i].is_write ? 'W' : 'R';
        }
        EXPECT_EQ(traffic, traffic_of(info.access));
    }
}

struct successor_case {
    uint16_t address;
    uint8_t bytes[3];
    bool has_next;
    uint16_t next;
    bool has_target;
    uint16_t target;
};

TEST(OpcodeTable, SuccessorsOfSampleInstructions)
{
    // clang-format off
    const successor_case cases[] = {
        {0x80FE, {0xD0, 0xFE, 0x00}, true, 0x8100, true, 0x80FE},  // BNE back to itself
        {0x80F0, {0x10, 0x7F, 0x00}, true, 0x80F2, true, 0x8171},  // BPL forward, next page
        {0xFFEE, {0x80, 0x7F, 0x00}, false, 0, true, 0x006F},      // BRA past the top of memory
        {0xCEBB, {0x20, 0x59, 0x84}, true, 0xCEBE, true, 0x8459},  // JSR: return point and routine
        {0xA5B2, {0x20, 0xD0, 0x03}, true, 0xA5B5, true, 0x03D0},  // JSR into RAM
        {0xC000, {0x4C, 0x00, 0x90}, false, 0, true, 0x9000},      // JMP abs
        {0xC000, {0x6C, 0x00, 0x90}, false, 0, false, 0},          // JMP (abs)
        {0xC000, {0x7C, 0x00, 0x90}, false, 0, false, 0},          // JMP (abs,X)
        {0xC000, {0x60, 0x00, 0x00}, false, 0, false, 0},          // RTS
        {0xC000, {0x40, 0x00, 0x00}, false, 0, false, 0},          // RTI
        {0x1000, {0x00, 0xEE, 0x00}, false, 0, false, 0},          // BRK
        {0x9000, {0x0F, 0x10, 0x03}, true, 0x9003, true, 0x9006},  // BBR0: offset after zp
        {0x9000, {0xFF, 0x10, 0xFD}, true, 0x9003, true, 0x9000},  // BBS7 back
        {0xFFFE, {0xAD, 0x34, 0x12}, true, 0x0001, false, 0},      // LDA abs wraps at the top
        {0x9000, {0x5C, 0x12, 0x34}, true, 0x9003, false, 0},      // NOP3: three bytes
        {0x9000, {0xEA, 0x00, 0x00}, true, 0x9001, false, 0},      // NOP
    };
    // clang-format on
    for (const successor_case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.address << " " << int(c.bytes[0]));
        static_successors s = successors_of(c.address, c.bytes[0], c.bytes[1], c.bytes[2]);
        EXPECT_EQ(s.has_next, c.has_next);
        EXPECT_EQ(s.has_target, c.has_target);
        if (c.has_next) {
            EXPECT_EQ(s.next, c.next);
        }
        if (c.has_target) {
            EXPECT_EQ(s.target, c.target);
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
