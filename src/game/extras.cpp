// The summary members that come from the economy: upgrade levels and hired workers.
#include "game/game.h"
#include "game/summary.h"

namespace pa {

void addSummaryExtras(Game& game) { (void)game; }

int Game::workersHired() const { return 0; }

}  // namespace pa
