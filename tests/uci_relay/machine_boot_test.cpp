// The boot's success and failure states on a machine model that plays the ROM's
// part (or fails to), the board comparison against machine RAM and the sensory
// board set-up.
#include "fake_machine.h"
#include "machine_boot.h"
#include "machine_ram.h"
#include "relay_process.h"
#include "relay_state.h"
#include "machine_core/bus.h"
#include "machine_core/cpu.h"
#include "translated_rom/rom_digest.h"
#include "translated_rom/run_loop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Writes the start position into RAM_BOARD, side 0.
void write_start_board()
{
    // Piece codes from the a file to the h file: 4 is the rook, 2 the knight, 3 the bishop, 5 the
    // queen and 6 the king. A black piece has 8 added, so the rook on a8 is 4 + 8 = 12 and a black
    // pawn 1 + 8 = 9.
    static const uint8_t back[8] = {4, 2, 3, 5, 6, 3, 2, 4};
    // The board is kept in rows of sixteen bytes, a square being row * 0x10 + file, so h8 is 0x77
    // and 0x78 bytes reach just past it. The unused right halves of the rows are cleared along
    // with the squares.
    memset(machine_memory + RAM_BOARD, 0, 0x78);
    for (int f = 0; f < 8; f++) {
        machine_memory[RAM_BOARD + f] = back[f];
        machine_memory[RAM_BOARD + 0x10 + f] = 1;
        machine_memory[RAM_BOARD + 0x60 + f] = 9;
        machine_memory[RAM_BOARD + 0x70 + f] = back[f] + 8;
    }
    machine_memory[RAM_SIDE] = 0;
}

// The good program: during the boot run it writes what a booted machine shows.
void good_program(uint64_t)
{
    // The size less 1 leaves out the string's closing zero, which is no part of the signature.
    memcpy(machine_memory + RAM_SIGNATURE, MACHINE_SIGNATURE, sizeof MACHINE_SIGNATURE - 1);
    machine_memory[RAM_ROM_VERSION] = 3;
    machine_memory[RAM_LEVEL] = ANALYSIS_LEVEL;
    machine_memory[RAM_STATE] = 0;
    write_start_board();
}

// A program that comes up thinking (state 1).
void thinking_program(uint64_t deadline)
{
    // The good values come first, because good_program writes state 0 itself; the state is then
    // the one thing that differs from a successful boot.
    good_program(deadline);
    machine_memory[RAM_STATE] = 1;
}

// Each test gets a directory of its own with a ROM image and a journal path, and a module path
// that names a file nobody creates.
struct MachineBoot : ::testing::Test {
    std::string dir = make_temp_dir();
    void SetUp() override
    {
        // The relay's state and the machine's memory are globals that outlive a test, so they are
        // reset before this test's paths are filled in.
        relay_state_reset();
        fake_machine_reset();
        std::string rom(ROM_IMAGE_BYTES, 0);
        fake_rom_pattern(reinterpret_cast<uint8_t*>(rom.data()));
        write_file(dir + "/rom.bin", rom);
        snprintf(machine_context.rom_path, PATH_BYTES, "%s/rom.bin", dir.c_str());
        snprintf(machine_context.module_path, PATH_BYTES, "%s/none.bin", dir.c_str());
        snprintf(journal_path, PATH_BYTES, "%s/journal.txt", dir.c_str());
    }
    void TearDown() override
    {
        journal_path[0] = 0;
    }
    std::string journal() const
    {
        return read_file(dir + "/journal.txt");
    }
};

TEST_F(MachineBoot, GoodProgramLeavesAReadyMachineInStep)
{
    fake_machine_model = good_program;
    // Stale values, so that the zero count and the empty key checked below must come from the boot
    // itself.
    machine_context.machine_move_count = 5;
    strcpy(machine_context.machine_fen_key, "x ");
    ASSERT_EQ(machine_boot(), 1);
    EXPECT_EQ(machine_context.machine_ready, 1);
    EXPECT_EQ(machine_context.machine_in_sync, 1);
    EXPECT_EQ(machine_context.machine_move_count, 0);
    EXPECT_STREQ(machine_context.machine_fen_key, "");
    EXPECT_EQ(machine_context.module_missing, 1);
    // One byte per rank and one bit per file: ranks 1, 2, 7 and 8 are full, the four between them
    // empty.
    const uint8_t sensors[8] = {0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF};
    EXPECT_EQ(memcmp(sensor_board, sensors, 8), 0);
    // The 8 is what the cycle count shows when no program runs at all, as in the digest test
    // below; the rest is machine time spent in the boot run.
    EXPECT_GE(cpu_state.cycles, 0x168008u);
    EXPECT_EQ(fake_machine_runs, 1u);
    for (int a = MODULE_BASE; a < MODULE_BASE + (int)MODULE_IMAGE_BYTES; a++)
        ASSERT_EQ(machine_memory[a], 0xFF) << a;
    std::string text = journal();
    EXPECT_NE(text.find("demarrage : ROM Quillon v3, niveau 9 (analyse), prete"),
              std::string::npos);
    EXPECT_EQ(text.find("etat inattendu"), std::string::npos);
}

