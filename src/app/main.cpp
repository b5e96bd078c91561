/*
 * Passes the command line to lootvale::app::Main and returns its status.
 */
#include "app/App.h"

int main(int argc, char** argv) { return lootvale::app::Main(argc, argv); }
