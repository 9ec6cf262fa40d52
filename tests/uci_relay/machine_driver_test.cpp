// The machine driver against the model of the machine's program: the three
// set-up paths across games, FEN and move-list set-ups, the think loop's info
// lines, the machine's move with its ponder move, and every failure path with
// its journal line, answer and sync flag.
#include "command_loop.h"
#include "fake_machine.h"
#include "machine_boot.h"
#include "machine_keys.h"
#include "machine_ram.h"
#include "model_machine.h"
#include "relay_process.h"
#include "relay_state.h"
#include "search_record.h"
#include "test_boards.h"
#include "think_loop.h"
#include "uci_output.h"
#include "platform/platform.h"
#include "machine_core/bus.h"
#include "machine_core/cpu.h"
#include "relay_rules/rules.h"
#include "translated_rom/rom_digest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Runs whole UCI commands through handle_line against the model machine and reads the outcome from
// the journal, the model's counters and machine_context. The machine is not booted here; most
// tests do that by sending isready.
struct MachineDriver : ::testing::Test {
    std::string dir = make_temp_dir();
    // Byte offset in the journal file up to which new_journal has already returned lines.
    size_t journal_mark = 0;

    void SetUp() override
    {
        relay_state_reset();
        line_queue_reset();
        model_machine_install();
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
        fake_machine_reset();
    }
    // Handles one command as the loop does, with standard output silenced.
    void command(const std::string& text)
    {
        // handle_line takes its text from the global command_line; a text longer than the slot
        // would be cut off by snprintf.
        snprintf(command_line, LINE_SLOT_BYTES, "%s", text.c_str());
        // Whatever the test program has buffered must leave before descriptor 1 is redirected, or
        // it would end up in /dev/null.
        fflush(stdout);
        int saved = dup(1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        handle_line();
        // The relay's answers may still sit in the stdio buffer; flushing them after the restore
        // would print them on the real output.
        fflush(stdout);
        dup2(saved, 1);
        // Both descriptors are given back at each command, since a test sends many and would
        // otherwise use up the process's supply.
        close(null);
        close(saved);
    }
    // The journal lines written since the last call, without their stamps.
    std::vector<std::string> new_journal()
    {
        std::string text = read_file(dir + "/journal.txt");
        std::vector<std::string> lines;
        size_t start = journal_mark;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            // A last line without its newline is not returned; the mark stays at its start, so the
            // next call reads it whole.
            if (end == std::string::npos)
                break;
            // The stamp takes nine characters, which are skipped at the front and taken off the
            // length.
            lines.push_back(text.substr(start + 9, end - start - 9));
            start = end + 1;
        }
        journal_mark = start;
        return lines;
    }
    static bool has(const std::vector<std::string>& lines, const std::string& text)
    {
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }
    static bool has_prefix(const std::vector<std::string>& lines, const std::string& prefix)
    {
        for (const std::string& l : lines)
            if (l.compare(0, prefix.size(), prefix) == 0)
                return true;
        return false;
    }
    // The move of the last "> bestmove" line.
    static std::string bestmove(const std::vector<std::string>& lines)
    {
        // Searching from the back finds the latest answer. In "> bestmove b1c3 ponder a7a6" the
        // move starts at 11 and the next blank is at 15, giving 4 characters. Without a blank the
        // length comes out huge and substr stops at the end of the line.
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            if (it->compare(0, 11, "> bestmove ") == 0)
                return it->substr(11, it->find(' ', 11) - 11);
        return "";
    }
};

