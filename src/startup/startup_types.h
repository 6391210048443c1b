#pragma once
namespace pa {
class TypeRegistry;
// Every startup type: the splash, privacy tips and settings.
void registerStartupTypes(TypeRegistry& types);
}  // namespace pa
