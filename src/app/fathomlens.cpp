#include "app/log.h"
int main(int argc, char **argv) {
  log_target = stderr;
  return 0;
}
