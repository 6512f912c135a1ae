// The main loop of a run, and what the run modes do in it: interactive (navigation,
// saves on request, sleeping while the picture is complete), one-shot (save and stop),
// zoom sequences and tiled renders (save every frame or tile and move on).
// Call order: run_loop once the platform is open, the renderer is initialised and the
// parameters hold the starting view; it returns when the run is over, with the exit
// status of the run: 0, 1 when a file of a one-shot, tile or zoom run could not be saved
// (the run goes on with the next file), 2 when every file was saved but the tile cap
// saved a tile unfinished. Failed interactive saves are logged and do not count.
#pragma once
#include "app/dive.h"
#include "app/platform.h"
#include "app/startup.h"
#include "render/render.h"

// dive: the levels of --dive (or the one of --nucleus), or null. A one-shot run saves
// every level as frames 1 to N; an interactive one starts at the last, the levels before
// it in its history.
int run_loop(const options *opt, render_params *params, render *renderer, platform *host,
             const dive_path *dive);
