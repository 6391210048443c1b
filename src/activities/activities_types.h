#pragma once
#include "platform/content.h"

namespace pa {

// Registers the activity framework's components and assets by class name.
void registerActivityTypes(TypeRegistry& types);

}  // namespace pa
