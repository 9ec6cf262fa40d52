#!/usr/bin/env python3
# Plays the engine (machine-relay, Vitesse maximum) against Debian's stockfish
# at a limited strength, colours alternating, a few games at a time; checks
# every move against the referee's legal moves, keeps both clocks, and prints
# each result and the engine's score.
# Usage: match.py [--engine build/bin/machine-relay] [--games 8] [--jobs 4]
#        [--elo 1800] [--base 10] [--inc 0.1]
import argparse
import os
import sys
import time
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from uci_referee import Referee, UciEngine  # noqa: E402

START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
MAX_PLIES = 400
LATENCY_ALLOWANCE = 0.3  # seconds of process latency forgiven per move


def insufficient(fen):
    """Tells whether neither side can mate: kings with at most one minor piece."""
    pieces = [c for c in fen.split()[0] if c.isalpha() and c not in "kK"]
    return len(pieces) == 0 or (len(pieces) == 1 and pieces[0] in "nNbB")


def play_game(args, engine_white, number):
    """Plays one game; returns (number, engine's points, reason, moves)."""
    ours = UciEngine([args.engine])
    ours.handshake()
    theirs = UciEngine([args.stockfish])
    theirs.handshake([("UCI_LimitStrength", "true"), ("UCI_Elo", str(args.elo)),
                      ("Threads", "1"), ("Hash", "16")])
    referee = Referee(args.stockfish)
    for e in (ours, theirs):
        e.send("ucinewgame")
    moves = []
    clocks = [args.base, args.base]
    seen = {}
    result, reason = None, ""
    while result is None:
        fen, in_check = referee.describe(START, moves)
        legal = referee.legal_moves(START, moves)
        key = " ".join(fen.split()[:4])
        seen[key] = seen.get(key, 0) + 1
        side = len(moves) % 2
        if not legal:
            result = (0.0 if side == 0 else 1.0) if in_check else 0.5
            reason = "checkmate" if in_check else "stalemate"
            break
        if seen[key] >= 3 or int(fen.split()[4]) >= 100 or insufficient(fen) or len(moves) >= MAX_PLIES:
            result, reason = 0.5, "draw by rule"
            break
        mover = ours if (side == 0) == engine_white else theirs
        go = "go wtime %d btime %d winc %d binc %d" % (
            clocks[0] * 1000, clocks[1] * 1000, args.inc * 1000, args.inc * 1000)
        position = "position startpos" + (" moves " + " ".join(moves) if moves else "")
        started = time.monotonic()
        try:
            move, _ = mover.bestmove(position, go, timeout=clocks[side] + 30)
        except RuntimeError:
            move = "(none)"
        spent = time.monotonic() - started
        clocks[side] -= max(0.0, spent - LATENCY_ALLOWANCE)
        if clocks[side] < 0:
            result, reason = (0.0 if side == 0 else 1.0), "time forfeit by " + ("white" if side == 0 else "black")
            break
        clocks[side] += args.inc
        if move not in legal:
            result = 0.0 if side == 0 else 1.0
            reason = "illegal move %s by %s" % (move, "white" if side == 0 else "black")
            break
        moves.append(move)
    for e in (ours, theirs, referee):
        e.close()
    points = result if engine_white else 1.0 - result
    return number, engine_white, points, reason, moves


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", default=os.path.join(here, "../../build/bin/machine-relay"))
    parser.add_argument("--stockfish", default="/usr/games/stockfish")
    parser.add_argument("--games", type=int, default=8)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--elo", type=int, default=1800)
    parser.add_argument("--base", type=float, default=10.0)
    parser.add_argument("--inc", type=float, default=0.1)
    args = parser.parse_args()
    with ThreadPoolExecutor(args.jobs) as pool:
        games = list(pool.map(lambda n: play_game(args, n % 2 == 0, n), range(args.games)))
    total = 0.0
    for number, white, points, reason, moves in games:
        total += points
        print("game %2d engine %s: %s (%s, %d plies) %s" % (
            number + 1, "white" if white else "black", {1.0: "win", 0.5: "draw", 0.0: "loss"}[points],
            reason, len(moves), " ".join(moves)))
    print("engine scored %.1f of %d against stockfish UCI_Elo %d at %g s + %g s" % (
        total, len(games), args.elo, args.base, args.inc))


if __name__ == "__main__":
    main()
