#pragma once
// What the farmer's tools act on. Stations (trees, rocks, ice) and fields implement these,
// so the tool animations reach them without knowing those folders.
#include <cstdint>

#include "platform/object.h"
#include "platform/variables.h"

namespace pa {

// What a hit needs to know of a hired worker: its own pile, not the player's inventory.
class IAIChopper {
public:
    virtual ~IAIChopper() = default;
    virtual int32_t ChopStack() const = 0;
    virtual int32_t StackCapacity() const = 0;
    virtual Vector3Variable* ActivityLocation() const = 0;
    virtual void IncrementChopStack() = 0;
};

// A hired worker, as what it walks over sees it (a dropped mushroom is picked up by any).
class IWorker {
public:
    virtual ~IWorker() = default;
};

// Takes the hits of an axe, pickaxe or hammer.
class IChopTarget {
public:
    virtual ~IChopTarget() = default;
    // One hit; aiChopper is the hitting worker, or null for the player.
    virtual void Chop(IAIChopper* aiChopper) = 0;
};

// A field worked in three steps: an empty field is farmed (sown), a planted one watered,
// a grown one cut.
class IFieldTarget {
public:
    virtual ~IFieldTarget() = default;
    virtual bool IsEmptyField() const = 0;
    virtual bool IsPlantedField() const = 0;
    virtual bool IsGrownField() const = 0;
    // The player's work; hand is where the seeds fly from.
    virtual void FarmByPlayer(Ref<GameObject> hand, float delay) = 0;
    virtual void GrowByPlayer() = 0;
    virtual void ReleaseByPlayer() = 0;
};

}  // namespace pa
