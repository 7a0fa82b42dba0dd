#include "frontend/velorund_main.h"

int main(int argc, char** argv) { return VelorundMain(argc, argv); }
