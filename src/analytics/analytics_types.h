#pragma once
namespace pa {
class TypeRegistry;
void registerAnalyticsTypes(TypeRegistry& t);
}  // namespace pa
