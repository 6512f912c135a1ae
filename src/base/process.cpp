// The one place where the program's mutable process-wide state lives.
#include "base/process.h"

unsigned log_level = 4;      // notice, until the command line has been parsed
FILE *log_target = nullptr;  // standard error from the start of main()
bool fp64_supported = false;
bool de_enabled = true;
bool compute_pipeline = false;
bool work_progress_lines = false;
int compute_groups_max = 65535;
