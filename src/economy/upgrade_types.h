#pragma once
#include "platform/content.h"

namespace pa {

// Upgrade tables, data contexts, icons and the upgrade screens.
void registerUpgradeTypes(TypeRegistry& types);

}  // namespace pa
