// The process entry of every fbrt program; the application provides progrm.
#include "lifecycle/run.h"

int main(int argc, char** argv) { return fbrt::run(argc, argv); }
