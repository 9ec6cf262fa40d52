// Tests of the opening book: the module kt770.bin that the build wrote is read
// back and its tree walked against the relay's rules and against the text it was
// built from; book_builder is run on small texts, exact and faulty.
#include "board.h"
#include "machine_interface.h"
#include "rules.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int ROOT_OFFSET = 5;

// Returns the bytes of a file, empty when it cannot be read.
std::vector<uint8_t> read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Returns the square 0..63 of a 0x88 square number, or -1 when it is off the board.
int square_of_0x88(uint8_t square)
{
    return (square & 0x88) != 0 ? -1 : relay_square_of(square);
}

// What a walk of the tree found: the weight of every move sequence ("e2e4 e7e5").
struct book_walk {
    std::map<std::string, int> weights;
    int end_of_root = -1;
};

// Walks the list at offset up to limit on the board; returns the offset after its
// end byte, or -1 after reporting a fault. sum_weights gets the list's total.
int walk_list(const std::vector<uint8_t>& module, int offset, int limit, const relay_board& board,
              const std::string& prefix, book_walk* walk, int* sum_weights)
{
    std::set<std::string> seen;
    *sum_weights = 0;
    while (offset < limit && module[offset] != 0xFF) {
        if (offset + 5 > limit) {
            ADD_FAILURE() << "node record past its parent at " << offset;
            return -1;
        }
        int from = square_of_0x88(module[offset]);
        int to = square_of_0x88(module[offset + 1]);
        int weight = module[offset + 2];
        int size = module[offset + 3] | module[offset + 4] << 8;
        if (from < 0 || to < 0 || weight == 0 || size < 6 || offset + size > limit) {
            ADD_FAILURE() << "bad node record at " << offset;
            return -1;
        }
        relay_move move = {static_cast<uint8_t>(from), static_cast<uint8_t>(to), 0};
        move_text text;
        move_to_text(&move, text);
        std::string line = prefix.empty() ? text : prefix + " " + text;
        relay_move found;
        if (!find_move(&board, text, &found)) {
            ADD_FAILURE() << "book move not legal: " << line;
            return -1;
        }
        EXPECT_TRUE(seen.insert(text).second) << "move twice in one list: " << line;
        relay_board next = board;
        make_move(&next, &found);
        int child_sum = 0;
        int end = walk_list(module, offset + 5, offset + size, next, line, walk, &child_sum);
        if (end < 0) {
            return -1;
        }
        EXPECT_EQ(end, offset + size) << "size does not cover the replies of " << line;
        // Every line through a reply passes through its move as well.
        EXPECT_GE(weight, std::min(child_sum, 255)) << line;
        walk->weights[line] = weight;
        *sum_weights += weight;
        offset += size;
    }
    if (offset >= limit) {
        ADD_FAILURE() << "list without its end byte before " << limit;
        return -1;
    }
    return offset + 1;
}

// Reads the built module and walks its whole tree from the start position.
book_walk walk_module(const std::vector<uint8_t>& module)
{
    book_walk walk;
    relay_board start;
    set_start_position(&start);
    int sum = 0;
    walk.end_of_root = walk_list(module, ROOT_OFFSET, MODULE_IMAGE_BYTES, start, "", &walk, &sum);
    return walk;
}

// Returns the number of text lines through every move sequence of the text.
std::map<std::string, int> lines_through(const std::string& path)
{
    std::map<std::string, int> counts;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string word;
        std::string prefix;
        while (words >> word) {
            prefix = prefix.empty() ? word : prefix + " " + word;
            counts[prefix]++;
        }
    }
    return counts;
}

class BookModule : public testing::Test {
  protected:
    void SetUp() override
    {
        module = read_bytes(KT770_PATH);
        ASSERT_EQ(module.size(), static_cast<size_t>(MODULE_IMAGE_BYTES)) << KT770_PATH;
    }
    std::vector<uint8_t> module;
};

} // namespace

TEST_F(BookModule, TagFormatAndFill)
{
    EXPECT_EQ(std::string(module.begin(), module.begin() + 4), "KT77");
    EXPECT_EQ(module[4], 1);
    book_walk walk = walk_module(module);
    ASSERT_GT(walk.end_of_root, ROOT_OFFSET);
    for (int offset = walk.end_of_root; offset < static_cast<int>(MODULE_IMAGE_BYTES); offset++) {
        ASSERT_EQ(module[offset], 0xFF) << "at " << offset;
    }
}

TEST_F(BookModule, EveryBookMoveIsLegalAndTheRootHoldsTheMainFirstMoves)
{
    book_walk walk = walk_module(module);
    ASSERT_GT(walk.end_of_root, 0);
    for (const char* first : {"e2e4", "d2d4", "c2c4", "g1f3"}) {
        EXPECT_EQ(walk.weights.count(first), 1u) << first;
    }
    EXPECT_GT(walk.weights.size(), 1000u);
}