TEST_F(MachineDriver, GameMoveByMoveContinuesOnTheMachine)
{
    command("isready");
    command("position startpos");
    command("go movetime 50");
    std::vector<std::string> j = new_journal();
    EXPECT_EQ(model_ent_presses, 2) << "path B presses ENT to start and ENT to move";
    EXPECT_FALSE(has_prefix(j, "partie remise en place"));
    EXPECT_TRUE(has_prefix(j, "> info depth"));
    EXPECT_TRUE(has_prefix(j, "  reflexion : "));
    std::string moves = bestmove(j);
    // The model's first move is pinned down because the replies below are written for the game
    // that follows from it.
    ASSERT_EQ(moves, "b1c3");
    const char* replies[] = {"e7e5", "d7d5", "g8f6", "f8c5"};
    for (const char* reply : replies) {
        SCOPED_TRACE(reply);
        // The list grows by the opponent's reply here and by the machine's answer below, so each
        // position command extends the game the machine already holds and just the reply has to be
        // entered.
        moves += std::string(" ") + reply;
        command("position startpos moves " + moves);
        command("go wtime 3000 btime 3000");
        j = new_journal();
        EXPECT_FALSE(has_prefix(j, "partie remise en place"));
        EXPECT_FALSE(has_prefix(j, "COUP DE SECOURS"));
        std::string answer = bestmove(j);
        ASSERT_FALSE(answer.empty());
        moves += " " + answer;
        EXPECT_EQ(machine_context.machine_in_sync, 1);
        EXPECT_EQ(machine_context.last_go_played, 1);
    }
    // The one reset is the boot's: no later go set the machine up again.
    EXPECT_EQ(model_resets, 1);
    // Five moves by the machine and four replies make nine plies.
    EXPECT_EQ(machine_context.machine_move_count, 9);
}

TEST_F(MachineDriver, FenSetUpReportsCastlingAndEnPassant)
{
    // The FEN claims four castling rights, but a1 has no rook. As a hexadecimal mask the claim is
    // f; the machine, judging by where kings and rooks stand, lacks the bit worth 2 for white's
    // queen side and has d.
    const std::string fen = "position fen r3k2r/8/8/3pP3/8/8/8/4K2R w KQkq d6 0 1";
    command("isready");
    command(fen);
    command("go movetime 50");
    std::vector<std::string> j = new_journal();
    EXPECT_TRUE(has(j, "partie remise en place (0 coups, depuis une FEN)"));
    EXPECT_TRUE(has(j, "mise en place : droits de roque de la machine d, de la FEN f"));
    EXPECT_TRUE(has(j, "> info string roques : la machine deduit ses droits de roque de la place "
                       "des rois et des tours (d), la FEN dit f"));
    EXPECT_TRUE(has(j, "> info string la machine ne connait pas la prise en passant de la FEN"));
    EXPECT_EQ(model_pos_presses, 1);
    // The key holds the FEN's first four fields and a closing blank; the two move counters are
    // left out.
    EXPECT_STREQ(machine_context.machine_fen_key, "r3k2r/8/8/3pP3/8/8/8/4K2R w KQkq d6 ");
    std::string answer = bestmove(j);
    ASSERT_FALSE(answer.empty());
    EXPECT_FALSE(has_prefix(j, "COUP DE SECOURS"));
    // The game goes on from the FEN without a new set-up.
    command(fen + " moves " + answer + " e8g8");
    command("go movetime 50");
    j = new_journal();
    EXPECT_FALSE(has_prefix(j, "partie remise en place"));
    EXPECT_FALSE(has_prefix(j, "COUP DE SECOURS"));
    // One reset for the boot and one for the FEN set-up; going on with two more moves added none.
    EXPECT_EQ(model_resets, 2);
}

TEST_F(MachineDriver, MoveListsAreReplayedInMemMode)
{
    command("isready");
    // The list contains captures on both sides and a castling move, so the replay has to deal with
    // more than plain moves.
    command("position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5c6 d7c6 e1g1 f7f6");
    command("go movetime 50");
    std::vector<std::string> j = new_journal();
    EXPECT_TRUE(has(j, "partie remise en place (10 coups)"));
    EXPECT_EQ(model_mem_presses, 1);
    EXPECT_FALSE(has_prefix(j, "COUP DE SECOURS"));
    // Ten replayed plies plus the machine's own answer.
    EXPECT_EQ(machine_context.machine_move_count, 11);
    EXPECT_EQ(machine_context.machine_in_sync, 1);
}

