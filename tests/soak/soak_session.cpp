// The soak driver's games: positions from the start or from FENs of real games,
// with long move lists, every go of a random kind (movetime, clock, infinite and
// stop, ponder with ponderhit or stop, a stop at a random moment, isready during
// the search), each answer checked for legality and counted; an isready after
// every answer proves that no second bestmove follows.
#include "soak_session.h"
#include "relay_process.h"

#include "test_boards.h"
#include "relay_rules/board.h"
#include "relay_rules/rules.h"

#include <time.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>

// Positions from well-known games and openings, the two last ones without a move.
static const char* const GAME_FENS[] = {
    "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5",
    "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2PP1N2/PP3PPP/RNBQ1RK1 w - - 1 7",
    "rnbqkb1r/ppp2ppp/4pn2/3p2B1/2PP4/2N5/PP2PPPP/R2QKBNR b KQkq - 3 4",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r2q1rk1/pp2ppbp/2np1np1/8/2PNP1b1/2N1BP2/PP2B1PP/R2QK2R w KQ - 1 10",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "8/8/4k3/8/2p5/8/B2K4/8 w - - 0 1",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
    "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1",
};
constexpr int GAME_FEN_COUNT = sizeof GAME_FENS / sizeof GAME_FENS[0];

static const char* const VITESSE_VALUES[] = {"maximum", "maximum", "maximum", "x100", "x50", "x20"};

// Reads the monotonic clock in seconds.
static double clock_seconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

struct game_record {
    std::string fen; // empty for the start position
    std::vector<std::string> moves;
};

// Builds the position of the game with the relay's own rules; false when unusable.
static bool board_of(const game_record& game, relay_board* board)
{
    if (game.fen.empty()) {
        set_start_position(board);
    } else if (!load_fen(game.fen.c_str(), board)) {
        return false;
    }
    for (const std::string& text : game.moves) {
        relay_move move;
        if (!find_move(board, text.c_str(), &move))
            return false;
        make_move(board, &move);
    }
    return true;
}

// The "position" line of the game.
static std::string position_line(const game_record& game)
{
    std::string line = game.fen.empty() ? "position startpos" : "position fen " + game.fen;
    if (!game.moves.empty()) {
        line += " moves";
        for (const std::string& m : game.moves)
            line += " " + m;
    }
    return line;
}

class soak_run {
  public:
    soak_run(const soak_options& o) : options(o), random(o.seed), relay(o.executable, {}) {}
    void play();
    soak_totals totals;

  private:
    const soak_options& options;
    std::mt19937 random;
    relay_process relay;
    bool vitesse_maximum = true;
    int readyok_owed = 0;
    double end_time = 0;

    int pick(int n)
    {
        return (int)(random() % (unsigned)n);
    }
    void send(const std::string& line)
    {
        relay.send(line);
        totals.commands++;
    }
    void fail(const std::string& what, const game_record& game)
    {
        totals.failures++;
        if (totals.notes.size() < 20)
            totals.notes.push_back(what + " after: " + position_line(game));
    }
    bool settle(const game_record& game);
    void random_option();
    std::string go_arguments(bool* infinite);
    bool one_go(game_record* game, std::string* answer);
    void random_prefix(game_record* game, int plies);
    void play_game();
};

// Sends isready and reads until every owed readyok came; a bestmove on the way is a failure.
bool soak_run::settle(const game_record& game)
{
    send("isready");
    readyok_owed++;
    std::string line;
    while (readyok_owed > 0) {
        if (!relay.read_line(&line, 60.0)) {
            fail("no readyok", game);
            return false;
        }
        if (line == "readyok")
            readyok_owed--;
        else if (line.compare(0, 9, "bestmove ") == 0)
            fail("second bestmove: " + line, game);
    }
    return true;
}

// Changes Vitesse or Ponder now and then.
void soak_run::random_option()
{
    if (pick(12) == 0) {
        const char* value = VITESSE_VALUES[pick(6)];
        vitesse_maximum = strcmp(value, "maximum") == 0;
        send(std::string("setoption name Vitesse value ") + value);
    } else if (pick(12) == 0) {
        send(pick(2) ? "setoption name Ponder value true" : "setoption name Ponder value false");
    }
}

