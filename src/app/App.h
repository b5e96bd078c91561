#pragma once
// The command line and the run loops of the `lootvale` binary.

namespace lootvale::app {
// Exit codes: 0 ok, 1 runtime failure, 2 bad content or bad command line, 3 no usable GL
// context or font for a window or a screenshot.
int Main(int argc, char** argv);
}
