#pragma once

namespace app {

// Parses the command line, runs the game (in a window or headless) and returns the exit code.
int RunGame(int argc, char** argv);

}  // namespace app
