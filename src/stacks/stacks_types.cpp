/*
 * Ties component classes, and one asset class, to the string names the registry receives for them.
 * It keeps no state of its own: the caller hands in the registry and the work is one run of calls.
 * The names are written by hand, so renaming a class does not change its string, and a lookup by
 * the old string depends on that staying so.
 */
#include "stacks/stacks_types.h"

#include "platform/content.h"
#include "stacks/baskets_size.h"
#include "stacks/full_stack_feedback.h"
#include "stacks/item_stack.h"
#include "stacks/resource_stack.h"
#include "stacks/resources_storage.h"
#include "stacks/stack_item_animations.h"
#include "stacks/stack_layout.h"
#include "stacks/stack_manager.h"
#include "stacks/transform_socket.h"

namespace pa {

void registerStackTypes(TypeRegistry& t) {
    t.component<FullStack>("FullStack");
    t.component<FullStackText>("FullStackText");
    t.component<NotifyFullCapacity>("NotifyFullCapacity");
    t.component<StackItem>("StackItem");
    t.component<ItemStack>("ItemStack");
    t.component<StackManager>("StackManager");
    t.component<ResourceStackItem>("ResourceStackItem");
    t.component<ResourceStack>("ResourceStack");
    t.component<ResourcesStorage>("ResourcesStorage");
    t.component<ResourcesStorageSaver>("ResourcesStorageSaver");
    t.component<ResourceStackManager>("ResourceStackManager");
    t.component<StackLayout>("StackLayout");
    t.component<AnimatedEnterStackItem>("AnimatedEnterStackItem");
    t.component<AnimatedExitStackItem>("AnimatedExitStackItem");
    t.component<ResourceStackAnimationBase>("ResourceStackAnimationBase");
    t.component<ResourceStackItemAnimation>("ResourceStackItemAnimation");
    t.component<ResourceStackItemAnimationExit>("ResourceStackItemAnimationExit");
    t.component<TransformSocket>("TransformSocket");
    // Goes in through asset, not component, since this type is content rather than something
    // attached to an object.
    t.asset<BasketsSize>("BasketsSize");
}

}  // namespace pa
