#include "start.h"

int main(int argc, char** argv) { return start::ausfuehren(argc, argv); }
