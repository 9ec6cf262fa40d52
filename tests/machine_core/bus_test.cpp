// Tests of the machine's bus: RAM, module and ROM decoding, the read-only
// images, and the key lines, sensor rows, row select and control latch windows.
#include <gtest/gtest.h>

#include <cstring>

#include "bus.h"
#include "cpu.h"
#include "interpreter.h"

namespace {

// Square numbering a1 = 0 ... h8 = 63; a piece sets bit (s & 7) of row (s >> 3).
void put_piece(int square)
{
    // Row and bit both come from the square number: 28 (e4) gives row 3 and bit 4, mask 0x10. The
    // OR keeps pieces already placed, so calls add up within a test.
    sensor_board[square >> 3] |= static_cast<uint8_t>(1u << (square & 7));
}

class Bus : public ::testing::Test {
  protected:
    // Memory and device state are globals shared by the tests, so both are put back before each
    // one; a latch or key left over would change later reads.
    void SetUp() override
    {
        std::memset(machine_memory, 0, sizeof machine_memory);
        bus_reset_devices();
    }
};

TEST_F(Bus, DevicesStartInPowerOnState)
{
    // Each device gets a value other than its power-on one first, so the checks below pass only if
    // the reset really writes them.
    row_select = 0x12;
    control_latch = 0x34;
    key_matrix[1] = 0x56;
    sensor_board[7] = 0x78;
    bus_reset_devices();
    EXPECT_EQ(row_select, 0xFF);
    EXPECT_EQ(control_latch, 0);
    // The OR of the two key bytes is zero only when both are zero.
    EXPECT_EQ(key_matrix[0] | key_matrix[1], 0);
    for (uint8_t row : sensor_board)
        EXPECT_EQ(row, 0);
}

TEST_F(Bus, RamIsWritableAndImagesAreReadOnly)
{
    // The image bytes go straight into the array, because bus_write drops writes from 0x4000 up,
    // as the reads below show.
    machine_memory[0x4000] = 0xA5; // module byte, as the boot loads it
    machine_memory[0x8000] = 0x5A; // ROM byte
    machine_memory[0xFFFF] = 0x77;
    bus_write(0x0000, 0x11);
    bus_write(0x1FFF, 0x22);
    bus_write(0x4000, 0x33);
    bus_write(0x8000, 0x44);
    bus_write(0xFFFF, 0x55);
    EXPECT_EQ(bus_read(0x0000), 0x11);
    EXPECT_EQ(bus_read(0x1FFF), 0x22);
    EXPECT_EQ(machine_memory[0x1FFF], 0x22);
    EXPECT_EQ(bus_read(0x4000), 0xA5);
    EXPECT_EQ(bus_read(0x8000), 0x5A);
    EXPECT_EQ(bus_read(0xFFFF), 0x77);
}

TEST_F(Bus, IoWindowNeverTouchesTheImage)
{
    // Marks the array under both ends of the I/O window; a write that fell through to memory would
    // replace 0x42.
    machine_memory[0x2000] = 0x42;
    machine_memory[0x3FFF] = 0x42;
    bus_write(0x2000, 0x99);
    bus_write(0x3FFF, 0x99);
    EXPECT_EQ(machine_memory[0x2000], 0x42);
    EXPECT_EQ(machine_memory[0x3FFF], 0x42);
    // 0xFF instead of the planted 0x42 shows that reads here do not come from the array either.
    EXPECT_EQ(bus_read(0x3FFF), 0xFF);
}

TEST_F(Bus, WriteOnlyWindowsReadFF)
{
    const uint16_t addresses[] = {0x2000, 0x23FF, 0x2400, 0x2800, 0x2BFF,
                                  0x3400, 0x3407, 0x3800, 0x3C00};
    for (uint16_t address : addresses) {
        SCOPED_TRACE(address);
        // Writing 0x00 first rules out an echo: a window that returned its last written value
        // would read 0x00, not 0xFF.
        bus_write(address, 0x00);
        EXPECT_EQ(bus_read(address), 0xFF);
    }
}

TEST_F(Bus, RowSelectWindowIgnoresLowAddressBits)
{
    bus_write(0x2800, 0x12);
    EXPECT_EQ(row_select, 0x12);
    bus_write(0x2BFF, 0x34);
    EXPECT_EQ(row_select, 0x34);
    bus_write(0x2400, 0x00); // the LED window does not reach row_select
    bus_write(0x2C00, 0x00); // nor does the key line window
    EXPECT_EQ(row_select, 0x34);
}

TEST_F(Bus, KeyLinesShowTheSelectedKeyActiveLow)
{
    key_matrix[0] = 1u << 5; // KEY_ENT held
    // The low three address bits pick the key, here 5, and a held key pulls bit 7 low: 0xFF
    // becomes 0x7F.
    EXPECT_EQ(bus_read(0x2C05), 0x7F);
    EXPECT_EQ(bus_read(0x2C0D), 0x7F); // bits 3-9 do not matter
    EXPECT_EQ(bus_read(0x2FFD), 0x7F);
    EXPECT_EQ(bus_read(0x2C04), 0xFF);
}

TEST_F(Bus, LatchBitSevenChoosesTheKeyByte)
{
    key_matrix[0] = 0x00;
    // Key 8 is bit 0 of the second byte, so it answers at the same address as key 0; only latch
    // bit 7 tells them apart.
    key_matrix[1] = 0x01; // key 8
    EXPECT_EQ(bus_read(0x2C00), 0xFF);
    bus_write(0x3407, 0x80);
    EXPECT_EQ(control_latch, 0x80);
    EXPECT_EQ(bus_read(0x2C00), 0x7F);
    bus_write(0x3407, 0x7F); // only data bit 7 counts
    EXPECT_EQ(control_latch, 0x00);
    EXPECT_EQ(bus_read(0x2C00), 0xFF);
}

TEST_F(Bus, LatchStoresOneBitPerAddress)
{
    key_matrix[0] = 0x01;
    // The low three address bits name the latch bit and data bit 7 gives its value: address 0x3401
    // with 0x80 sets bit 1, hence 0x02.
    bus_write(0x3401, 0x80);
    EXPECT_EQ(control_latch, 0x02);
    EXPECT_EQ(bus_read(0x2C00), 0x7F); // still the keys 0-7
    bus_write(0x37FF, 0xFF);           // bits 3-9 do not matter: latch 7
    EXPECT_EQ(control_latch, 0x82);
    // Clearing bit 1 must leave bit 7 alone, so 0x82 becomes 0x80.
    bus_write(0x3401, 0x00);
    EXPECT_EQ(control_latch, 0x80);
}

// One row selection and the byte the sensors must then give. A zero bit in row_select selects that
// rank, so 0xFE selects rank 1 alone.
struct sensor_case {
    const char* name;
    uint8_t row_select;
    uint8_t expected;
};

TEST_F(Bus, SensorRowsOfTheStartPosition)
{
    // Fills ranks 1 and 2, then 7 and 8, leaving rows 2 to 5 empty.
    for (int square = 0; square < 16; ++square)
        put_piece(square);
    for (int square = 48; square < 64; ++square)
        put_piece(square);
    // 0xC3 has bits 2 to 5 low, which selects the four empty ranks and reads 0xFF; rank 1 is full,
    // so all eight bits are pulled low and it reads 0x00.
    const sensor_case cases[] = {
        {"no row selected", 0xFF, 0xFF}, {"rank 1", 0xFE, 0x00},       {"rank 3", 0xFB, 0xFF},
        {"ranks 1 and 2", 0xFC, 0x00},   {"ranks 3 to 6", 0xC3, 0xFF},
    };
    for (const sensor_case& c : cases) {
        SCOPED_TRACE(c.name);
        bus_write(0x2800, c.row_select);
        EXPECT_EQ(bus_read(0x3000), c.expected);
        EXPECT_EQ(bus_read(0x33FF), c.expected);
    }
}

TEST_F(Bus, SensorRowsAreActiveLowPerFile)
{
    put_piece(28); // e4
    row_select = 0x00;
    // e4 is bit 4 of row 3, so the inverted byte is 0xFF without 0x10, or 0xEF.
    EXPECT_EQ(bus_read(0x3000), 0xEF);
    row_select = 0xF7; // rank 4 alone
    EXPECT_EQ(bus_read(0x3000), 0xEF);
    row_select = 0xEF; // rank 5 alone
    EXPECT_EQ(bus_read(0x3000), 0xFF);
    put_piece(7); // h1 joins when rank 1 is selected too
    // 0xF6 has bits 0 and 3 low. The selected rows combine: 0x80 for h1 with 0x10 for e4 gives
    // 0x90, read inverted as 0x6F.
    row_select = 0xF6;
    EXPECT_EQ(bus_read(0x3000), 0x6F);
}

TEST_F(Bus, NoRowSelectedHidesEveryPiece)
{
    std::memset(sensor_board, 0xFF, sizeof sensor_board);
    row_select = 0xFF;
    // The step of 0x55 varies the low address bits while staying inside the window; the last
    // address is 0x33FC.
    for (unsigned address = 0x3000; address < 0x3400; address += 0x55)
        EXPECT_EQ(bus_read(static_cast<uint16_t>(address)), 0xFF);
}

TEST_F(Bus, InputWindowsDropWrites)
{
    bus_write(0x2C00, 0x00);
    bus_write(0x3000, 0x00);
    bus_write(0x3800, 0x00);
    EXPECT_EQ(row_select, 0xFF);
    EXPECT_EQ(control_latch, 0x00);
    EXPECT_EQ(bus_read(0x2C00), 0xFF);
    EXPECT_EQ(bus_read(0x3000), 0xFF);
}

// Runs real instructions through the bus: the first store sets latch 7, so the load that follows
// sees key 8 and not key 0.
TEST_F(Bus, InterpretedInstructionsReachTheDevices)
{
    // 0200 LDA #$80 / STA $3407 / LDA $2C00 / STA $8000 / STA $1FFF
    const uint8_t program[] = {0xA9, 0x80, 0x8D, 0x07, 0x34, 0xAD, 0x00, 0x2C,
                               0x8D, 0x00, 0x80, 0x8D, 0xFF, 0x1F};
    std::memcpy(machine_memory + 0x0200, program, sizeof program);
    machine_memory[0x8000] = 0xC3;
    key_matrix[1] = 0x01; // key 8
    cpu_state = {};
    cpu_state.pc = 0x0200;
    cpu_state.p = 0x30;
    for (int i = 0; i < 5; ++i)
        interpret_one();
    EXPECT_EQ(control_latch, 0x80);
    EXPECT_EQ(cpu_state.a, 0x7F);
    // The store to ROM is dropped, while the same A value stored at 0x1FFF lands in RAM.
    EXPECT_EQ(machine_memory[0x8000], 0xC3);
    EXPECT_EQ(machine_memory[0x1FFF], 0x7F);
    EXPECT_EQ(machine_memory[0x3407], 0x00);
    // Two cycles for the immediate load and four for each of the four absolute accesses, 18 in
    // all.
    EXPECT_EQ(cpu_state.cycles, 2u + 4 + 4 + 4 + 4);
}

} // namespace
