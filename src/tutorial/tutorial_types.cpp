/*
 * Registers the tutorial's types with the type registry, each under a string equal to its class
 * name: the channel as an asset, the guides, waypoints and tasks as components.
 */
#include "tutorial/tutorial_types.h"

#include "core/tutorial_channel.h"
#include "tutorial/task_list.h"
#include "tutorial/tutorial.h"

namespace pa {

void registerTutorialTypes(TypeRegistry& t) {
    t.asset<TutorialChannel>("TutorialChannel");
    t.component<Tutorial>("Tutorial");
    t.component<WaypointController>("WaypointController");
    t.component<Waypoint>("Waypoint");
    t.component<WaypointControllerSetter>("WaypointControllerSetter");
    t.component<Task>("Task");
    t.component<TaskList>("TaskList");
    t.component<TaskAdder>("TaskAdder");
}

}  // namespace pa
