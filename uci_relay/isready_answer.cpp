// The isready lines at the head of the queue, answered between two slices of a
// search as the command loop would answer them.
#include "isready_answer.h"
#include "journal.h"
#include "line_queue.h"
#include "relay_state.h"

// Answers the isready lines at the head of the queue while the machine, ready,
// runs a search: each is journaled and answered as the loop would. A line of
// another kind at the head keeps them waiting behind it, so no answer overtakes
// one owed to an earlier line; after a stop the bestmove comes first.
void answer_isready_at_head()
{
    static char ready_line[LINE_SLOT_BYTES];
    if (!machine_context.machine_ready)
        return;
    while (stop_requested.load() == 0 && take_isready_line(ready_line)) {
        journal_printf("< %s", ready_line);
        uci_printf("readyok");
    }
}
