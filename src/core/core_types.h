#pragma once
#include "platform/content.h"

namespace pa {

// Every component and asset type of the game data core, by class name.
void registerCoreTypes(TypeRegistry& types);

}  // namespace pa
