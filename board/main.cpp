/*
 * Hands the command line to Run, whose result becomes the exit status.
 */
#include "board/zindo.h"

int main(int argc, char** argv) {
  return board::Run(argc, argv);
}
