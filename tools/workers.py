"""Workers hired for a while by a rewarded advert: choppers on the wood and stone islands,
the wizard on the magic island. islands.py places them; each is built here from the farmer's
own model (content/templates/player.json), so they look like pandas of the same family.
"""
import copy
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PLAYER = os.path.join(ROOT, "content", "templates", "player.json")
GOLD = "#F2B632"


def _model(prefix, drop=("Hat",)):
    """A copy of the farmer's model with its ids made the worker's own."""
    with open(PLAYER) as f:
        player = json.load(f)["templates"][0]
    parts = {c["name"]: c for c in player.get("children", [])}
    model = copy.deepcopy(parts["Model"])
    shadow = copy.deepcopy(parts.get("Shadow"))

    def own(i):
        return prefix + i[0].upper() + i[1:]

    def walk(o):
        if "id" in o:
            o["id"] = own(o["id"])
        o["children"] = [walk(c) for c in o.get("children", []) if c.get("name") not in drop]
        return o
    model = walk(model)

    # references inside the copy follow their objects' new ids
    ids = set()

    def gather(o):
        if "id" in o:
            ids.add(o["id"])
        for c in o.get("children", []):
            gather(c)
    gather(model)

    def relink(v):
        if isinstance(v, str) and v.startswith("#") and len(v) > 1 and own(v[1:]) in ids:
            return "#" + own(v[1:])
        if isinstance(v, list):
            return [relink(x) for x in v]
        if isinstance(v, dict):
            return {k: relink(x) for k, x in v.items()}
        return v
    return relink(model), shadow


def _find(o, name):
    if o.get("name") == name:
        return o
    for c in o.get("children", []):
        hit = _find(c, name)
        if hit:
            return hit
    return None


def _has_id(o, oid):
    return o.get("id") == oid or any(_has_id(c, oid) for c in o.get("children", []))


def _bubble(h, oid, text, icon):
    """The offer over the worker's head: tap to hire for an advert."""
    return h.obj("Bubble", oid=f"{oid}Bubble", children=[
        h.obj("Bubble Canvas", components=[{"type": "UiCanvas", "sortOrder": -1}], children=[
            h.obj("Bubble Panel", components=[
                h.rect((0, 0), (0.5, 1), (0, 0), (300, 120)),
                # its target named, so placing it each frame walks no parents to find it
                {"type": "WorldAnchor", "_target": f"#{oid}Bubble", "_offset": [0, 2.5, 0]},
            ], children=[
                h.obj("Hire", components=[
                    h.rect((0, 0), (0.5, 0.5), (0, 0), (0, 0), anchor_max=(1, 1)),
                    h.button("", GOLD, 34, [{"target": f"#{oid}", "operation": "WatchVideo"}]),
                ]),
                h.obj("Icon", components=[h.rect((0, 0.5), (0, 0.5), (14, 0), (80, 80)), {"type": "Image", "icon": icon}]),
                h.obj("Text", components=[h.rect((0, 0.5), (0, 0.5), (100, 0), (190, 90)),
                                          h.label(text, 34, "#FFFFFF", align=0, outline=3)]),
            ]),
        ]),
    ])


