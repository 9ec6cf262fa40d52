// The isready lines answered while the machine searches or waits for the stop of a
// go infinite: the command loop takes no line then, but an interface that pings
// during a search must hear "readyok" at once.
#pragma once

// Answers "readyok" to each isready line at the head of the queue while the
// machine is ready and no stop was read; called once per slice of a search.
void answer_isready_at_head();
