/* Writes the answer to one page request (its only argument) to standard
 * output: the network-scanner stand-in runs it to serve a page. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "simpage_command.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: simpagewrite 'simpage SHEET REAR WIDTH HEIGHT DPI TYPE'\n");
    return 2;
  }
  unsigned char* answer = NULL;
  const long size = SimPageAnswer(argv[1], strlen(argv[1]) + 1, &answer);
  if (size < 0) {
    fprintf(stderr, "simpagewrite: not a page request: %s\n", argv[1]);
    return 1;
  }
  const int ok = fwrite(answer, 1, (size_t)size, stdout) == (size_t)size && fflush(stdout) == 0;
  free(answer);
  return ok ? 0 : 1;
}
