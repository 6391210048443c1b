#pragma once
namespace pa {
class TypeRegistry;
// Every activity type: areas, activities, movement, the player, buttons and upgrade levels.
void registerActivityTypes(TypeRegistry& types);
}  // namespace pa
