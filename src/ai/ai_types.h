#pragma once
namespace pa {
class TypeRegistry;
// Every worker type.
void registerAiTypes(TypeRegistry& types);
}  // namespace pa
