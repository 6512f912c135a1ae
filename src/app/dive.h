// --nucleus and --dive: the minibrot of the lowest period in the starting view's box and,
// for a dive, each deeper level after it (perturb/minibrot.h: the minibrot at the centre
// of the next embedded Julia set), found before the run starts. Each level is printed
// on standard output as it is found:
//   "nucleus: period P, X +Yi, size S" (--nucleus), "level K: period P, …" (--dive)
// with the nucleus to the digits the level's framed view needs.
//
// Call order: dive_plan, then the run reads the levels; dive_clear at the end.
#pragma once
#include "perturb/minibrot.h"
#include "view/view.h"

struct dive_path {
  int count;             // levels found
  view *views;           // each level's framed view
  minibrot last;         // the deepest level's minibrot
  floatexp last_parent;  // its parent's size (the level before; 0 for none known)
};

// Level 1 is the minibrot of the box of start's radius around its centre, every later
// one the next minibrot of a dive from the one before, levels of them in all. False after
// an ERROR line when the first is not found; a dive that finds no deeper level stops
// there with a WARN line and keeps the levels it has.
bool dive_plan(dive_path *d, const view *start, int levels, double frame, int height, bool as_dive);
void dive_clear(dive_path *d);
