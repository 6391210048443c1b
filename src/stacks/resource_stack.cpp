/*
 * Fills a slot of a mixed pile with the visual for its resource, and lists what the pile holds.
 */
#include "stacks/resource_stack.h"

#include "platform/object_pool.h"

namespace pa {

void ResourceStackItem::SetResource(const std::string& r) {
    // Recorded before the visual is made, so a slot without a template still holds its type and
    // Pop can match it.
    resource = r;
    GameObject& o = object();
    if (!o.children().empty()) {
        // detached first, so the dying visual never counts as the slot's first child
        GameObject* old = o.children().front();
        old->setParent(nullptr, true);
        scene().destroy(old);
    }
    if (!_resourceStackItemsSo) return;
    auto prefabs = (*_resourceStackItemsSo)[r];
    if (prefabs.empty() || !prefabs.front()) {
        Log::warn("No carried item template for \"" + r + "\"");
        return;
    }
    instantiateTemplate(services(), scene(), prefabs.front(), &o);
}

// Slots that carry no typed item are skipped, so the list can be shorter than ItemsCount.
std::vector<std::string> ResourceStack::contents() const {
    std::vector<std::string> out;
    if (ItemStack* s = stack.get())
        for (int32_t i = 0; i < s->ItemsCount; ++i)
            if (StackItem* it = s->items[size_t(i)].get())
                if (auto* gi = it->object().get<GameStackItem<std::string>>()) out.push_back(gi->resource);
    return out;
}

}  // namespace pa