// Arguments of a timed go: movetime or a clock for both sides.
std::string soak_run::go_arguments(bool* infinite)
{
    *infinite = false;
    switch (pick(3)) {
        case 0:
            return "movetime " + std::to_string(50 + pick(250));
        case 1: {
            std::string s = "wtime " + std::to_string(1000 + pick(20000)) + " btime " +
                            std::to_string(1000 + pick(20000));
            if (pick(2))
                s += " winc " + std::to_string(pick(300)) + " binc " + std::to_string(pick(300));
            if (pick(3) == 0)
                s += " movestogo " + std::to_string(1 + pick(40));
            return s;
        }
        default:
            *infinite = true;
            return "infinite";
    }
}

// Plays one go of a random kind on the game and checks its answer; false ends the game.
bool soak_run::one_go(game_record* game, std::string* answer)
{
    relay_board board;
    if (!board_of(*game, &board))
        return false;
    static relay_move moves[MOVE_LIST_CAPACITY];
    int legal = legal_moves(&board, moves);
    random_option();
    bool ponder = legal > 0 && pick(5) == 0;
    if (ponder) {
        // The interface ponders on a reply it expects: the position holds it already.
        move_text text;
        move_to_text(&moves[pick(legal)], text);
        game->moves.push_back(text);
        if (!board_of(*game, &board))
            return false;
        legal = legal_moves(&board, moves);
    }
    send(position_line(*game));
    bool infinite = false;
    std::string arguments = go_arguments(&infinite);
    send(ponder ? "go ponder " + arguments : "go " + arguments);
    double sent = clock_seconds();
    if (pick(6) == 0) {
        send("isready");
        readyok_owed++;
    }
    // What ends the search: its own clock, ponderhit, or a stop at some moment.
    int ending = 0; // 0 none, 1 stop after the first info line (timed), 2 stop after a delay,
                    // 3 ponderhit after a delay
    if (ponder)
        ending = infinite || pick(2) ? 2 : 3;
    else if (infinite)
        ending = pick(2) ? 1 : 2;
    else if (pick(4) == 0)
        ending = 2;
    double delay = pick(300) / 1000.0;
    double stop_sent = 0;
    bool stop_in_search = false; // the stop came after the search's first info line
    bool saw_info = false;
    int bestmoves = 0;
    std::string line;
    double limit = sent + 90.0;
    bool ended_sent = ending == 0;
    while (clock_seconds() < limit) {
        double wait = ended_sent ? limit - clock_seconds() : 0.005;
        if (!relay.read_line(&line, wait)) {
            if (!ended_sent && ending != 1 && clock_seconds() - sent >= delay) {
                if (ending == 3) {
                    send("ponderhit");
                } else {
                    send("stop");
                    stop_sent = clock_seconds();
                    stop_in_search = saw_info || ponder;
                }
                ended_sent = true;
            }
            continue;
        }
        if (line == "readyok") {
            readyok_owed--;
            continue;
        }
        if (line.compare(0, 11, "info depth ") == 0)
            saw_info = true;
        if (!ended_sent && ending == 1 && saw_info) {
            send("stop");
            stop_sent = clock_seconds();
            stop_in_search = true;
            ended_sent = true;
            continue;
        }
        if (line.compare(0, 9, "bestmove ") == 0) {
            bestmoves++;
            break;
        }
    }
    if (bestmoves == 0) {
        fail("no bestmove for go " + arguments, *game);
        if (!ended_sent)
            send("stop");
        return false;
    }
    totals.bestmoves++;
    if (stop_sent > 0 && vitesse_maximum) {
        double ms = (clock_seconds() - stop_sent) * 1000;
        if (stop_in_search) {
            totals.stops_timed++;
            if (ms > totals.slowest_stop_ms)
                totals.slowest_stop_ms = ms;
            if (ms > options.stop_limit_ms)
                fail("stop answered after " + std::to_string((int)ms) + " ms", *game);
        } else if (ms > totals.slowest_setup_stop_ms) {
            // A stop before the search began waits for the set-up to finish.
            totals.slowest_setup_stop_ms = ms;
        }
    }
    // An infinite or ponder search answered before its stop or ponderhit breaks the protocol.
    if (infinite && legal > 0 && !ended_sent)
        fail("go infinite answered before stop", *game);
    if (ponder && !ended_sent)
        fail("go ponder answered before ponderhit or stop", *game);
    if (!ended_sent) {
        send(ending == 3 ? "ponderhit" : "stop");
        ended_sent = true;
    }
    std::istringstream words(line);
    std::string word, move, ponder_word, ponder_move;
    words >> word >> move >> ponder_word >> ponder_move;
    *answer = move;
    if (legal == 0) {
        if (move != "0000")
            fail("bestmove " + move + " where no move is legal", *game);
    } else {
        relay_move found;
        if (!find_move(&board, move.c_str(), &found)) {
            fail("illegal " + line, *game);
            answer->clear();
        } else if (ponder_word == "ponder") {
            relay_board after = board;
            make_move(&after, &found);
            relay_move reply;
            if (!find_move(&after, ponder_move.c_str(), &reply))
                fail("illegal ponder move in " + line, *game);
        }
    }
    return settle(*game) && legal > 0 && !answer->empty();
}

