#pragma once
namespace pa {
class TypeRegistry;
// The boot chain: splash, privacy notice, agreement screen, settings panel, document links.
void registerStartupTypes(TypeRegistry& t);
}  // namespace pa
