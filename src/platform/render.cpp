/*
 * Turns scene components into the data of a frame: one camera and a list of draw items. Renderers
 * and virtual cameras add themselves to a scene registry when enabled and leave it when disabled.
 * CameraBrain picks a virtual camera from that registry, has it evaluated for the screen's aspect
 * and blends when the choice changes, while collectRenderers walks the renderer registry and
 * appends to the frame.
 */
#include "platform/render.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace pa {

void MeshRenderer::SetFloat(const std::string& name, float value) {
    if (name == "_Emission") params.x = value;
    else if (name == "_Offset") params.y = value;
    else if (name == "_Blend") params.z = value;
    floats_[name] = value;
}

float MeshRenderer::GetFloat(const std::string& name) const {
    // A value stored by SetFloat wins; params answers only for a mapped name that was never set
    // that way.
    auto it = floats_.find(name);
    if (it != floats_.end()) return it->second;
    if (name == "_Emission") return params.x;
    if (name == "_Offset") return params.y;
    if (name == "_Blend") return params.z;
    return 0;
}

gfx::Camera VirtualCamera::evaluate(float aspect) const {
    gfx::Camera c;
    c.fovYDegrees = fovY;
    float back = 1.0f;
    if (aspect > 0 && std::isfinite(aspect) && referenceAspect > 0 && aspect < referenceAspect) {
        // the horizontal extent is distance x tan(fov/2) x aspect: keep it at the reference
        const float need = std::pow(referenceAspect / aspect, std::isfinite(widthKeep) ? std::clamp(widthKeep, 0.0f, 1.0f) : 1.0f);
        const float t0 = std::tan(glm::radians(std::clamp(fovY, 5.0f, 150.0f)) * 0.5f);
        const float tMax = std::tan(glm::radians(std::clamp(std::max(maxFovY, fovY), 5.0f, 150.0f)) * 0.5f);
        const float t = std::min(t0 * need, tMax);
        c.fovYDegrees = glm::degrees(2.0f * std::atan(t));
        // Distance makes up what the capped angle cannot. With fovY 38, maxFovY 50, widthKeep 1
        // and a 9:16 screen against 16:9, need is 3.16, t stops at 0.466 and back is about 2.33;
        // below the cap it is 1.
        back = need * t0 / t;
    }
    GameObject* target = follow.get();
    glm::vec3 focus = target ? target->position() : object().position();
    // a fixed camera (no target) only widens its view
    c.position = target ? focus + followOffset * back : object().position();
    if (lookAtTarget && target) {
        glm::vec3 dir = glm::normalize(focus - c.position);
        c.rotation = glm::quatLookAtRH(dir, glm::vec3(0, 1, 0));
    } else {
        c.rotation = object().rotation();
    }
    return c;
}

gfx::Camera CameraBrain::update(Scene& scene, float dt, float aspect) {
    VirtualCamera* best = nullptr;
    if (!cameras_ || camerasOf_ != scene.structureVersion()) {
        cameras_ = &scene.registry(VirtualCamera::kRegistry);
        camerasOf_ = scene.structureVersion();
    }
    for (Component* c : *cameras_) {
        auto* v = static_cast<VirtualCamera*>(c);
        // On equal priority the earlier list entry wins, and onDisable can change that order.
        if (!best || v->priority > best->priority) best = v;
    }
    if (!best) return current_;
    if (best != live_.get()) {
        bool first = !live_;
        // Starting from the view last shown, even one in mid-blend, keeps an interrupted blend
        // from jumping. With no live camera before, the view cuts straight to the new one.
        from_ = current_;
        live_ = best;
        blendTotal_ = blendLeft_ = first ? 0.0f : best->blendTime;
    }
    gfx::Camera target = best->evaluate(aspect);
    if (blendLeft_ > 0) {
        blendLeft_ = std::max(0.0f, blendLeft_ - dt);
        float t = blendTotal_ > 0 ? 1.0f - blendLeft_ / blendTotal_ : 1.0f;
        // Eases both ends: a quarter of the way through, t becomes about 0.16.
        t = t * t * (3 - 2 * t);
        // Copies the fields that are not blended, such as the clip planes and layer mask, from the
        // new camera at once.
        current_ = target;
        current_.position = glm::mix(from_.position, target.position, t);
        current_.rotation = glm::slerp(from_.rotation, target.rotation, t);
        current_.fovYDegrees = glm::mix(from_.fovYDegrees, target.fovYDegrees, t);
    } else {
        current_ = target;
    }
    return current_;
}

void VirtualCamera::onEnable() {
    auto& list = scene().registry(kRegistry);
    listIndex_ = list.size();
    list.push_back(this);
}

void VirtualCamera::onDisable() {
    auto& list = scene().registry(kRegistry);
    if (listIndex_ >= list.size() || list[listIndex_] != this) return;
    auto* last = static_cast<VirtualCamera*>(list.back());
    // Removing A from [A, B, C] gives [C, B], so C's stored index must become 0. For the last
    // entry this is a harmless self-assignment before the pop.
    list[listIndex_] = last;
    last->listIndex_ = listIndex_;
    list.pop_back();
}

void MeshRenderer::onEnable() {
    auto& list = scene().registry(kRegistry);
    listIndex_ = list.size();
    list.push_back(this);
}

void MeshRenderer::onDisable() {
    auto& list = scene().registry(kRegistry);
    if (listIndex_ >= list.size() || list[listIndex_] != this) return;
    auto* last = static_cast<MeshRenderer*>(list.back());
    list[listIndex_] = last;
    last->listIndex_ = listIndex_;
    list.pop_back();
}

void collectRenderers(Scene& scene, gfx::Frame& frame) {
    // a live renderer is enabled on an active object; renderers of one object mostly stand together
    const GameObject* last = nullptr;
    glm::mat4 world{1.0f};
    for (Component* c : scene.registry(MeshRenderer::kRegistry)) {
        auto* r = static_cast<MeshRenderer*>(c);
        const GameObject* o = &r->object();
        if (o->destroyPending()) continue;
        if (r->color.a <= 0.0f) continue;  // faded out: nothing to draw
        if (o != last) {
            world = o->worldMatrix();
            last = o;
        }
        gfx::DrawItem d;
        d.mesh = r->mesh;
        // Applied right to left: size, rotation, offset, then the object's world matrix, so size
        // never stretches the offset.
        d.model = glm::scale(glm::translate(world, r->offset) * glm::mat4_cast(r->rotation), r->size);
        d.color = r->color;
        d.color2 = r->color2;
        d.params = r->params;
        // The mask keeps the shift within 32 bits; layer 33 shares the bit of layer 1.
        d.layer = 1u << (r->renderLayer & 31);
        d.castShadow = r->castShadow;
        frame.items.push_back(d);
    }
}

void registerRenderTypes(TypeRegistry& types) {
    types.component<MeshRenderer>("MeshRenderer");
    types.component<VirtualCamera>("VirtualCamera");
}

}  // namespace pa
