// The think loop: the machine runs in slices at the chosen speed while its search
// record becomes info lines, until the go's budget is spent or a stop comes and
// ENT makes it show its move; with the speed regulation shared with the
// permanent-brain loop.
#pragma once
#include "go_plan.h"

constexpr double ENT_REPLY_LIMIT = 30.0;
constexpr int START_WAIT_POLLS = 20;

// Sleeps while the machine is ahead of vitesse times real speed since the starts.
void regulate_speed(double machine_start, double real_start);

// Learns how long the answer takes after ENT from the one about to be sent.
void note_answer_after_ent(double ent_real_seconds);

// Lets the machine think on the go's position and answers the go with its move,
// or with the emergency move when it gives none that can be played.
void think_loop(const go_plan* go);