TEST_F(BookModule, WeightsCountTheLinesOfTheText)
{
    book_walk walk = walk_module(module);
    ASSERT_GT(walk.end_of_root, 0);
    std::map<std::string, int> counts = lines_through(OPENINGS_PATH);
    ASSERT_EQ(walk.weights.size(), counts.size());
    for (const auto& [line, count] : counts) {
        SCOPED_TRACE(line);
        ASSERT_EQ(walk.weights.count(line), 1u);
        EXPECT_EQ(walk.weights[line], std::min(count, 255));
    }
}

#ifdef BOOK_BUILDER_PATH

namespace {

struct builder_run {
    int status;
    std::string message;
    std::vector<uint8_t> module;
};

// Runs book_builder on the text; a stale module is put in place first, so that
// a failed run shows whether it removes it.
builder_run run_builder(const std::string& name, const std::string& text)
{
    std::string dir = BOOK_TEST_DIR;
    std::string text_path = dir + "/" + name + ".txt";
    std::string module_path = dir + "/" + name + ".bin";
    std::string message_path = dir + "/" + name + ".err";
    std::ofstream(text_path) << text;
    std::ofstream(module_path) << "stale";
    std::string command = std::string("\"") + BOOK_BUILDER_PATH + "\" \"" + text_path + "\" \"" +
                          module_path + "\" >/dev/null 2>\"" + message_path + "\"";
    int status = std::system(command.c_str());
    builder_run run;
    run.status = status;
    std::vector<uint8_t> message = read_bytes(message_path);
    run.message.assign(message.begin(), message.end());
    run.module = read_bytes(module_path);
    return run;
}

} // namespace

TEST(BookBuilder, WritesTheTreeExactly)
{
    builder_run run = run_builder("exact", "# two lines\n\ne2e4 e7e5   # open\ne2e4 c7c5\n");
    ASSERT_EQ(run.status, 0) << run.message;
    ASSERT_EQ(run.module.size(), static_cast<size_t>(MODULE_IMAGE_BYTES));
    // clang-format off
    const std::vector<uint8_t> expected = {
        'K', 'T', '7', '7', 1,
        0x14, 0x34, 2, 18, 0,    // e2e4, both lines; its record, two replies, end byte
        0x64, 0x44, 1, 6, 0,     // e7e5
        0xFF,                    //   no replies
        0x62, 0x42, 1, 6, 0,     // c7c5
        0xFF,                    //   no replies
        0xFF,                    // end of e2e4's replies
        0xFF,                    // end of the root list
    };
    // clang-format on
    for (size_t i = 0; i < run.module.size(); i++) {
        uint8_t want = i < expected.size() ? expected[i] : 0xFF;
        ASSERT_EQ(run.module[i], want) << "at " << i;
    }
}

TEST(BookBuilder, RefusesFaultyTextsNamingTheLine)
{
    struct row {
        const char* name;
        const char* text;
        const char* message;
    };
    const row rows[] = {
        {"illegal", "e2e4 e7e5\n# comment\nd2d4 d7d5 f1c4\n", ":3: move 3 \"f1c4\""},
        {"upper", "E2E4 e7e5\n", ":1: move 1 \"E2E4\""},
        {"rookcastle", "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1h1\n", ":1: move 7 \"e1h1\""},
        {"promotion", "a2a4 b7b5 a4b5 a7a6 b5a6 c8b7 a6b7 b8c6 b7a8q\n", ":1: move 9"},
        {"repeated", "e2e4 e7e5\nd2d4\ne2e4  e7e5\n", ":3: repeats line 1"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        builder_run run = run_builder(r.name, r.text);
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.message.find(r.message), std::string::npos) << run.message;
        EXPECT_TRUE(run.module.empty()) << "module left behind";
    }
}

TEST(BookBuilder, RefusesABookThatDoesNotFit)
{
    // Every three-ply line from the start position: 8,902 lines, far too many.
    relay_board start;
    set_start_position(&start);
    relay_move first[MOVE_LIST_CAPACITY];
    std::string text;
    int first_count = legal_moves(&start, first);
    for (int i = 0; i < first_count; i++) {
        relay_board one = start;
        make_move(&one, &first[i]);
        relay_move second[MOVE_LIST_CAPACITY];
        int second_count = legal_moves(&one, second);
        for (int j = 0; j < second_count; j++) {
            relay_board two = one;
            make_move(&two, &second[j]);
            relay_move third[MOVE_LIST_CAPACITY];
            int third_count = legal_moves(&two, third);
            for (int k = 0; k < third_count; k++) {
                move_text a, b, c;
                move_to_text(&first[i], a);
                move_to_text(&second[j], b);
                move_to_text(&third[k], c);
                text += std::string(a) + " " + b + " " + c + "\n";
            }
        }
    }
    builder_run run = run_builder("toobig", text);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.message.find("does not fit"), std::string::npos) << run.message;
    EXPECT_TRUE(run.module.empty());
}

#endif
