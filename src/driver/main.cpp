// Cavalith: turns the caves of a BDCFF cave file into BMP pictures and an HTML page.
#include "driver/run_sequence.h"

int main(int argc, char** argv) { return cavalith::RunConversion(argc, argv); }
