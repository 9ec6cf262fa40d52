// Tests of the machine's book reader: made-up modules of one line and of
// weighted choices (fixed for the relay's games, by weight over the moment of
// the pick), a foreign module, no book after POS, and the book module
// kt770.bin itself when the book builder has made it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "machine_core/bus.h"
#include "rules.h"
#include "system_machine.h"

namespace {

// One node of a made-up book: a move, its weight and its replies.
struct book_node {
    const char* move;
    int weight;
    std::vector<book_node> replies;
};

// Appends a list of nodes in the module format: from, to, weight, size, then
// the replies' list, each list ended by 0xFF.
void write_list(const std::vector<book_node>& list, std::vector<uint8_t>& out)
{
    for (const book_node& node : list) {
        size_t start = out.size();
        int from = (node.move[1] - '1') * 16 + (node.move[0] - 'a');
        int to = (node.move[3] - '1') * 16 + (node.move[2] - 'a');
        out.insert(out.end(), {static_cast<uint8_t>(from), static_cast<uint8_t>(to),
                               static_cast<uint8_t>(node.weight), 0, 0});
        write_list(node.replies, out);
        size_t size = out.size() - start;
        out[start + 3] = static_cast<uint8_t>(size);
        out[start + 4] = static_cast<uint8_t>(size >> 8);
    }
    out.push_back(0xFF);
}

// Writes a module file holding the book and returns its path.
std::string write_module(const char* tag, const std::vector<book_node>& root)
{
    std::vector<uint8_t> bytes(tag, tag + 4);
    bytes.push_back(1);
    write_list(root, bytes);
    bytes.resize(MODULE_IMAGE_BYTES, 0xFF);
    // Tests run as parallel processes, and two suites may run at once on one
    // machine: each test of each process writes a module file of its own.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string path = ::testing::TempDir() + "system_test_book_" + info->test_suite_name() + "_" +
                       info->name() + "_" + std::to_string(getpid()) + ".bin";
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return path;
}

// The book line 1. e4 e5 2. Nf3 and nothing after it.
const std::vector<book_node> one_line = {{"e2e4", 3, {{"e7e5", 1, {{"g1f3", 1, {}}}}}}};

// ENT pressed as the relay does; returns false when the machine went through
// state 1 or ended in another state than 2.
bool ent_gives_book_move()
{
    bool thought = false;
    key_matrix[0] = 1 << KEY_ENT;
    for (int slice = 0; slice < 24; slice++) {
        run_cycles(KEY_HOLD_CYCLES / 12);
        thought = thought || ram(RAM_STATE) == MACHINE_STATE_THINKING;
        if (slice == 11) {
            key_matrix[0] = 0;
        }
    }
    return !thought && ram(RAM_STATE) == MACHINE_STATE_SHOWING_MOVE;
}

// The record of a book move: PV length 1 holding it, depth, score and nodes 0.
void expect_book_record(const char* move)
{
    EXPECT_EQ(shown_text(), move);
    EXPECT_EQ(ram(RAM_PV_LENGTH), 1);
    EXPECT_EQ(ram(RAM_DEPTH), 0);
    EXPECT_EQ(ram(RAM_SCORE), 0);
    EXPECT_EQ(ram(RAM_SCORE + 1), 0);
    EXPECT_EQ(nodes(), 0u);
    EXPECT_EQ(ram(RAM_PV), ram(RAM_SHOWN_MOVE));
    EXPECT_EQ(ram(RAM_PV + 1), ram(RAM_SHOWN_MOVE + 1));
    EXPECT_EQ(ram(RAM_SHOWN_MOVE + 2), 0);
}

TEST(SystemBookReader, FollowsTheGameInTheBook)
{
    std::string module = write_module("KT77", one_line);
    relay_board board;
    set_start_position(&board);
    ASSERT_TRUE(machine_start(QUILLONRX_PATH, module.c_str(), BOOT_CYCLES));
    ASSERT_TRUE(ent_gives_book_move());
    expect_book_record("e2e4");
    sensors_move(&board, 12, 28);
    ASSERT_TRUE(wait_for_state(MACHINE_STATE_WAITING));
    EXPECT_EQ(ram(RAM_PONDERING), 0);
    relay_move move;
    ASSERT_TRUE(legal_move(&board, "e2e4", &move));
    make_move(&board, &move);
    // The opponent's book move is answered from the book at once.
    ASSERT_TRUE(play_on_machine(&board, "e7e5"));
    EXPECT_EQ(ram(RAM_STATE), MACHINE_STATE_SHOWING_MOVE);
    expect_book_record("g1f3");
    // The line ends: the next answer is searched.
    ASSERT_TRUE(legal_move(&board, "g1f3", &move));
    sensors_move(&board, move.from, move.to);
    ASSERT_TRUE(wait_for_state(MACHINE_STATE_WAITING));
    make_move(&board, &move);
    ASSERT_TRUE(play_on_machine(&board, "b8c6"));
    EXPECT_EQ(ram(RAM_STATE), MACHINE_STATE_THINKING);
}

TEST(SystemBookReader, GameReplayedInMemStaysInTheBook)
{
    std::string module = write_module("KT77", one_line);
    relay_board board;
    set_start_position(&board);
    ASSERT_TRUE(machine_start(QUILLONRX_PATH, module.c_str(), BOOT_CYCLES));
    press(KEY_MEM);
    ASSERT_TRUE(play_on_machine(&board, "e2e4"));
    ASSERT_TRUE(play_on_machine(&board, "e7e5"));
    press(KEY_LEAVE_MODE);
    ASSERT_TRUE(ent_gives_book_move());
    expect_book_record("g1f3");
}

TEST(SystemBookReader, MoveOutOfTheBookIsSearched)
{
    std::string module = write_module("KT77", one_line);
    relay_board board;
    set_start_position(&board);
    ASSERT_TRUE(machine_start(QUILLONRX_PATH, module.c_str(), BOOT_CYCLES));
    ASSERT_TRUE(play_on_machine(&board, "d2d4"));
    EXPECT_EQ(ram(RAM_STATE), MACHINE_STATE_THINKING);
}

TEST(SystemBookReader, ForeignModuleIsNoBook)
{
    std::string module = write_module("ABCD", one_line);
    ASSERT_TRUE(machine_start(QUILLONRX_PATH, module.c_str(), BOOT_CYCLES));
    press(KEY_ENT);
    EXPECT_EQ(ram(RAM_STATE), MACHINE_STATE_THINKING);
}

TEST(SystemBookReader, NoneAfterPos)
{
    std::string module = write_module("KT77", one_line);
    ASSERT_TRUE(machine_start(QUILLONRX_PATH, module.c_str(), BOOT_CYCLES));
    relay_board board;
    ASSERT_TRUE(pos_setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", &board));
    press(KEY_ENT);
    EXPECT_EQ(ram(RAM_STATE), MACHINE_STATE_THINKING);
}

TEST(SystemBookReader, RelayGamesWithTheSameMovesGetTheSameChoice)
{
    // Every new game of the relay boots the machine for the same time, then
    // replays the moves in MEM and presses ENT as in every other game: the
    // tick at the pick, and so the choice among equal weights, is the same in
    // each game with the same moves.
    const std::vector<book_node> equal = {
        {"e2e4", 1, {{"e7e5", 1, {}}, {"c7c5", 1, {}}, {"e7e6", 1, {}}}},
        {"d2d4", 1, {{"d7d5", 1, {}}, {"g8f6", 1, {}}}},
        {"c2c4", 1, {}},
    };
    std::string module = write_module("KT77", equal);
    const char* const histories[] = {"", "e2e4", "d2d4"};
    for (const char* history : histories) {
        SCOPED_TRACE(history);
        std::string first;
        for (int game = 0; game < 4; game++) {
            ASSERT_TRUE(machine_start(QUILLONRX_PATH, module.c_str(), BOOT_CYCLES));
            relay_board board;
            set_start_position(&board);
            if (*history != '\0') {
                press(KEY_MEM);
                ASSERT_TRUE(play_on_machine(&board, history));
                press(KEY_LEAVE_MODE);
            }
            ASSERT_TRUE(ent_gives_book_move());
            if (game == 0) {
                first = shown_text();
            }
            EXPECT_EQ(shown_text(), first) << "game " << game;
        }
    }
}

TEST(SystemBookReader, ChoosesByWeightWithTheTickOfThePick)
{
    // The pick takes the NMI tick's remainder by the sum of the weights: with
    // ENT pressed one tick later in each trial (a player waiting, never the
    // relay), each move comes as often as its weight over consecutive ticks.
    struct weights_case {
        int e4;
        int d4;
        int min_e4;
        int max_e4;
    };
    const weights_case cases[] = {{1, 1, 16, 16}, {3, 1, 24, 24}, {1, 3, 8, 8}, {254, 1, 31, 32}};
    const uint64_t NMI_PERIOD_CYCLES = 0x2000;
    for (const weights_case& test : cases) {
        SCOPED_TRACE(std::to_string(test.e4) + ":" + std::to_string(test.d4));
        std::string module = write_module("KT77", {{"e2e4", test.e4, {}}, {"d2d4", test.d4, {}}});
        int e4 = 0;
        for (int trial = 0; trial < 32; trial++) {
            ASSERT_TRUE(machine_start(QUILLONRX_PATH, module.c_str(), BOOT_CYCLES));
            run_cycles(trial * NMI_PERIOD_CYCLES);
            ASSERT_TRUE(ent_gives_book_move());
            std::string move = shown_text();
            ASSERT_TRUE(move == "e2e4" || move == "d2d4") << move;
            e4 += move == "e2e4";
        }
        EXPECT_GE(e4, test.min_e4);
        EXPECT_LE(e4, test.max_e4);
    }
}

// The book module that the book builder makes, when it has been built.
class SystemBook : public ::testing::Test {
protected:
    relay_board board{};

    void SetUp() override
    {
        if (!file_exists(KT770_PATH)) {
            GTEST_SKIP() << "no book module built";
        }
        ASSERT_TRUE(machine_start(QUILLONRX_PATH, KT770_PATH, BOOT_CYCLES));
        set_start_position(&board);
    }

    // The shown move is a book move: PV of one move, nothing searched, legal.
    void expect_book_answer()
    {
        EXPECT_EQ(ram(RAM_PV_LENGTH), 1);
        EXPECT_EQ(ram(RAM_DEPTH), 0);
        EXPECT_EQ(nodes(), 0u);
        EXPECT_EQ(ram(RAM_PV), ram(RAM_SHOWN_MOVE));
        EXPECT_EQ(ram(RAM_PV + 1), ram(RAM_SHOWN_MOVE + 1));
        relay_move move;
        EXPECT_TRUE(legal_move(&board, shown_text().c_str(), &move)) << shown_text();
    }
};

TEST_F(SystemBook, MoveFromTheStartPositionShownAtOnce)
{
    ASSERT_TRUE(ent_gives_book_move());
    expect_book_answer();
    // The move is one of the root list's.
    bool found = false;
    for (uint32_t node = MODULE_BASE + 5;
         node < MODULE_BASE + MODULE_IMAGE_BYTES && machine_memory[node] != 0xFF;
         node += machine_memory[node + 3] | machine_memory[node + 4] << 8) {
        found = found || (machine_memory[node] == ram(RAM_SHOWN_MOVE) &&
                          machine_memory[node + 1] == ram(RAM_SHOWN_MOVE + 1));
    }
    EXPECT_TRUE(found) << shown_text();
}

TEST_F(SystemBook, AnswersFromTheBookAfterOneE4)
{
    ASSERT_TRUE(play_on_machine(&board, "e2e4"));
    ASSERT_EQ(ram(RAM_STATE), MACHINE_STATE_SHOWING_MOVE);
    expect_book_answer();
}

} // namespace