TEST_F(MachineBoot, UnexpectedStateKeepsTheOldSync)
{
    fake_machine_model = thinking_program;
    // Both values of the flag are tried: a boot that cleared it on failure would pass the first
    // half and fail the second.
    machine_context.machine_in_sync = 0;
    EXPECT_EQ(machine_boot(), 0);
    EXPECT_EQ(machine_context.machine_in_sync, 0);
    machine_context.machine_in_sync = 1;
    EXPECT_EQ(machine_boot(), 0);
    EXPECT_EQ(machine_context.machine_in_sync, 1);
    EXPECT_EQ(machine_context.machine_ready, 0);
    EXPECT_EQ(boot_count, 2);
    std::string text = journal();
    const char* line = "demarrage : etat inattendu (signature 51 38 38, niveau 9, etat 1)";
    size_t first = text.find(line);
    ASSERT_NE(first, std::string::npos);
    // Searching on from one past the first match demands a second line, one for each failed boot.
    EXPECT_NE(text.find(line, first + 1), std::string::npos);
    EXPECT_NE(text.find("ETAT INATTENDU"), std::string::npos);
}

TEST_F(MachineBoot, DigestFailureKeepsTheBoardAndResetsTheDevices)
{
    std::string rom = read_file(dir + "/rom.bin");
    // A single flipped bit leaves the file's size as it was, so the content alone makes the boot
    // fail.
    rom[7] ^= 1;
    write_file(dir + "/rom.bin", rom);
    fake_machine_model = good_program;
    relay_board kept;
    set_start_position(&kept);
    // Square 12 is e2 (rank index 1 * 8 + file 4). Without its pawn the board differs from the
    // start position, so a boot that put the start position back would be noticed.
    kept.squares[12] = 0;
    machine_context.machine_board = kept;
    sensor_board[3] = 0x55;
    EXPECT_EQ(machine_boot(), 0);
    EXPECT_EQ(memcmp(&machine_context.machine_board, &kept, sizeof kept), 0);
    EXPECT_EQ(sensor_board[3], 0);
    EXPECT_EQ(cpu_state.cycles, 8u);
    EXPECT_EQ(next_nmi_cycle, NMI_PERIOD);
    EXPECT_EQ(fake_machine_runs, 0u);
}

TEST_F(MachineBoot, BoardMatchesComparesPiecesAndSide)
{
    relay_board start;
    set_start_position(&start);
    write_start_board();
    EXPECT_EQ(machine_memory[RAM_BOARD], 4);
    EXPECT_EQ(machine_memory[RAM_BOARD + 0x70], 12);
    EXPECT_EQ(machine_board_matches(&start), 1);
    machine_memory[RAM_BOARD + 0x08] = 7; // outside the board
    EXPECT_EQ(machine_board_matches(&start), 1);
    machine_memory[RAM_SIDE] = SIDE_BLACK;
    EXPECT_EQ(machine_board_matches(&start), 0);
    // The two sides count differently: the machine has 0 for white, while 0 in relay_board is
    // black, so this now agrees with SIDE_BLACK.
    start.side = 0;
    EXPECT_EQ(machine_board_matches(&start), 1);
    machine_memory[RAM_BOARD + 0x34] = 1; // a pawn on e4 the relay does not have
    EXPECT_EQ(machine_board_matches(&start), 0);
}

TEST_F(MachineBoot, SensorsShowOccupancyOnly)
{
    relay_board kings = {};
    kings.squares[4] = PIECE_KING;
    kings.squares[60] = -PIECE_KING;
    // No expected byte equals 0xAA, so set_sensors has to write all eight, the empty ranks
    // included.
    memset(sensor_board, 0xAA, 8);
    set_sensors(&kings);
    // The e file is bit 4, hence 0x10. The black king's negative code gives the same bit as the
    // white king's.
    const uint8_t expected[8] = {0x10, 0, 0, 0, 0, 0, 0, 0x10};
    EXPECT_EQ(memcmp(sensor_board, expected, 8), 0);
}

} // namespace
