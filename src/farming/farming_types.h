#pragma once
#include "platform/content.h"

namespace pa {

// Plots, their growth effects, the farm cycle's activities, the workers' farming
// controller and the bamboo-eating panda.
void registerFarmingTypes(TypeRegistry& types);

}  // namespace pa
