#include "app/game_app.h"

namespace app {
int RunGame(int, char**) { return 0; }
}  // namespace app
