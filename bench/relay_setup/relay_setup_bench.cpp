// Prints two figures of the relay with the real machine: the real seconds of a go
// whose position must be entered with POS (32 pieces, Vitesse maximum), and the
// machine speed factor that the journal's statistics line gives for a 5 s search.
#include "relay_process.h"

#include <cstdio>
#include <string>
#include <time.h>

// Reads the monotonic clock.
static double seconds_now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

// Finds the last statistics line of the journal and reads its figures.
static bool read_statistics(const relay_process& relay, double* machine_s, double* real_s,
                            double* factor, unsigned long long* nodes)
{
    bool found = false;
    for (const std::string& l : relay.journal()) {
        char kind[16];
        if (sscanf(l.c_str(), "  %15s : %lf s de machine en %lf s reelles (x %lf) ; %llu", kind,
                   machine_s, real_s, factor, nodes) == 5)
            found = true;
    }
    return found;
}

int main()
{
    relay_process relay(MACHINE_RELAY_EXE, {});
    relay.send("isready");
    if (!relay.wait_for("readyok", 60)) {
        printf("relay did not answer\n");
        return 1;
    }
    // The start placement with black to move: a FEN, so path C with a full POS set-up.
    relay.send("position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
    double sent = seconds_now();
    relay.send("go movetime 100");
    if (!relay.wait_for("bestmove", 120)) {
        printf("no bestmove after the set-up\n");
        return 1;
    }
    double setup_go = seconds_now() - sent;
    double machine_s = 0, real_s = 0, factor = 0;
    unsigned long long nodes = 0;
    printf("pos_setup_go_real_seconds %.3f\n", setup_go);

    relay.send("ucinewgame");
    // Out of the book, so that the machine searches the whole 5 s.
    relay.send("position startpos moves a2a3 h7h6 h2h3 a7a6");
    relay.send("go movetime 5000");
    if (!relay.wait_for("bestmove", 60) ||
        !read_statistics(relay, &machine_s, &real_s, &factor, &nodes)) {
        printf("no statistics line for the 5 s search\n");
        return 1;
    }
    printf("search_machine_seconds %.2f\n", machine_s);
    printf("search_real_seconds %.3f\n", real_s);
    printf("search_speed_factor %.0f\n", factor);
    printf("search_nodes %llu\n", nodes);
    relay.close_input();
    relay.wait_exit(30);
    return 0;
}
