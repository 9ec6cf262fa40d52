// Prints two timings of the deliverable machine-relay, pipes included. Short
// clocks: for W = 10, 20, 40 and 80 ms, at Vitesse maximum and x1, a game out of
// the book in which the relay plays white with "go wtime W btime 60000" at every
// move and the bench answers for black; the wall time from go to bestmove of the
// first go (which sets the game up) and the median and slowest of the others
// (the target: under W).
// Stops: at every Vitesse the option offers and at the lowest accepted factor,
// "go infinite" then "stop" after a random delay; the median and slowest time
// from stop to bestmove (the target: under 50 ms).
// Usage: relay_clock_bench [moves per game] [stops per factor]
#include "relay_process.h"
#include "relay_rules/rules.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <time.h>
#include <vector>

static const char* const OPENING = "a2a3 h7h6 h2h3 a7a6";
static const double WAIT = 60.0;

// Reads the monotonic clock.
static double seconds_now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

// Waits for the bestmove line and returns its move ("" on a time-out).
static std::string read_bestmove(relay_process& relay)
{
    std::vector<std::string> seen;
    if (!relay.wait_for("bestmove ", WAIT, &seen))
        return "";
    std::istringstream in(seen.back());
    std::string word, move;
    in >> word >> move;
    return move;
}

// Plays the moves (UCI texts separated by blanks) from the start; false on an illegal one.
static bool board_after(const std::string& moves, relay_board* board)
{
    set_start_position(board);
    std::istringstream in(moves);
    std::string text;
    while (in >> text) {
        relay_move move;
        if (!find_move(board, text.c_str(), &move))
            return false;
        make_move(board, &move);
    }
    return true;
}

// Returns the median of the values.
static double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Plays one short-clock game and prints its go-to-bestmove times in milliseconds.
static bool short_clock_game(const char* vitesse, int own_ms, int moves_per_game)
{
    relay_process relay(MACHINE_RELAY_EXE, {{"ORVA_VITESSE", vitesse}});
    relay.send("isready");
    if (!relay.wait_for("readyok", WAIT))
        return false;
    std::string moves = OPENING;
    double first = 0;
    std::vector<double> later;
    for (int n = 0; n < moves_per_game; n++) {
        relay.send("position startpos moves " + moves);
        double sent = seconds_now();
        relay.send("go wtime " + std::to_string(own_ms) + " btime 60000");
        std::string answer = read_bestmove(relay);
        double took = (seconds_now() - sent) * 1000;
        relay_board board;
        if (answer.empty() || !board_after(moves + " " + answer, &board)) {
            printf("%s wtime %d: no legal answer at move %d\n", vitesse, own_ms, n);
            return false;
        }
        if (n == 0)
            first = took;
        else
            later.push_back(took);
        moves += " " + answer;
        relay_move replies[MOVE_LIST_CAPACITY];
        int count = legal_moves(&board, replies);
        if (count == 0)
            break;
        move_text reply;
        move_to_text(&replies[count / 2], reply);
        moves += std::string(" ") + reply;
    }
    relay.close_input();
    relay.wait_exit(WAIT);
    if (later.empty())
        return false;
    printf("vitesse %-8s wtime %2d: first go %.1f ms; %zu later goes median %.1f ms, slowest "
           "%.1f ms\n",
           vitesse, own_ms, first, later.size(), median(later),
           *std::max_element(later.begin(), later.end()));
    return true;
}

// Stops searches at random moments at one speed factor and prints the stop-to-bestmove times.
static bool stops_at(const char* vitesse, int stops, std::mt19937* random)
{
    relay_process relay(MACHINE_RELAY_EXE, {{"ORVA_VITESSE", vitesse}});
    relay.send("isready");
    if (!relay.wait_for("readyok", WAIT))
        return false;
    std::uniform_real_distribution<double> delay(0.0, 0.5);
    std::vector<double> latencies;
    for (int n = 0; n < stops; n++) {
        relay.send(std::string("position startpos moves ") + OPENING);
        relay.send("go infinite");
        // Every fifth stop follows the go at once, in the set-up or the first slice.
        if (n % 5 != 0)
            relay.wait_for("bestmove", delay(*random));
        double sent = seconds_now();
        relay.send("stop");
        if (read_bestmove(relay).empty()) {
            printf("%s: no bestmove after stop %d\n", vitesse, n);
            return false;
        }
        latencies.push_back((seconds_now() - sent) * 1000);
    }
    relay.close_input();
    relay.wait_exit(WAIT);
    printf("vitesse %-8s stop to bestmove: median %.1f ms, slowest %.1f ms over %d stops\n",
           vitesse, median(latencies), *std::max_element(latencies.begin(), latencies.end()),
           stops);
    return true;
}

int main(int argc, char** argv)
{
    int moves_per_game = argc > 1 && atoi(argv[1]) > 1 ? atoi(argv[1]) : 16;
    int stops = argc > 2 && atoi(argv[2]) > 0 ? atoi(argv[2]) : 20;
    const int own_times[] = {10, 20, 40, 80};
    for (const char* vitesse : {"maximum", "x1"})
        for (int w : own_times)
            if (!short_clock_game(vitesse, w, moves_per_game))
                return 1;
    // The option's values, then the lowest factor that the speed parser accepts.
    const char* const factors[] = {"x1",  "x2",  "x3.66", "x4",      "x5",   "x10",
                                   "x20", "x50", "x100",  "maximum", "x0.01"};
    std::mt19937 random(20240611);
    for (const char* f : factors)
        if (!stops_at(f, stops, &random))
            return 1;
    return 0;
}
