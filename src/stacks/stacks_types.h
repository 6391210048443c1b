#pragma once
namespace pa {
class TypeRegistry;
// Every pile, slot and store type.
void registerStackTypes(TypeRegistry& types);
}  // namespace pa
