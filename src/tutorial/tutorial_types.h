/*
 * Declares the single call that registers the tutorial's types with a registry.
 */
#pragma once
#include "platform/content.h"

namespace pa {
void registerTutorialTypes(TypeRegistry& types);
}
