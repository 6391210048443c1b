/*
 * Declares the one call that registers skin and vehicle types.
 */
#pragma once
#include "platform/content.h"

namespace pa {
void registerSkinTypes(TypeRegistry& types);
}
