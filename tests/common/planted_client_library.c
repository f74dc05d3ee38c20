/* What a template planted in the shop's database names as its client library: loading it leaves a
   mark, so a test sees whether anything loaded it. */
#include <stdio.h>
#include <stdlib.h>

__attribute__((constructor)) static void LeaveMark(void) {
  const char* mark = getenv("TORNEL_PLANTED_LIBRARY_MARK");
  if (mark != NULL) {
    FILE* file = fopen(mark, "w");
    if (file != NULL) {
      fputs("loaded\n", file);
      fclose(file);
    }
  }
}
