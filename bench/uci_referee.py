# The shared side of the tactics and match benchmarks: a UCI engine process
# driven line by line, and a referee (Debian's stockfish, asked only for its
# move lists and its board display) that knows the legal moves of a position,
# whether the side to move is in check, and turns SAN into UCI moves.
import subprocess
import time


class UciEngine:
    """A UCI engine process driven through its standard input and output."""

    def __init__(self, command):
        self.proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, bufsize=1)

    def send(self, line):
        """Sends one command line."""
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def read_until(self, prefix, timeout=60.0):
        """Reads lines until one starts with prefix; returns all lines read."""
        lines = []
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            line = self.proc.stdout.readline()
            if not line:
                break
            line = line.rstrip("\n")
            lines.append(line)
            if line.startswith(prefix):
                return lines
        raise RuntimeError("no '%s' from the engine" % prefix)

    def handshake(self, options=()):
        """Runs uci/isready and sets the options given as (name, value) pairs."""
        self.send("uci")
        self.read_until("uciok")
        for name, value in options:
            self.send("setoption name %s value %s" % (name, value))
        self.send("isready")
        self.read_until("readyok")

    def bestmove(self, position, go, timeout=120.0):
        """Sends the position and the go command; returns (move, info lines)."""
        self.send(position)
        self.send(go)
        lines = self.read_until("bestmove", timeout)
        return lines[-1].split()[1], lines[:-1]

    def close(self):
        """Ends the process."""
        try:
            self.send("quit")
            self.proc.wait(timeout=5)
        except Exception:
            self.proc.kill()


class Referee:
    """Chess rules by asking a stockfish process for perft 1 and its display."""

    def __init__(self, command="/usr/games/stockfish"):
        self.engine = UciEngine([command])
        self.engine.handshake()

    def _position(self, fen, moves):
        line = "position fen " + fen
        if moves:
            line += " moves " + " ".join(moves)
        self.engine.send(line)

    def legal_moves(self, fen, moves=()):
        """Lists the legal moves (UCI text) of the position after moves."""
        self._position(fen, moves)
        self.engine.send("go perft 1")
        lines = self.engine.read_until("Nodes searched")
        return [l.split(":")[0] for l in lines if ":" in l and not l.startswith("Nodes")]

    def describe(self, fen, moves=()):
        """Returns (fen, in_check) of the position after moves."""
        self._position(fen, moves)
        self.engine.send("d")
        lines = self.engine.read_until("Checkers")
        now = [l for l in lines if l.startswith("Fen:")][0][4:].strip()
        return now, lines[-1].split(":", 1)[1].strip() != ""

    def close(self):
        self.engine.close()


def board_of(fen):
    """Maps squares like 'e4' to piece letters from a FEN's first field."""
    board = {}
    for r, row in enumerate(fen.split()[0].split("/")):
        f = 0
        for ch in row:
            if ch.isdigit():
                f += int(ch)
            else:
                board["abcdefgh"[f] + str(8 - r)] = ch
                f += 1
    return board


def san_of(fen, move, legal):
    """Writes a legal UCI move in SAN without its check mark."""
    board = board_of(fen)
    frm, to, promo = move[:2], move[2:4], move[4:]
    piece = board[frm].upper()
    if piece == "K" and abs(ord(frm[0]) - ord(to[0])) == 2:
        return "O-O" if to[0] == "g" else "O-O-O"
    capture = to in board or (piece == "P" and frm[0] != to[0])
    if piece == "P":
        text = (frm[0] + "x" if capture else "") + to
        return text + ("=" + promo.upper() if promo else "")
    rivals = [m for m in legal if m != move and m[2:4] == to and board.get(m[:2], "").upper() == piece
              and board[m[:2]].isupper() == board[frm].isupper()]
    which = ""
    if rivals:
        if all(m[0] != frm[0] for m in rivals):
            which = frm[0]
        elif all(m[1] != frm[1] for m in rivals):
            which = frm[1]
        else:
            which = frm
    return piece + which + ("x" if capture else "") + to


def uci_of_san(fen, san, legal):
    """Finds the legal UCI move that a SAN text names (None when none does)."""
    want = san.rstrip("+#!?").replace("=", "")
    for m in legal:
        if san_of(fen, m, legal).replace("=", "") == want:
            return m
    return None
