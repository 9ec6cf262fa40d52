// The UCI output of a search: every record kind against the exact bytes it sends
// on standard output (info lines with centipawn and mate scores, the one-second
// line, the last line of a search and the book line, bestmove with and without a
// ponder move), and the node-rate rule shared by all the loops.
#include "relay_process.h"
#include "uci_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

// Runs the sender with standard output going to a file and returns what it wrote.
std::string sent_by(const std::function<void()>& send)
{
    std::string path = make_temp_dir() + "/stdout.txt";
    fflush(stdout);
    int saved = dup(1);
    int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, 1);
    send();
    fflush(stdout);
    dup2(saved, 1);
    close(file);
    close(saved);
    return read_file(path);
}

// A record with the PV given as blank-separated moves.
search_info record(int32_t depth, int32_t score, const char* pv)
{
    search_info info;
    memset(&info, 0, sizeof info);
    info.depth = depth;
    info.score = score;
    std::string moves = pv;
    size_t start = 0;
    while (start < moves.size() && info.pv_length < PV_SLOTS) {
        size_t end = moves.find(' ', start);
        if (end == std::string::npos)
            end = moves.size();
        snprintf(info.pv[info.pv_length++], sizeof(move_text), "%s",
                 moves.substr(start, end - start).c_str());
        start = end + 1;
    }
    return info;
}

struct output_case {
    const char* what;
    std::function<void()> send;
    const char* bytes;
};

TEST(UciOutput, RecordsBecomeTheirLines)
{
    const search_info opening = record(5, 34, "e2e4 e7e5");
    const search_info mating = record(9, 29997, "d8h4");
    const search_info mated = record(3, -29998, "g2g4 d8h4");
    const search_info full = record(12, -7, "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6");
    const search_info promotion = record(2, 250, "e7e8q");
    const search_counts counts = {12345, 6172, 2.0};
    // More than 32 bits of nodes; 1.9996 s is 1999 ms, truncated.
    const search_counts large = {5000000000ull, 4294967296ull, 1.9996};
    const search_counts none = {0, 0, 0.0};
    const final_info searched = {6, 1, opening, {40000, 20000, 2.0}};
    const final_info depth_zero = {0, 1, opening, {40000, 20000, 2.0}};
    const final_info undecoded = {7, 0, record(0, 0, ""), {40000, 0, 0.005}};
    const final_info mate_found = {9, 1, mating, {99, 9, 11.0}};
    const final_info book = {0, 1, record(0, 0, "g1f3"), {0, 0, 0.0421}};
    const final_info nothing = {3, 0, record(0, 0, ""), {0, 0, 0.5}};
    const output_case cases[] = {
        {"centipawns", [&] { send_search_line(&opening, &counts); },
         "info depth 5 score cp 34 nodes 12345 nps 6172 time 2000 pv e2e4 e7e5\n"},
        {"mate for the machine", [&] { send_search_line(&mating, &counts); },
         "info depth 9 score mate 2 nodes 12345 nps 6172 time 2000 pv d8h4\n"},
        {"mate against it", [&] { send_search_line(&mated, &none); },
         "info depth 3 score mate -1 nodes 0 nps 0 time 0 pv g2g4 d8h4\n"},
        {"eight moves, large counts", [&] { send_search_line(&full, &large); },
         "info depth 12 score cp -7 nodes 5000000000 nps 4294967296 time 1999 pv e2e4 e7e5 "
         "g1f3 b8c6 f1b5 a7a6 b5a4 g8f6\n"},
        {"promotion in the PV", [&] { send_search_line(&promotion, &counts); },
         "info depth 2 score cp 250 nodes 12345 nps 6172 time 2000 pv e7e8q\n"},
        {"one-second line", [&] { send_one_second_line(5, &large); },
         "info depth 5 nodes 5000000000 nps 4294967296 time 1999\n"},
        {"final line", [&] { send_final_info(&searched); },
         "info depth 6 score cp 34 nodes 40000 nps 20000 time 2000\n"},
        {"final line at depth 0", [&] { send_final_info(&depth_zero); },
         "info depth 1 score cp 34 nodes 40000 nps 20000 time 2000\n"},
        {"final line without a record", [&] { send_final_info(&undecoded); },
         "info depth 7 nodes 40000 nps 0 time 5\n"},
        {"final line with a mate", [&] { send_final_info(&mate_found); },
         "info depth 9 score mate 2 nodes 99 nps 9 time 11000\n"},
        {"book move", [&] { send_final_info(&book); }, "info depth 0 score cp 0 time 42 pv g1f3\n"},
        {"no search and no record", [&] { send_final_info(&nothing); }, ""},
        {"bestmove with ponder", [] { send_bestmove("e2e4", "e7e5"); },
         "bestmove e2e4 ponder e7e5\n"},
        {"bestmove, empty ponder", [] { send_bestmove("e7e8q", ""); }, "bestmove e7e8q\n"},
        {"bestmove, no ponder", [] { send_bestmove("b1c3", nullptr); }, "bestmove b1c3\n"},
        {"no move", [] { send_bestmove(NO_MOVE_TEXT, nullptr); }, "bestmove 0000\n"},
    };
    for (const output_case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sent_by(c.send), c.bytes);
    }
}

TEST(UciOutput, NodeRateCountsFromTheBaseAfterTenMilliseconds)
{
    const struct {
        uint64_t nodes, base;
        double elapsed;
        uint64_t rate;
    } cases[] = {
        {1000, 0, 0.01, 0},       // 10 ms is not enough
        {1000, 0, 0.0125, 80000}, // just past it
        {1000, 400, 2.0, 300},    // counted from the base
        {1000, 400, 0.7, 857},    // truncated
        {400, 1000, 2.0, 0},      // a counter below the base
        {1000, 1000, 2.0, 0},     // nothing since the base
        {5000000000ull, 0, 1.0, 5000000000ull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elapsed);
        EXPECT_EQ(node_rate(c.nodes, c.base, c.elapsed), c.rate);
    }
}

} // namespace