TEST_F(MachineDriver, PromotionIsEnteredWithItsKey)
{
    command("isready");
    // Fixes the model's answer, so that the move list sent next can name it.
    model_next_move = "h8g8";
    command("position fen 7k/P7/8/8/8/8/8/K7 b - - 0 1");
    command("go movetime 50");
    ASSERT_EQ(bestmove(new_journal()), "h8g8");
    command("position fen 7k/P7/8/8/8/8/8/K7 b - - 0 1 moves h8g8 a7a8n");
    command("go movetime 50");
    std::vector<std::string> j = new_journal();
    EXPECT_FALSE(has_prefix(j, "partie remise en place"));
    EXPECT_FALSE(has_prefix(j, "COUP DE SECOURS"));
    // Square 56 is a8 (7 * 8 + 0), and the positive code means a white piece. A knight there shows
    // that the promotion letter was obeyed, where a queen would show a default.
    EXPECT_EQ(machine_context.machine_board.squares[56], PIECE_KNIGHT);
}

TEST_F(MachineDriver, UcinewgameSetsTheMachineUpAgain)
{
    command("isready");
    command("position startpos");
    command("go movetime 50");
    command("ucinewgame");
    command("position startpos");
    command("go movetime 50");
    std::vector<std::string> j = new_journal();
    EXPECT_TRUE(has(j, "partie remise en place (0 coups)"));
    // The boot and the second set-up: the first go used the freshly booted machine as it was.
    EXPECT_EQ(model_resets, 2);
    EXPECT_EQ(machine_context.machine_in_sync, 1);
}

TEST_F(MachineDriver, MachineRunningOverAnHourIsNoLongerFresh)
{
    command("isready");
    // The machine still stands at the start position after its boot; the cycle count alone now
    // makes the go set it up again, which gives the second reset.
    cpu_state.cycles = FRESH_MACHINE_LIMIT;
    command("position startpos");
    command("go movetime 50");
    std::vector<std::string> j = new_journal();
    EXPECT_TRUE(has(j, "partie remise en place (0 coups)"));
    EXPECT_EQ(model_resets, 2);
    EXPECT_FALSE(has_prefix(j, "COUP DE SECOURS"));
}

TEST_F(MachineDriver, PonderingMachineNamesItsExpectedReply)
{
    // This switch belongs to the fault set but is no failure: the model goes on thinking after its
    // move and so has an expected reply to show.
    model_fault.ponders = true;
    command("isready");
    command("position startpos");
    command("go movetime 50");
    std::vector<std::string> j = new_journal();
    EXPECT_TRUE(has(j, "permanent brain : la machine reflechit sur a7a6 (Ponder non coche : elle "
                       "reste arretee jusqu'au coup adverse)"));
    EXPECT_TRUE(has(j, "> bestmove b1c3 ponder a7a6"));
    EXPECT_STREQ(machine_context.ponder_text, "a7a6");
    // The snapshot must equal the 32 bytes from RAM_DEPTH as they stand after the go, so nothing
    // may have changed them since it was taken.
    EXPECT_EQ(memcmp(machine_context.ram_snapshot, machine_memory + RAM_DEPTH, 32), 0);
}

// One way for the second go to fail, with the traces it must leave. The fault is a plain function
// pointer, which a lambda without captures converts to.
struct failure_case {
    const char* name;
    void (*fault)();      // applied after the first, good go
    const char* position; // of the second go
    const char* line;     // its journal line
    bool emergency;       // answered with the emergency move
    int in_sync;          // machine_in_sync afterwards
};

