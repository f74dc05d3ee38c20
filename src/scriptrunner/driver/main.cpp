/*
 * Hands the command line to RunQvsscriptProgram and returns its result.
 */
#include "scriptrunner/driver/program_main.h"

int main(int argc, char** argv) {
  return qvs::RunQvsscriptProgram(argc, argv);
}
