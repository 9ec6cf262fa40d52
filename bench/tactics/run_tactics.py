#!/usr/bin/env python3
# Runs a suite of tactical positions (EPD with bm) through the engine's UCI,
# one second per position at the default speed (Vitesse maximum), a few
# positions at a time, and prints each result and the count solved.
# Usage: run_tactics.py [--engine build/bin/machine-relay] [--movetime 1000]
#        [--jobs 4] [--epd bench/tactics/wac100.epd]
import argparse
import os
import sys
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from uci_referee import Referee, UciEngine, uci_of_san  # noqa: E402


def parse_epd(path):
    """Reads (fen, best moves in SAN, id) from each line of an EPD file."""
    rows = []
    for line in open(path):
        line = line.strip()
        if not line or line.startswith(";"):
            continue
        fields = line.split()
        fen = " ".join(fields[:4]) + " 0 1"
        ops = {}
        for op in " ".join(fields[4:]).split(";"):
            op = op.strip()
            if op:
                key, _, value = op.partition(" ")
                ops[key] = value.strip().strip('"')
        rows.append((fen, ops.get("bm", "").split(), ops.get("id", "?")))
    return rows


def run_share(engine_path, movetime, rows):
    """Solves a share of the positions with one engine and one referee."""
    engine = UciEngine([engine_path])
    engine.handshake()
    referee = Referee()
    results = []
    for fen, bms, ident in rows:
        legal = referee.legal_moves(fen)
        wanted = {uci_of_san(fen, san, legal) for san in bms}
        engine.send("ucinewgame")
        move, _ = engine.bestmove("position fen " + fen, "go movetime %d" % movetime)
        results.append((ident, move in wanted, move, " ".join(bms)))
    engine.close()
    referee.close()
    return results


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", default=os.path.join(here, "../../build/bin/machine-relay"))
    parser.add_argument("--movetime", type=int, default=1000)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--epd", default=os.path.join(here, "wac100.epd"))
    args = parser.parse_args()
    rows = parse_epd(args.epd)
    shares = [rows[i::args.jobs] for i in range(args.jobs)]
    with ThreadPoolExecutor(args.jobs) as pool:
        parts = list(pool.map(lambda s: run_share(args.engine, args.movetime, s), shares))
    results = sorted(r for part in parts for r in part)
    for ident, ok, move, bms in results:
        print("%-8s %-4s played %-6s best %s" % (ident, "ok" if ok else "MISS", move, bms))
    solved = sum(1 for r in results if r[1])
    print("solved %d of %d at %d ms per position" % (solved, len(results), args.movetime))


if __name__ == "__main__":
    main()