TEST_F(MachineDriver, EveryFailureHasItsLineAnswerAndSync)
{
    // In each row the machine ends out of step. Where its move could still be read and was legal,
    // that move is the answer; otherwise the emergency move is. The shown bytes are from, to and
    // promotion piece: 44 01 would be e5 to b1, starting from black's pawn, and 60 70 00 is a7a8
    // without a piece.
    const failure_case cases[] = {
        {"move not taken", [] { model_fault.ignores_moves = true; },
         "position startpos moves b1c3 e7e5", "coup e7e5 non pris par la machine (etat 0)", true,
         0},
        {"no move after ENT", [] { model_fault.keeps_thinking = true; },
         "position startpos moves b1c3 e7e5", "pas de coup 30 s de machine apres ENT (etat 1)",
         true, 0},
        {"no move shown", [] { model_fault.shows_nothing = true; },
         "position startpos moves b1c3 e7e5",
         "la machine ne montre pas de coup (etat 0 : mat, pat ou partie finie pour elle)", true, 0},
        {"illegal move shown", [] { model_fault.shown_override[0] = 0x44; },
         "position startpos moves b1c3 e7e5", "coup montre illegal pour le relais : 44 01 00", true,
         0},
        {"promotion without piece", [] { model_fault.shown_override[2] = 0; },
         "position fen 8/P6k/8/8/8/8/8/K7 w - - 0 1",
         "coup montre illegal pour le relais : 60 70 00", true, 0},
        {"stays showing", [] { model_fault.stays_showing = true; },
         "position startpos moves b1c3 e7e5",
         "coup de la machine execute, mais elle reste dans l'etat 2", false, 0},
        {"board differs", [] { model_fault.board_differs = true; },
         "position startpos moves b1c3 e7e5",
         "apres le coup : position de la machine differente de celle du relais", false, 0},
        {"POS refused", [] { model_fault.ignores_pos_key = true; },
         "position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1",
         "mise en place : la machine n'entre pas en mode POS (etat 0)", true, 0},
        {"MEM refused", [] { model_fault.ignores_mem_key = true; },
         "position startpos moves e2e4 e7e5", "mode edition (MEM) refuse, etat 0", true, 0},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one test body, so the fixture's steps are called by hand to give each a
        // reset relay and model. The temporary directory stays the same.
        TearDown();
        SetUp();
        journal_mark = 0;
        command("isready");
        command("position startpos");
        command("go movetime 50");
        // Two things depend on this: the rows that start with b1c3 continue this very game, and
        // reading the journal here moves the mark past the lines of the good go.
        ASSERT_EQ(bestmove(new_journal()), "b1c3");
        c.fault();
        // This move is legal just in the promotion row, where a white pawn stands on a7 with a8
        // empty.
        model_next_move = "a7a8q";
        command(c.position);
        command("go movetime 50");
        std::vector<std::string> j = new_journal();
        EXPECT_TRUE(has(j, c.line));
        EXPECT_EQ(has_prefix(j, "COUP DE SECOURS"), c.emergency);
        EXPECT_EQ(machine_context.machine_in_sync, c.in_sync);
        // The flag tells whether the machine's own move was sent, which is separate from being in
        // step: a row can have 1 here and 0 for the sync.
        EXPECT_EQ(machine_context.last_go_played, c.emergency ? 0 : 1);
        // Out of step: the next go sets the machine up from scratch.
        model_fault = model_faults();
        command("position startpos");
        command("go movetime 50");
        EXPECT_TRUE(has_prefix(new_journal(), "partie remise en place"));
    }
}

// One search record as the machine would leave it, and what the decoder must make of it. The
// length byte is set apart from the pairs so that the two can disagree.
struct pv_case {
    std::vector<uint8_t> pv; // pairs
    int length_byte;
    int decoded;
    const char* texts;
};

