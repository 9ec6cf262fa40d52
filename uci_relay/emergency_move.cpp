// The emergency move: every candidate is scored by the opponent's replies (any
// capture, any mate of the mover) and by the mover's king distance from the
// centre; the first best candidate in legal-move order is answered.
#include "emergency_move.h"
#include "machine_move.h"
#include "relay_state.h"
#include "journal.h"
#include "relay_rules/rules.h"

// Counts file and rank from the centre block: 3 - x for 0..3, x - 4 for 4..7.
int king_centre_distance(int square)
{
    int file = square & 7;
    int rank = square >> 3;
    int df = file < 4 ? 3 - file : file - 4;
    int dr = rank < 4 ? 3 - rank : rank - 4;
    return df > dr ? df : dr;
}

// Returns the first square from a1 upward holding the king of that colour, or -1.
static int find_king(const relay_board* board, int white)
{
    int8_t king = white ? PIECE_KING : -PIECE_KING;
    for (int s = 0; s < 64; s++)
        if (board->squares[s] == king)
            return s;
    return -1;
}

// Scores one candidate: the worst of its replies, then the king term.
static int score_candidate(const relay_board* board, const relay_move* candidate)
{
    static relay_move replies[MOVE_LIST_CAPACITY];
    static relay_move answers[MOVE_LIST_CAPACITY];
    int mover_white = board->side == 1;
    relay_board after = *board;
    make_move(&after, candidate);
    int score = 0;
    int reply_count = legal_moves(&after, replies);
    for (int r = 0; r < reply_count; r++) {
        // An en-passant reply lands on an empty square and does not count.
        if (after.squares[replies[r].to] != 0 && score > EMERGENCY_CAPTURE_PENALTY)
            score = EMERGENCY_CAPTURE_PENALTY;
        relay_board reply_board = after;
        make_move(&reply_board, &replies[r]);
        if (legal_moves(&reply_board, answers) == 0) {
            int king = find_king(&reply_board, mover_white);
            if (king >= 0 && square_attacked(&reply_board, king, !mover_white))
                score = EMERGENCY_MATED_SCORE;
        }
    }
    int king = find_king(&after, mover_white);
    if (king >= 0)
        score -= EMERGENCY_KING_WEIGHT * king_centre_distance(king);
    return score;
}

// Keeps the first candidate with the strictly best score.
int choose_emergency_move(const relay_board* board, const relay_move* moves, int count)
{
    int best_score = EMERGENCY_START_SCORE;
    int best_index = 0;
    for (int i = 0; i < count; i++) {
        int emergency_score = score_candidate(board, &moves[i]);
        if (emergency_score > best_score) {
            best_score = emergency_score;
            best_index = i;
        }
    }
    return best_index;
}

// Answers the go with the chosen move and result 0.
void emergency_move(const go_plan* go)
{
    int index =
        choose_emergency_move(&received_board, go->received_legal_moves, go->received_legal_count);
    move_text text;
    move_to_text(&go->received_legal_moves[index], text);
    journal_printf("COUP DE SECOURS %s", text);
    uci_printf("info string coup de secours : la machine ne donne pas de coup (partie qu'elle "
               "declare terminee, ou panne ; voir le journal)");
    answer_go(text, 0, go);
}
