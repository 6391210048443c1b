/*
 * Takes a plot from Empty to Planted to Grown and back, keeping seed, crop, effects and inventory
 * in step. Farm() schedules Planting(), while Grow() and Release() act at once; each refuses a
 * plot in the wrong state. A harvest empties the plot before its animation ends, so the plot can
 * be replanted while the old crop is still in the air; late callbacks compare _epoch to notice
 * this. Produce cut for the player waits in _pendingProduce until Collect() or flushProduce() pays
 * it. The bamboo plot swaps its plant for a bundle around the same steps.
 */
#include "farming/plant_area.h"

#include <algorithm>
#include <cmath>

#include "economy/resource_basket.h"
#include "farming/farm_activities.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/tween.h"
#include "ui/audio_manager.h"
#include "ui/vibration_manager.h"

namespace pa {

namespace {
glm::quat eulerDeg(float x, float y, float z) { return glm::quat(glm::radians(glm::vec3(x, y, z))); }
void show(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->setActive(on);
}
}  // namespace

// ---- TextureBlendEffect ----

void TextureBlendEffect::onCreate() {
    if (!_renderer) _renderer = object().get<MeshRenderer>();
}

void TextureBlendEffect::set(float t) {
    if (MeshRenderer* r = _renderer.get()) r->SetFloat(kParameter, t);
}

void TextureBlendEffect::Play(float duration) {
    // An earlier blend would go on writing the same shader parameter.
    stopRoutines("Blend");
    if (duration <= 0) {
        set(1.0f);
        return;
    }
    startRoutine(Blend(duration), "Blend");
}

Routine TextureBlendEffect::Blend(float duration) {
    // Rounds up to whole steps. The small offset absorbs float error: a quotient of 3.00001 gives
    // 3 steps, not 4.
    const int n = int(std::ceil(duration / kStep - 1e-4f));
    for (int i = 0; i < n; ++i) {
        set(float(i) / float(n));
        co_await Wait::seconds(kStep);
    }
    set(1.0f);
}

void TextureBlendEffect::Reset() {
    stopRoutines("Blend");
    set(0.0f);
}

// ---- PlantArea ----

void PlantArea::onCreate() {
    // The saved record may set the state before the first frame; the look follows it then.
    if (GameObject* s = slice.get()) {
        // The rest pose is taken before any planting moves the seed; Planting() puts the seed back
        // to it.
        _seedScale = s->localScale();
        _seedRestPosition = s->localPosition();
    }
    if (GameObject* p = plant.get()) _cropRestPosition = p->localPosition();
}

void PlantArea::onStart() {
    _farmingActivity = object().getInParent<FarmingActivity>(true);
    if (_mushroomGroups && plant && services().engine) {
        if (const Template* t = _mushroomGroups->RandomObject()) {
            const float turn = float(services().random.rangeInt(0, 360));
            if (GameObject* crop = services().engine->instantiate(t, plant->position(), eulerDeg(0, turn, 0), plant.get())) {
                // Set again after creation, so the crop sits at the plant's origin at full size
                // whatever pose it was created with.
                crop->setLocalPosition(glm::vec3(0));
                crop->setLocalScale(glm::vec3(1));
                crop->setLocalRotation(eulerDeg(0, turn, 0));
            }
        }
    }
    // Collected after the random crop is created, so that effects on that crop are included.
    _effects.clear();
    for (PlantGrowingEffect* e : object().getAllInChildren<PlantGrowingEffect>(true)) _effects.emplace_back(e);
    if (GameObject* s = slice.get()) {
        // One factor for x and y keeps the seed's outline in proportion; z stays as it was. The
        // result is stored in _seedScale, so later plantings grow to the same size.
        const float r = services().random.range(0.7f, 1.0f);
        _seedScale = glm::vec3(r * _seedScale.x, r * _seedScale.y, _seedScale.z);
        s->setLocalScale(_seedScale);
        if (_randomRotation) s->setRotation(eulerDeg(-90, 0, float(services().random.rangeInt(0, 360))));
    }
    _setUp = true;
    // Comes last because it plays or resets the effects gathered above.
    ShowState();
}

void PlantArea::ShowState() {
    switch (state) {
    case GroundState::Grown:
        show(plant, true);
        if (GameObject* p = plant.get()) p->setLocalScale(glm::vec3(1));
        show(slice, _showSliceOnGrow);
        // Zero duration jumps a texture blend straight to its end: a plot that starts out grown
        // does not grow again.
        playEffects(0);
        break;
    case GroundState::Planted:
        show(plant, false);
        show(slice, true);
        resetEffects();
        break;
    default:
        show(plant, false);
        show(slice, false);
        resetEffects();
        break;
    }
}

void PlantArea::setState(GroundState s) {
    state = s;
    // The state alone cannot tell two harvests apart: Empty, Planted, Grown and Empty again ends
    // where it began, but with _epoch three higher.
    ++_epoch;
}

void PlantArea::playSound(const std::string& name, bool oneShot) {
    if (name.empty()) return;
    if (AudioManager* a = AudioManager::Instance(services(), &scene())) a->PlaySound(name, oneShot);
}

void PlantArea::resetEffects() {
    for (auto& e : _effects)
        if (PlantGrowingEffect* f = e.get()) f->Reset();
}

void PlantArea::playEffects(float duration) {
    for (auto& e : _effects)
        if (PlantGrowingEffect* f = e.get()) f->Play(duration);
}

// Either source will do: slices prepaid in the farming activity or the resource in the inventory.
// A missing one counts as zero.
bool PlantArea::HasSeed() const {
    const FarmingActivity* farming = _farmingActivity.get();
    const int32_t prepaid = farming ? farming->slicesInventory : 0;
    const int64_t held = _inventory ? _inventory->GetCount(_consumedResource) : 0;
    return held > 0 || prepaid > 0;
}

// _planting keeps its id after the routine has ended, so the scene is asked as well.
bool PlantArea::plantingPending() const { return _planting && scene().isRoutineRunning(_planting); }

void PlantArea::Farm(Ref<GameObject> hand, float delay, bool isAI) {
    // Workers ask every frame while they stand by an empty plot: one planting per plot, the earliest.
    if (state != GroundState::Empty || !HasSeed()) return;
    const double due = scene().time() + double(std::max(0.0f, delay));
    if (plantingPending()) {
        // With a planting due at 10.10, a request at 10.02 with 0.10 delay (10.12) is dropped, and
        // one with 0.05 (10.07) replaces it. Restarting on each request would push the planting
        // back frame after frame.
        if (_plantingDue <= due) return;
        stopRoutine(_planting);
    }
    _planting = 0;
    _plantingDue = due;
    const RoutineId id = startRoutine(Planting(std::move(hand), delay, isAI), "Farm");
    // A planting without delay can be over by the time startRoutine() returns; its id is then not
    // kept.
    if (scene().isRoutineRunning(id)) _planting = id;
}

Routine PlantArea::Planting(Ref<GameObject> hand, float delay, bool isAI) {
    if (delay > 0) co_await Wait::seconds(delay);
    // Checked again after the wait: the plot may have been planted, or the last seed used
    // elsewhere, in the meantime.
    if (state != GroundState::Empty) co_return;
    FarmingActivity* farming = _farmingActivity.get();
    if (!HasSeed()) co_return;

    // Pays out the last harvest now, because Grow() kills the crop's tweens and the Collect() at
    // their end may not come. A Collect() that still comes finds nothing pending and pays nothing
    // twice.
    flushProduce();
    auto& tw = scene().tweens();
    if (GameObject* s = slice.get()) {
        tw.kill(s);  // a harvest shrink still running must not fight the new seed
        s->setLocalPosition(_seedRestPosition);
        const glm::vec3 full = _seedScale;
        s->setLocalScale(full * 0.5f);
        if (_animationCurveSO) {
            Ref<GameObject> ref(s);
            startRoutine(_animationCurveSO->DoAnimation(
                             std::function<void(glm::vec3)>([ref](glm::vec3 v) {
                                 if (GameObject* o = ref.get()) o->setLocalScale(v);
                             }),
                             full * 0.5f, full, kSeedPopSeconds),
                         "SeedPop");
        } else {
            tw.scale(s, full, kSeedPopSeconds).ease(Ease::OutBack);
        }
        // Read while the seed is at its rest position and before it jumps to the hand: this is
        // where the flight ends.
        const glm::vec3 end = s->position();
        if (GameObject* h = hand.get()) s->setPosition(h->position());
        // The tween can outlive the plot, so its callback holds a Ref and looks the plot up again.
        Ref<PlantArea> self(this);
        Ref<GameObject> dust = _dust;
        std::string drop = isAI ? std::string() : _dropSound;
        tw.move(s, end, kSeedFlightSeconds).ease(Ease::InOutCubic).onComplete([self, dust, drop] {
            PlantArea* p = self.get();
            // A plot already watered when the seed lands gets neither dust nor sound.
            if (!p || p->state != GroundState::Planted) return;
            show(dust, true);
            p->playSound(drop, false);
        });
        s->setActive(true);
    }
    setState(GroundState::Planted);
    show(plant, false);
    // Prepaid slices go first; one planting uses one seed from one source.
    if (farming && farming->slicesInventory > 0)
        --farming->slicesInventory;
    else if (_inventory)
        _inventory->AddResource(_consumedResource, -1);
    resetEffects();
}

void PlantArea::Grow(bool isAI) {
    (void)isAI;  // the pop feedback needs blend-shape crops, which this renderer has none of
    if (state != GroundState::Planted) return;
    GameObject* crop = plant.get();
    if (crop) {
        // The last harvest may still be animating this same crop object. The spin has its own key
        // and the growth its own routine, so each must be stopped separately.
        scene().tweens().kill(crop);
        removeSpinner();
        stopRoutines("CropGrow");
        crop->setLocalPosition(_cropRestPosition);
        crop->setLocalRotation(glm::quat(1, 0, 0, 0));
        // The flight to the UI may have left the crop on kFlightLayer.
        setCropLayer(0);
        crop->setActive(true);
        crop->setLocalScale(glm::vec3(0));
        if (_animationCurveSO) {
            Ref<GameObject> ref(crop);
            startRoutine(_animationCurveSO->DoAnimation(
                             std::function<void(glm::vec3)>([ref](glm::vec3 v) {
                                 if (GameObject* o = ref.get()) o->setLocalScale(v);
                             }),
                             glm::vec3(0), glm::vec3(1), kGrowSeconds),
                         "CropGrow");
        } else {
            scene().tweens().scale(crop, glm::vec3(1), kGrowSeconds).ease(Ease::OutBack);
        }
    }
    playEffects(kGrowSeconds);
    show(slice, _showSliceOnGrow);
    // The plot counts as Grown at once, so it can be cut while the crop is still scaling up.
    setState(GroundState::Grown);
}

void PlantArea::Release(ResourceBasket* basket) {
    if (state != GroundState::Grown) return;
    if (!basket) {
        VibrationManager::Haptic(services());
        _playedPop = false;
        playSound(_cutSound, true);
        // Raised before the animation starts, because without a crop PlayReleaseAnimation() calls
        // Collect() straight away.
        ++_pendingProduce;
        PlayReleaseAnimation();
        setState(GroundState::Empty);
    } else {
        // The basket is asked first: when it refuses, nothing has changed and the plot stays
        // Grown.
        if (!basket->AddResources(1)) return;  // no room: the crop waits for a later round
        // Set before the flight starts, as PlayBasketAnimation() passes on the current _epoch. The
        // branch above animates first, so PlayReleaseAnimation() has to add one.
        setState(GroundState::Empty);
        PlayBasketAnimation(basket);
    }
    show(_dust, false);
}

void PlantArea::addSpinner() {
    GameObject* crop = plant.get();
    if (!crop) return;
    Ref<GameObject> ref(crop);
    // The spin is added to the rotation the crop has now; it loops until removeSpinner().
    const glm::quat base = crop->localRotation();
    scene()
        .tweens()
        .value(life(), &_spinKey, 0.0f, 360.0f, 0.6f,
               [ref, base](float deg) {
                   if (GameObject* o = ref.get()) o->setLocalRotation(base * eulerDeg(0, deg, 0));
               })
        .ease(Ease::Linear)
        .loops(-1);
}

// Killing by _spinKey ends the spin and leaves the crop's move and scale tweens running.
void PlantArea::removeSpinner() { scene().tweens().kill(&_spinKey); }

void PlantArea::setCropLayer(int layer) {
    GameObject* crop = plant.get();
    if (!crop) return;
    for (MeshRenderer* r : crop->getAllInChildren<MeshRenderer>(true)) r->renderLayer = layer;
}

void PlantArea::SetupPlantForAnimation() { addSpinner(); }

void PlantArea::ResetPlant(glm::vec3 startPosition) {
    if (GameObject* crop = plant.get()) crop->setPosition(startPosition);
}

void PlantArea::ResetPlot() {
    show(slice, false);
    show(plant, false);
    resetEffects();
    setCropLayer(0);
}

void PlantArea::PlayReleaseAnimation() {
    GameObject* crop = plant.get();
    auto& tw = scene().tweens();
    const uint64_t epoch = _epoch + 1;  // the state this harvest leaves: Empty
    Ref<PlantArea> self(this);
    if (_showSliceOnGrow) {
        if (GameObject* s = slice.get()) {
            const glm::vec3 back = s->localScale();
            Ref<GameObject> ref(s);
            tw.scale(s, glm::vec3(0), 0.4f).onComplete([self, ref, back, epoch] {
                PlantArea* p = self.get();
                GameObject* o = ref.get();
                if (!p || !o || p->_epoch != epoch) return;  // replanted meanwhile: keep the new seed
                // Hidden before its scale is put back, so the seed does not flash at full size.
                o->setActive(false);
                o->setLocalScale(back);
            });
        }
    }
    if (!crop) {
        Collect(object().position(), epoch);
        return;
    }
    const glm::vec3 start = crop->position();
    const glm::vec3 s = crop->localScale();
    // Squash until 0.1 s, stretch and rise from 0.15 s, settle from 0.45 s, spin from 0.5 s while
    // the crop bobs in passes of 0.25 s; the end of the bobbing leads to Collect().
    tw.scale(crop, glm::vec3(s.x, 0.25f, s.z), 0.1f);
    tw.scale(crop, glm::vec3(s.x, 1.25f, s.z), 0.25f).delay(0.15f);
    tw.move(crop, start + glm::vec3(0, 1.0f, 0), 0.3f).delay(0.15f);
    tw.scale(crop, glm::vec3(s.x, 1.0f, s.z), 0.05f).delay(0.45f).onComplete([self] {
        if (PlantArea* p = self.get()) p->addSpinner();
    });
    tw.move(crop, start + glm::vec3(0, 1.25f, 0), 0.25f)
        .delay(0.5f)
        .loops(4, LoopMode::Yoyo)
        .onComplete([self, start, epoch] {
            if (PlantArea* p = self.get()) p->Collect(start, epoch);
        });
}

// Pays the waiting produce in one go and clears the count; safe to repeat, since a second call
// finds zero.
void PlantArea::flushProduce() {
    if (_pendingProduce <= 0) return;
    if (_inventory) _inventory->AddResource(_producedResource, _pendingProduce);
    _pendingProduce = 0;
}

void PlantArea::Collect(glm::vec3 start, uint64_t epoch) {
    // Zero here means flushProduce() has already paid for this crop.
    if (_pendingProduce > 0) {
        --_pendingProduce;
        if (_inventory) _inventory->AddResource(_producedResource, 1);
    }
    removeSpinner();
    GameObject* crop = plant.get();
    // After a replanting the crop belongs to the new cycle, so the flight to the UI is skipped.
    if (!crop || _epoch != epoch) {
        Landed(start, epoch);
        return;
    }
    setCropLayer(kFlightLayer);
    Ref<GameObject> ref(crop);
    // Shrinks to half size on the way and returns to full size for the next use.
    scene().tweens().scale(crop, glm::vec3(0.5f), 0.5f).onComplete([ref] {
        if (GameObject* o = ref.get()) o->setLocalScale(glm::vec3(1));
    });
    Ref<PlantArea> self(this);
    auto done = [self, start, epoch] {
        if (PlantArea* p = self.get()) p->Landed(start, epoch);
    };
    // Without a UI animation the landing follows at once.
    if (_movetoUIAnimation)
        startRoutine(_movetoUIAnimation->MoveToUI(Ref<GameObject>(crop), 0.45f, _producedResource, 0.0f, done),
                     "MoveToUI");
    else
        done();
}

void PlantArea::Landed(glm::vec3 start, uint64_t epoch) {
    if (_epoch != epoch) {
        // Replanted while the crop was away: only put the crop back, the new state keeps its look.
        if (GameObject* crop = plant.get(); crop && state != GroundState::Grown) {
            scene().tweens().kill(crop);
            crop->setActive(false);
            crop->setLocalPosition(_cropRestPosition);
        }
        setCropLayer(0);
        return;
    }
    ResetPlant(start);
    ResetPlot();
}

void PlantArea::PlayBasketAnimation(ResourceBasket* basket) {
    if (!basket) return;
    // The flight starts at the crop, or at the plot itself when there is no crop.
    startRoutine(BasketFlight(plant ? plant->position() : object().position(), Ref<ResourceBasket>(basket), _epoch),
                 "BasketFlight");
}

Routine PlantArea::BasketFlight(glm::vec3 start, Ref<ResourceBasket> basket, uint64_t epoch) {
    SetupPlantForAnimation();
    const float duration = 0.5f;
    float t = 0;
    while (t < duration) {
        ResourceBasket* b = basket.get();
        GameObject* crop = plant.get();
        // Leaves the loop rather than the routine: the spin must still be removed and the crop put
        // back.
        if (!b || !crop || _epoch != epoch) break;
        const float k = t / duration;
        const float v = basketAnimationCurve ? basketAnimationCurve->Evaluate(k) : k;
        const float h = basketHeightAnimationCurve ? basketHeightAnimationCurve->Evaluate(k) : 0.0f;
        // Read again each frame, so the crop follows a basket that moves.
        const glm::vec3 end = b->object().position();
        // Without curves the path is a straight line: at 0.25 s the crop is halfway. A height
        // value of 1 lifts it 2 units.
        crop->setPosition(start + (end - start) * v + glm::vec3(0, 2.0f * h, 0));
        co_await Wait::frame();
        t += scene().dt();
    }
    removeSpinner();
    Landed(start, epoch);
}

void PlantArea::onSave() {
    // Produce whose animation is still running would otherwise be missing from the saved
    // inventory.
    flushProduce();
}

// The animations end with the plot, so what they had yet to pay is paid here.
void PlantArea::onDestroy() { flushProduce(); }

// ---- BambooPlantArea ----

BambooPlant* BambooPlantArea::bamboo() const {
    GameObject* crop = plant.get();
    return crop ? crop->getInChildren<BambooPlant>(true) : nullptr;
}

void BambooPlantArea::convertToBundle() {
    BambooPlant* b = bamboo();
    if (!b) return;
    if (GameObject* p = b->plant.get()) scene().tweens().scale(p, glm::vec3(0), 0.25f);
    if (GameObject* s = b->stack.get()) {
        s->setActive(true);
        scene().tweens().scale(s, glm::vec3(1), 0.25f);
    }
}

// Reached on the way to a basket; PlayReleaseAnimation() is the player's way. Both turn the plant
// into a bundle, and a harvest takes one of the two.
void BambooPlantArea::SetupPlantForAnimation() {
    PlantArea::SetupPlantForAnimation();
    convertToBundle();
}

void BambooPlantArea::PlayReleaseAnimation() {
    convertToBundle();
    PlantArea::PlayReleaseAnimation();
}

void BambooPlantArea::ResetPlant(glm::vec3 startPosition) {
    PlantArea::ResetPlant(startPosition);
    if (BambooPlant* b = bamboo()) {
        if (GameObject* p = b->plant.get()) {
            // A short flight could end while convertToBundle() is still scaling; its tweens would
            // overwrite the sizes set here.
            scene().tweens().kill(p);
            p->setLocalScale(glm::vec3(1));
        }
        if (GameObject* s = b->stack.get()) {
            scene().tweens().kill(s);
            // The stack is shrunk to nothing, so the next convertToBundle() grows it from zero
            // again.
            s->setLocalScale(glm::vec3(0));
        }
    }
}

}  // namespace pa