TEST_F(MachineDriver, SearchRecordDecodesAgainstTheBoard)
{
    // A square byte has the rank in its high half and the file in its low half, both from 0: 0x14
    // is e2 and 0x34 is e4. The second row's third pair starts at 0x08, off the board, so decoding
    // stops after two moves. Lengths 0 and 9 lie outside the range 1 to 8, and 0x14 0x44 is e2e5,
    // which is illegal.
    const pv_case cases[] = {
        {{0x14, 0x34, 0x64, 0x44}, 2, 2, "e2e4 e7e5"},
        {{0x14, 0x34, 0x64, 0x44, 0x08, 0x10}, 3, 2, "e2e4 e7e5"},
        {{0x14, 0x34}, 0, 0, ""},
        {{0x14, 0x34}, 9, 0, ""},
        {{0x14, 0x44}, 1, 0, ""},
        {{0x01, 0x22, 0x64, 0x44}, 2, 2, "b1c3 e7e5"},
    };
    relay_board start;
    set_start_position(&start);
    for (const pv_case& c : cases) {
        SCOPED_TRACE(c.texts);
        // Clears the previous case's pairs, which could otherwise be decoded behind a shorter
        // list.
        memset(machine_memory + RAM_DEPTH, 0, 0x20);
        machine_memory[RAM_DEPTH] = 7;
        // The score is a signed 16-bit number with the low byte first: 0xFFF6 is 65526, and less
        // 65536 that is -10.
        machine_memory[RAM_SCORE] = 0xF6; // -10
        machine_memory[RAM_SCORE + 1] = 0xFF;
        machine_memory[RAM_PV_LENGTH] = (uint8_t)c.length_byte;
        memcpy(machine_memory + RAM_PV, c.pv.data(), c.pv.size());
        search_info info;
        EXPECT_EQ(read_search_info(&info, &start), c.decoded > 0);
        EXPECT_EQ(info.pv_length, c.decoded);
        std::string texts;
        for (int i = 0; i < info.pv_length; i++)
            texts.append(i ? " " : "").append(info.pv[i]);
        EXPECT_EQ(texts, c.texts);
        // A length out of range voids the whole record. An illegal first move does not: for e2e5
        // the function returns 0, yet depth 7 and score -10 are filled in.
        if (c.length_byte == 0 || c.length_byte > 8) {
            EXPECT_EQ(info.depth, 0);
            EXPECT_EQ(info.score, 0);
        } else {
            EXPECT_EQ(info.depth, 7);
            EXPECT_EQ(info.score, -10);
        }
    }
    relay_board promotion;
    ASSERT_EQ(load_fen("7k/4P3/8/8/8/8/8/K7 w", &promotion), 1);
    machine_memory[RAM_PV_LENGTH] = 1;
    // The pair e7 to e8 carries no promotion piece; the decoder adds the queen.
    machine_memory[RAM_PV] = 0x64;
    machine_memory[RAM_PV + 1] = 0x74;
    search_info info;
    ASSERT_EQ(read_search_info(&info, &promotion), 1);
    EXPECT_STREQ(info.pv[0], "e7e8q");
}

