// The native program: the exit status carries the low 8 bits of the result.
#include "app/reader_main.h"

int main(int argc, char** argv) { return krv::ReaderMain(argc, argv); }