def _pile(h, oid, slots, color):
    """What the worker carries on its back, slot by slot."""
    return h.obj("Back", (0, 0.62, -0.36), children=[
        h.obj("Pile", oid=f"{oid}Pile", components=[{"type": "ItemStack"}], children=[
            h.obj(f"Piece {i}", (0, 0.07 + 0.13 * (i // 3), -0.13 + 0.13 * (i % 3)), components=[
                {"type": "StackItem"},
                h.mesh("Cylinder", color, size=(0.3, 0.12, 0.12), rotation=(0, 0, 90)),
            ]) for i in range(slots)
        ]),
    ])


def chopper(h, name, oid, pos, chop, deliver, ad_position, piece_color, capacity=12, offer="Chopper"):
    """A chopper working the chopping spot `chop` and delivering to `deliver` (ids)."""
    model, shadow = _model(oid)
    head = _find(model, "Head")
    if head is not None:  # a hard hat marks the hired hands
        head.setdefault("children", []).append(h.obj("Hard Hat", (0, 0.46, 0), [
            h.mesh("Sphere", "#F08A3C", size=(0.6, 0.34, 0.58)),
            h.mesh("Cylinder", "#F08A3C", offset=(0, -0.06, 0.05), size=(0.7, 0.04, 0.7)),
        ]))
    hand = oid + "Hand"
    return h.obj(name, pos, oid=oid, tag="Worker", components=[
        {"type": "Collider", "shape": "Capsule", "center": [0, 0.8, 0], "radius": 0.35, "height": 1.6, "dynamic": True},
        {"type": "Animator"},
        {"type": "ProceduralCharacterAnimation", "walkSwing": 35, "stepsPerUnit": 1.6, "bobHeight": 0.04,
         "referenceSpeed": 3.5},
        {"type": "ThirdPersonController", "cameraControl": False, "MoveSpeed": 3.5, "RotationSmoothTime": 0.12,
         "SpeedChangeRate": 10, "Gravity": -15, "groundPlaneFallback": True},
        {"type": "ChoppingAnimationController", "axe": f"#{oid}ToolAxe", "pickAxe": f"#{oid}ToolPick",
         "hammer": f"#{oid}ToolHammer", "treeMask": 256},
        {"type": "ChoppingState"},
        {"type": "SawingState"},
        {"type": "AIChopper", "AIBubbleCanvas": f"#{oid}Bubble", "choppingActivityArea": f"#{chop}",
         "sawingActivityArea": f"#{deliver}", "_stack": f"#{oid}Pile", "activityLocation": "@Chopping/ActivityLocation",
         "stackCapacity": capacity, "analytic_ad_position_name": ad_position},
        {"type": "AIChopperPileSaver", "_saveId": f"Chopper/{oid}"},
    ], children=[c for c in (shadow, model) if c] + [_pile(h, oid, capacity, piece_color),
                                                     _bubble(h, oid, offer + "\n5 min", "Axe")])


def wizard(h, oid, pos, area):
    """The wizard of the magic area; its orb and fairy are found in the area."""
    model, shadow = _model(oid)
    head = _find(model, "Head")
    if head is not None:
        head.setdefault("children", []).append(h.obj("Wizard Hat", (0, 0.44, 0), [
            h.mesh("Cone", "#6A4FB5", offset=(0, 0.3, 0), size=(0.5, 0.7, 0.5)),
            h.mesh("Cylinder", "#6A4FB5", size=(0.8, 0.04, 0.8)),
            h.mesh("Sphere", GOLD, offset=(0.08, 0.3, 0.18), size=(0.08, 0.08, 0.08)),
        ]))
    return h.obj("Wizard", pos, oid=oid, tag="Worker", components=[
        {"type": "Collider", "shape": "Capsule", "center": [0, 0.8, 0], "radius": 0.35, "height": 1.6, "dynamic": True},
        {"type": "Animator"},
        {"type": "ProceduralCharacterAnimation", "walkSwing": 35, "stepsPerUnit": 1.6, "bobHeight": 0.04,
         "referenceSpeed": 3},
        {"type": "ThirdPersonController", "cameraControl": False, "MoveSpeed": 3, "RotationSmoothTime": 0.12,
         "SpeedChangeRate": 10, "Gravity": -15, "groundPlaneFallback": True},
        dict({"type": "ChoppingAnimationController", "treeMask": 256},
             **({"wand": f"#{oid}ToolWand"} if _has_id(model, f"{oid}ToolWand") else {})),
        {"type": "ChoppingState"},
        {"type": "ChasingState", "moveSpeed": 5},
        dict({"type": "AIWizard", "AIBubbleCanvas": f"#{oid}Bubble"},
             **({"choppingActivityArea": f"#{area}"} if area else {})),
    ], children=[c for c in (shadow, model) if c] + [_bubble(h, oid, "Wizard\n5 min", "Star")])
