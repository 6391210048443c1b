/*
 * Registers the skin and vehicle classes with the type registry: the catalogue entry and its
 * container as assets, the rest as components. Nothing is created here.
 */
#include "skins/skins_types.h"

#include "skins/character_skin.h"
#include "skins/skin_ui.h"
#include "skins/vehicles.h"

namespace pa {

void registerSkinTypes(TypeRegistry& t) {
    // The string is separate from the class name, so renaming a class leaves its registered name
    // unchanged until the string is edited too.
    t.asset<CharacterSkin>("CharacterSkin");
    t.asset<SkinsContainer>("SkinsContainer");
    t.component<SkinsController>("SkinsController");
    t.component<SkinLoader>("SkinLoader");
    t.component<LoadOrWatchCharacterSkin>("LoadOrWatchCharacterSkin");
    t.component<SkinPanalUI>("SkinPanalUI");
    t.component<LoadCharacterSkins>("LoadCharacterSkins");
    t.component<SkinsUI>("SkinsUI");
    t.component<OpenHeroAndVehicleUI>("OpenHeroAndVehicleUI");
    t.component<SkinStore>("SkinStore");
    t.component<RendererActivator>("RendererActivator");
    t.component<VehiclesOnPlayer>("VehiclesOnPlayer");
    t.component<VehicleSpeed>("VehicleSpeed");
    t.component<VehicleInScene>("VehicleInScene");
    t.component<LoadOneCharacterSkins>("LoadOneCharacterSkins");
    t.component<LoadOrWatchVehicleSkin>("LoadOrWatchVehicleSkin");
    t.component<VehicleInSceneUIManager>("VehicleInSceneUIManager");
}

}  // namespace pa