TEST_F(MachineDriver, ScoresBecomeCentipawnsOrMates)
{
    // Beyond 29900 either way a score means mate, at a distance of 30000 less its size in plies,
    // halved and rounded up: 29901 leaves 99 plies, so mate 50, and 29999 leaves 1, so mate 1. The
    // sign is written apart from the number, which is why -30000 gives "-0".
    const struct {
        int score;
        const char* text;
    } cases[] = {
        {29900, " score cp 29900"}, {29901, " score mate 50"},    {29999, " score mate 1"},
        {30000, " score mate 0"},   {-29901, " score mate -50"},  {-29999, " score mate -1"},
        {-30000, " score mate -0"}, {-29900, " score cp -29900"}, {0, " score cp 0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.score);
        char line[64];
        char* cursor = line;
        append_score(&cursor, c.score);
        // The text is taken up to the cursor, so the check does not rely on a closing zero.
        EXPECT_EQ(std::string(line, cursor), c.text);
    }
}

TEST_F(MachineDriver, InfoLinesFollowTheirRule)
{
    relay_board start;
    set_start_position(&start);
    info_state state;
    reset_info_state(&state, 100.0);
    memset(machine_memory + RAM_DEPTH, 0, 0x20);
    send_search_info(&state, &start, 101.5, 1.5, 10, 5);
    EXPECT_TRUE(new_journal().empty()) << "no line while the last depth sent is 0";
    machine_memory[RAM_DEPTH] = 5;
    machine_memory[RAM_SCORE] = 34;
    machine_memory[RAM_PV_LENGTH] = 2;
    const uint8_t pv[] = {0x14, 0x34, 0x64, 0x44};
    memcpy(machine_memory + RAM_PV, pv, 4);
    // The new depth brings the full line. Half a second later, with the same record, nothing is
    // sent; a full second after the first line a short one follows, without score or moves.
    send_search_info(&state, &start, 102.0, 2.0, 12345, 6172);
    send_search_info(&state, &start, 102.5, 2.5, 12400, 6172);
    send_search_info(&state, &start, 103.0, 3.0, 12500, 6172);
    // A lower depth than the last one sent gives no line, even with a new score.
    machine_memory[RAM_DEPTH] = 4;
    machine_memory[RAM_SCORE] = 99;
    send_search_info(&state, &start, 103.2, 3.2, 12600, 6172);
    std::vector<std::string> expected = {
        "> info depth 5 score cp 34 nodes 12345 nps 6172 time 2000 pv e2e4 e7e5",
        "> info depth 5 nodes 12500 nps 6172 time 3000"};
    EXPECT_EQ(new_journal(), expected);
}

TEST_F(MachineDriver, EveryChangedByteOfTheRecordIsSeen)
{
    // The info rule reads the record again only when its bytes or the board changed:
    // a change in any stretch it reads must still give its line, and nothing else may.
    relay_board start;
    set_start_position(&start);
    info_state state;
    reset_info_state(&state, 100.0);
    memset(machine_memory + RAM_DEPTH, 0, 0x20);
    machine_memory[RAM_DEPTH] = 5;
    machine_memory[RAM_SCORE] = 34;
    machine_memory[RAM_PV_LENGTH] = 2;
    // The third pair is in memory from the start but stays hidden while the length byte says 2.
    const uint8_t pv[] = {0x14, 0x34, 0x64, 0x44, 0x06, 0x25};
    memcpy(machine_memory + RAM_PV, pv, sizeof pv);
    // Nine steps give six lines: the second step changes nothing, and the last two touch bytes
    // outside the record. They come 0.125 and 0.25 s after the last line, too soon for the short
    // line that time alone brings.
    const struct {
        uint16_t address; // 0: no change
        uint8_t value;
    } steps[] = {
        {0, 0},
        {0, 0},
        {RAM_SCORE, 35},
        {RAM_SCORE + 1, 0x01}, // 256 + 35
        {RAM_PV_LENGTH, 3},    // the third pair g1f3 comes in
        {RAM_PV + 5, 0x27},    // g1h3
        {RAM_DEPTH, 6},
        {RAM_DEPTH + 3, 0x55}, // after the score: outside the record
        {RAM_PV + 16, 0x55},   // past the eight pairs
    };
    double now = 101.0;
    for (const auto& step : steps) {
        if (step.address != 0)
            machine_memory[step.address] = step.value;
        send_search_info(&state, &start, now, now - 100.0, 1000, 10);
        now += 0.125; // exact in binary: the times below are whole milliseconds
    }
    std::vector<std::string> expected = {
        "> info depth 5 score cp 34 nodes 1000 nps 10 time 1000 pv e2e4 e7e5",
        "> info depth 5 score cp 35 nodes 1000 nps 10 time 1250 pv e2e4 e7e5",
        "> info depth 5 score cp 291 nodes 1000 nps 10 time 1375 pv e2e4 e7e5",
        "> info depth 5 score cp 291 nodes 1000 nps 10 time 1500 pv e2e4 e7e5 g1f3",
        "> info depth 5 score cp 291 nodes 1000 nps 10 time 1625 pv e2e4 e7e5 g1h3",
        "> info depth 6 score cp 291 nodes 1000 nps 10 time 1750 pv e2e4 e7e5 g1h3"};
    EXPECT_EQ(new_journal(), expected);

    // The same bytes decoded on another board: e7e8 is a queen promotion there.
    relay_board promotion;
    ASSERT_EQ(load_fen("7k/4P3/8/8/8/8/8/K7 w", &promotion), 1);
    machine_memory[RAM_PV_LENGTH] = 1;
    machine_memory[RAM_PV] = 0x64;
    machine_memory[RAM_PV + 1] = 0x74;
    // With a fresh state the first call finds e7e8 illegal on the start board and sends nothing.
    // The second has the same bytes and differs by its board, so a decoder that compared bytes
    // alone would stay silent there too.
    reset_info_state(&state, 100.0);
    send_search_info(&state, &start, 101.0, 1.0, 1000, 10);
    send_search_info(&state, &promotion, 101.125, 1.125, 1000, 10);
    expected = {"> info depth 6 score cp 291 nodes 1000 nps 10 time 1125 pv e7e8q"};
    EXPECT_EQ(new_journal(), expected);
}

// Records the sensor bytes at every run.
std::vector<std::string> sensor_trace;
// Installed as the machine model, it is called once per run and leaves the machine's memory alone,
// so a test sees what the relay did to the sensors between runs.
void record_sensors(uint64_t)
{
    char text[24];
    snprintf(text, sizeof text, "%02x%02x%02x%02x%02x%02x%02x%02x", sensor_board[0],
             sensor_board[1], sensor_board[2], sensor_board[3], sensor_board[4], sensor_board[5],
             sensor_board[6], sensor_board[7]);
    sensor_trace.push_back(text);
}

struct sensor_case {
    const char* fen;
    const char* move;
    int changes; // sensor states seen, one per pause
};

TEST_F(MachineDriver, SensorEventsFollowTheKindOfMove)
{
    // A plain move shows two states. A capture adds a third, en passant included, though the taken
    // pawn is not on the target square. Castling has one state, in which king and rook have both
    // moved.
    const sensor_case cases[] = {
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2e4", 2},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", 3},
        {"4k3/8/8/3Pp3/8/8/8/4K3 w - e6 0 1", "d5e6", 3},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", 1},
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", 1},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1f1", 2},
    };
    for (const sensor_case& c : cases) {
        SCOPED_TRACE(c.move);
        relay_board board;
        ASSERT_EQ(load_fen(c.fen, &board), 1);
        relay_move move;
        ASSERT_EQ(find_move(&board, c.move, &move), 1);
        set_sensors(&board);
        sensor_trace.clear();
        fake_machine_model = record_sensors;
        uint64_t before = cpu_state.cycles;
        sensor_move(&board, move.from, move.to);
        EXPECT_EQ((int)sensor_trace.size(), c.changes);
        EXPECT_EQ(cpu_state.cycles - before, (uint64_t)c.changes * SENSOR_PAUSE_CYCLES);
        // The rules give the position after the move, and its occupancy is the target. set_sensors
        // overwrites sensor_board here, which does no harm as the trace already holds the states
        // seen.
        relay_board after = board;
        make_move(&after, &move);
        set_sensors(&after);
        char expected[24];
        snprintf(expected, sizeof expected, "%02x%02x%02x%02x%02x%02x%02x%02x", sensor_board[0],
                 sensor_board[1], sensor_board[2], sensor_board[3], sensor_board[4],
                 sensor_board[5], sensor_board[6], sensor_board[7]);
        // Stops the test before back() is called on an empty vector.
        ASSERT_FALSE(sensor_trace.empty());
        EXPECT_EQ(sensor_trace.back(), expected);
    }
}

