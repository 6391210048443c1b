/*
 * Declares the single call that registers the world's component types.
 */
#pragma once
#include "platform/content.h"

namespace pa {
void registerWorldTypes(TypeRegistry& types);
}