// Adds random legal plies to the game (long move lists in one position line).
void soak_run::random_prefix(game_record* game, int plies)
{
    static relay_move moves[MOVE_LIST_CAPACITY];
    relay_board board;
    for (int i = 0; i < plies && board_of(*game, &board); i++) {
        int n = legal_moves(&board, moves);
        if (n == 0)
            return;
        move_text text;
        move_to_text(&moves[pick(n)], text);
        game->moves.push_back(text);
    }
}

// Plays one game: a start, then plies that mix the machine's moves with random ones.
void soak_run::play_game()
{
    game_record game;
    if (pick(2))
        game.fen = GAME_FENS[pick(GAME_FEN_COUNT)];
    if (pick(3) == 0)
        random_prefix(&game, 10 + pick(150));
    if (pick(5) != 0)
        send("ucinewgame");
    int plies = 4 + pick(options.max_plies);
    for (int ply = 0; ply < plies && clock_seconds() < end_time; ply++) {
        std::string answer;
        if (!one_go(&game, &answer))
            break;
        game.moves.push_back(answer);
        if (pick(4) == 0)
            random_prefix(&game, 1);
        if (pick(25) == 0)
            send("ucinewgame");
    }
    totals.games++;
}

// Opens the dialogue, then plays games until the games or the time run out.
void soak_run::play()
{
    totals.journal_path = relay.journal_path;
    game_record none;
    send("uci");
    if (!relay.wait_for("uciok", 10.0)) {
        fail("no uciok", none);
        return;
    }
    if (!settle(none))
        return;
    end_time = clock_seconds() + options.seconds;
    while (totals.games < options.games && clock_seconds() < end_time && totals.notes.size() < 20)
        play_game();
    send("quit");
    if (relay.wait_exit(10.0) != 0)
        fail("exit status after quit", none);
}

soak_totals run_soak(const soak_options& options)
{
    soak_run run(options);
    run.play();
    return run.totals;
}

void print_soak_totals(const soak_totals& totals)
{
    printf("games %ld\ncommands %ld\nbestmoves checked %ld\nstops timed %ld\n"
           "slowest stop %.1f ms\nslowest stop during a set-up %.1f ms\nfailures %ld\n",
           totals.games, totals.commands, totals.bestmoves, totals.stops_timed,
           totals.slowest_stop_ms, totals.slowest_setup_stop_ms, totals.failures);
    for (const std::string& note : totals.notes)
        printf("failure: %s\n", note.c_str());
    printf("journal %s\n", totals.journal_path.c_str());
}