// Records key_matrix at every run.
std::vector<int> key_trace;
void record_keys(uint64_t)
{
    // Joins the two matrix bytes into one number in which key n is bit n; key 13 is thus bit 5 of
    // the second byte.
    key_trace.push_back(key_matrix[0] | key_matrix[1] << 8);
}

TEST_F(MachineDriver, KeyPressHoldsThenReleases)
{
    key_trace.clear();
    fake_machine_model = record_keys;
    uint64_t before = cpu_state.cycles;
    press_key(13);
    press_key(KEY_ENT);
    // Each press makes two runs of equal length, one with the key down and one with it up. KEY_ENT
    // shows up as bit 5.
    std::vector<int> expected = {1 << 13, 0, 1 << 5, 0};
    EXPECT_EQ(key_trace, expected);
    EXPECT_EQ(cpu_state.cycles - before, 4 * KEY_HOLD_CYCLES);
}

// The regulation sleeps until real time has caught up with the machine's time
// over the factor: never less, which load cannot change, and not ten times
// more. At maximum it does not sleep at all, however far the machine is ahead.
// How late the sleep ends on an idle host is relay_timing_bench's figure.
TEST_F(MachineDriver, SpeedRegulationHoldsTheMachineToItsFactor)
{
    // A wake-up left by the lines an earlier test queued would end the first sleep early.
    sleep_until_woken(0.001);
    // At factor 0, the maximum, five seconds of machine time must cost no sleep. The other rows
    // run 0.2 s of machine time, which takes 0.1 s at factor 2 and 0.05 s at factor 4.
    const struct {
        double vitesse;
        uint64_t machine_cycles; // run in no real time at all
    } rows[] = {{0, MACHINE_CLOCK_HZ * 5ull}, {2, MACHINE_CLOCK_HZ / 5}, {4, MACHINE_CLOCK_HZ / 5}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.vitesse);
        machine_context.vitesse = row.vitesse;
        // Both clocks are read before the run, because the regulation compares how far each has
        // moved since these marks.
        double machine_start = machine_seconds();
        double real_start = now_seconds();
        run_machine_for(row.machine_cycles);
        regulate_speed(machine_start, real_start);
        double real = now_seconds() - real_start;
        double expected =
            row.vitesse > 0 ? (double)row.machine_cycles / MACHINE_CLOCK_HZ / row.vitesse : 0;
        EXPECT_GE(real, expected - 0.003);
        // The fixed 0.25 s leaves room for the run itself and is the whole allowance at maximum,
        // where the expected time is 0.
        EXPECT_LT(real, 10 * expected + 0.25);
    }
}

TEST_F(MachineDriver, UntakenMoveGivesUpAfterItsPasses)
{
    // This test does not boot, so the board the move is looked up on is set directly.
    set_start_position(&machine_context.machine_board);
    // With no model nothing answers the key presses or sensors, so the move is never seen as
    // taken.
    fake_machine_model = nullptr;
    relay_move move;
    ASSERT_EQ(find_move(&machine_context.machine_board, "e2e4", &move), 1);
    uint64_t before = fake_machine_runs;
    EXPECT_EQ(play_move_on_machine(&move), 0);
    // Two pauses, then 600 polls.
    EXPECT_EQ(fake_machine_runs - before, 602u);
    // The move is not counted, since the machine did not accept it.
    EXPECT_EQ(machine_context.machine_move_count, 0);
    std::vector<std::string> j = new_journal();
    ASSERT_EQ(j.size(), 1u);
    EXPECT_EQ(j[0], "coup e2e4 non pris par la machine (etat 0)");
}

} // namespace
