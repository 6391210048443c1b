#pragma once
namespace pa {
class TypeRegistry;
// Every economy type: upgrade windows, badges, the shop, warehouses and baskets.
void registerEconomyTypes(TypeRegistry& types);
}  // namespace pa
