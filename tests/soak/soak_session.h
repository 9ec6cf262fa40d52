// The soak driver: plays many games against the relay executable the way a chess
// interface does, with random interleavings of stop, isready, ponder, ponderhit,
// ucinewgame and option changes, and checks every bestmove with the relay's rules.
#pragma once
#include "relay_process.h"

#include <string>
#include <vector>

struct soak_options {
    std::string executable;
    int games = 1000000;   // at most this many games
    double seconds = 30.0; // and at most this much real time
    unsigned seed = 1;
    int max_plies = 80; // per game, before a new one starts
    // "stop" to bestmove at Vitesse maximum: a few ms on an idle host, so that
    // the limit catches a stop left waiting and never a busy host
    // (relay_timing_bench prints the real figure).
    double stop_limit_ms = PROMPT_ANSWER_SECONDS * 1000;
};

struct soak_totals {
    long games = 0;
    long commands = 0;
    long bestmoves = 0;
    long stops_timed = 0;
    double slowest_stop_ms = 0;       // of the stops sent during a search at Vitesse maximum
    double slowest_setup_stop_ms = 0; // of those sent before the search began (not limited)
    long failures = 0;
    std::vector<std::string> notes; // the first failures, each with its context
    std::string journal_path;
};

// Runs the soak until the games or the time are used up; failures are counted, not fatal.
soak_totals run_soak(const soak_options& options);

// Prints the totals as lines "games N", "commands N", ... and the failure notes.
void print_soak_totals(const soak_totals& totals);
