#pragma once
namespace pa {
class TypeRegistry;
// Every core type: event channels, the inventory, catalogues, datasets and saving.
void registerCoreTypes(TypeRegistry& types);
}  // namespace pa
