/*
 * Enters the worker, creature and navigation types into the type registry under strings equal to
 * their C++ class names.
 */
#include "ai/ai_types.h"

#include "ai/ai_farmer.h"
#include "ai/ai_state.h"
#include "ai/creatures.h"
#include "ai/timed_workers.h"
#include "economy/warehouse.h"
#include "platform/content.h"
#include "platform/navigation.h"
#include "ui/notices.h"

namespace pa {

void registerAiTypes(TypeRegistry& t) {
    // The one asset here: farm areas and workers point to it and find each other through it, while
    // the rest are components that sit on objects.
    t.asset<AIActivityAreas>("AIActivityAreas");
    t.component<AIActivityArea>("AIActivityArea");
    t.component<AIFarmer>("AIFarmer");
    t.component<NavMeshSurface>("NavMeshSurface");
    t.component<Wander>("Wander");
    t.component<Evade>("Evade");
    t.component<Trap>("Trap");
    t.component<FairyChase>("FairyChase");
    t.component<PandaTrigger>("PandaTrigger");
    t.component<PandaSaver>("PandaSaver");
    t.component<PandaCrowd>("PandaCrowd");
    t.component<AIChopper>("AIChopper");
    t.component<AIWizard>("AIWizard");
    t.component<ChoppingState>("ChoppingState");
    t.component<SawingState>("SawingState");
    t.component<ChasingState>("ChasingState");
    t.component<AIChopperPileSaver>("AIChopperPileSaver");
}

}  // namespace pa
