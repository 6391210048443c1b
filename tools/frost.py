"""Frost Isle's ice field and magic circle, and the feeding pandas of Bamboo Isle: their
templates and the places that use them. islands.py calls these with make-island as h."""
import math

ICE, ICE2, FROST = "#8FD6EC", "#CDEFF8", "#9FD4EA"
ORB, FAIRY, WING = "#9B6BE8", "#FFE07A", "#F4F0FF"
ORB_LAYER = 8  # the tools' target layer: the hammer's and the wand's searches find it


def mushroom_cap(h, color, size=1.0):
    s = size
    return [
        h.mesh("Cylinder", "#F3E6CF", offset=(0, 0.09 * s, 0), size=(0.09 * s, 0.18 * s, 0.09 * s)),
        h.mesh("Sphere", color, offset=(0, 0.2 * s, 0), size=(0.3 * s, 0.16 * s, 0.3 * s)),
    ]


def ice_block_template(h):
    """A block of ice made of twelve pieces, with six frozen mushrooms inside (three shown)."""
    pieces = []
    k = 0
    for y in (0.25, 0.75, 1.25):
        for x in (-0.35, 0.35):
            for z in (-0.35, 0.35):
                col = ICE if (k % 3) else ICE2
                pieces.append(h.obj(f"Piece {k}", (x, y, z), [
                    h.mesh("RoundedBox", col, size=(0.68, 0.48, 0.68)),
                    {"type": "RigidBody", "size": [0.68, 0.48, 0.68], "mass": 1.0},
                    {"type": "Shatter"},
                ]))
                k += 1
    mushrooms = []
    spots = [(-0.45, 0.35, -0.72), (0.4, 0.55, -0.72), (-0.2, 0.85, -0.72), (0.45, 1.05, -0.72),
             (-0.72, 1.2, 0.1), (0.72, 0.45, 0.2)]
    for i, p in enumerate(spots):
        mushrooms.append(h.obj(f"Mushroom {i}", p, [
            {"type": "IceMushroom", "_animation": "@MoveToUI", "_resourceName": "Ice/Mushroom",
             "_onResourceProduced": "@OnResourceProduced"},
        ], children=[h.obj("Cap", components=mushroom_cap(h, "#5BA8E0", 1.2))], rotation=(0, 0, 20 - 8 * i)))
    return {"id": "Ice/Block", "name": "Ice Block", "position": [0, 0, 0], "components": [
        {"type": "Collider", "shape": "Sphere", "radius": 1.3, "center": [0, 0.8, 0], "isTrigger": True},
        {"type": "IceBlock", "inventory": "@Inventory", "producedResource": "Ice/Mushroom", "maxChopCount": 3,
         "timeToGrow": 6, "wholeObject": "#iceWhole", "shatteredObject": "#iceShattered",
         "objectCollider": "#iceSolid", "mushroomsCount": 3},
    ], "children": [
        h.obj("Whole", oid="iceWhole", components=[
            h.mesh("RoundedBox", ICE, offset=(0, 0.75, 0), size=(1.4, 1.5, 1.4)),
            h.mesh("RoundedBox", ICE2, offset=(-0.3, 1.2, -0.45), size=(0.25, 0.5, 0.6), castShadow=False),
        ]),
        h.obj("Shattered", oid="iceShattered", components=[
            {"type": "ShatteringController", "_shatteringLevels": [0.9, 0.3]},
        ], children=pieces),
        h.obj("Solid", oid="iceSolid", layer=ORB_LAYER, components=[
            {"type": "Collider", "shape": "Box", "size": [1.4, 1.5, 1.4], "center": [0, 0.75, 0]},
        ]),
    ] + mushrooms}


def fairy(h):
    """A fairy asleep in its orb: roams, runs and drops mushrooms once freed."""
    return h.obj("Fairy", (0, 0, 0), [
        {"type": "FairyMushroom", "playerSO": "@Player/Object", "resource": "$Magic/FairyDrop",
         "timeToRegainResources": 3, "resourcesCount": 3, "notification": "#fairyNotice",
         "_maxResourceGivingCount": 3, "_boundsCenter": [0, 0, 0], "_boundsSize": [7, 2, 6]},
        {"type": "Wander", "characterSpeed": 1.2, "wanderRange": 2.0, "arrivingTriggerDistanceSqr": 0.1,
         "waitTime": 1.5, "enabled": False},
        {"type": "Evade", "characterSpeed": 2.6, "enabled": False},
        {"type": "Trap", "_sleepEffect": "#fairySleep"},
        {"type": "FairyChase"},
    ], children=[
        h.obj("Model", components=[
            {"type": "Animator"},
            h.mesh("Sphere", FAIRY, size=(0.55, 0.62, 0.55)),
            h.mesh("Sphere", "#FFF6E5", offset=(0, 0.48, 0), size=(0.42, 0.42, 0.42)),
            h.mesh("Sphere", "#C07BE8", offset=(0, 0.66, 0), size=(0.5, 0.22, 0.5)),
            h.mesh("Sphere", WING, offset=(-0.4, 0.18, -0.12), size=(0.55, 0.36, 0.08), castShadow=False),
            h.mesh("Sphere", WING, offset=(0.4, 0.18, -0.12), size=(0.55, 0.36, 0.08), castShadow=False),
        ]),
        h.obj("Notice", (0, 1.05, 0), oid="fairyNotice", components=[
            h.mesh("Sphere", "#F2C94C", size=(0.22, 0.22, 0.22), castShadow=False),
        ]),
        h.obj("Sleep", (0.25, 0.55, 0), oid="fairySleep", components=[
            h.mesh("Sphere", "#DCE6FF", size=(0.14, 0.14, 0.14), castShadow=False),
            h.mesh("Sphere", "#DCE6FF", offset=(0.16, 0.18, 0), size=(0.1, 0.1, 0.1), castShadow=False),
        ]),
    ])


def orb_template(h):
    return {"id": "Magic/Orb", "name": "Orb", "position": [0, 1.2, 0], "layer": ORB_LAYER, "components": [
        h.mesh("Sphere", ORB, size=(1.6, 1.6, 1.6), castShadow=False, params=[0.35, 0, 0, 0]),
        {"type": "Collider", "shape": "Sphere", "radius": 0.8},
        {"type": "MagicOrb", "_fairy": "#orbFairy", "_maxHP": 5,
         "_seedPrefab": "$Magic/Seed", "isMaxHp": True},
        {"type": "MagicOrbSaver"},
    ], "children": [dict(fairy(h), id="orbFairy")]}


def fairy_drop_templates(h):
    drop = {"id": "Magic/FairyDrop", "name": "Dropped Mushroom", "position": [0, 0, 0], "components": [
        {"type": "Collider", "shape": "Sphere", "radius": 0.6, "center": [0, 0.3, 0], "isTrigger": True},
        {"type": "FairyMushroomCollectible", "movetoUIAnimation": "@MoveToUI", "Mushrooms": ["$Magic/Mushroom"],
         "inventory": "@Inventory", "resource": "Magic/Mushroom", "_onResourceProduced": "@OnResourceProduced",
         "grownScale": 1.0},
        h.mesh("Disc", "#E8DBFF", offset=(0, 0.02, 0), size=(0.5, 1, 0.5), shadow=False),
    ]}
    model = {"id": "Magic/Mushroom", "name": "Fairy Mushroom", "position": [0, 0, 0],
             "components": mushroom_cap(h, "#C07BE8", 1.8)}
    seed = {"id": "Magic/Seed", "name": "Fairy Seed", "position": [0, 0, 0], "components": [
        h.mesh("Sphere", FAIRY, size=(0.3, 0.3, 0.3), castShadow=False),
    ]}
    return [drop, model, seed]


def templates(h):
    return [ice_block_template(h), orb_template(h)] + fairy_drop_templates(h)


def ice_field(h, pos):
    """A chopping spot whose blocks are cut with the hammer: it starts as the player walks in."""
    blocks = [h.instance("Ice/Block", f"Ice {i}", p) for i, p in enumerate([(-1.8, 0, 0.8), (1.8, 0, 0.8), (0, 0, -1.4)])]
    return h.obj("Ice Field", pos, [
        h.mesh("RoundedBox", "#A9C8D6", offset=(0, 0.03, 0), size=(7, 0.06, 6), shadow=False),
        {"type": "Collider", "shape": "Box", "size": [7, 2, 6], "center": [0, 1, 0], "isTrigger": True},
        dict(type="ActivityArea", _initialActivity="#iceField", **h.AREA_CHANNELS),
        {"type": "ChoppingActivity", "_activityName": "ChopIce", "_producedResource": "Ice/Mushroom",
         "_inventory": "@Inventory", "fullStackEvent": "@OnStackFull", "activityAdsSO": "@Boost/Mining",
         "analytic_rawmaterial_type": "ice"},
    ], oid="iceField", children=blocks)


def magic_circle(h, pos):
    """Three orbs with a fairy in each: the wand drains them, the freed fairies drop mushrooms."""
    orbs = []
    for i, p in enumerate([(-2.0, 1.2, 0.6), (2.0, 1.2, 0.6), (0, 1.2, -1.6)]):
        orbs.append(h.instance("Magic/Orb", f"Orb {i}", p, overrides=[
            {"type": "MagicOrbSaver", "_saveId": f"MagicOrb_5_{i}"},
        ]))
    stones = [h.mesh("Cylinder", "#8A7AA8", offset=(math.cos(a) * 3.2, 0.25, math.sin(a) * 2.7), size=(0.5, 0.5, 0.5))
              for a in [i / 8 * math.tau for i in range(8)]]
    return h.obj("Magic Circle", pos, [
        h.mesh("RoundedBox", "#D8C8F0", offset=(0, 0.03, 0), size=(7, 0.06, 6), shadow=False),
        {"type": "Collider", "shape": "Box", "size": [7, 2, 6], "center": [0, 1, 0], "isTrigger": True},
        dict(type="ActivityArea", _initialActivity="#magicCircle", **h.AREA_CHANNELS),
        {"type": "ChoppingActivity", "_activityName": "Magic", "_producedResource": "Magic/Mushroom",
         "_inventory": "@Inventory", "fullStackEvent": "@OnStackFull", "analytic_rawmaterial_type": "magic"},
        {"type": "FairyUpgrader", "activity": "Magic", "_upgradesDataContext": "@Upgrades"},
    ] + stones, oid="magicCircle", children=orbs + [h.obj("Drops")])  # where the fairies' mushrooms lie


def feeding_spot(h, oid):
    """Where the player hands a panda the bamboo it eats; child of the panda, so a panda not
    yet bought has none."""
    return h.obj("Feeding Spot", (0, 0, 3.4), [
        h.mesh("Disc", "#7FBF5A", offset=(0, 0.03, 0), size=(1.8, 1, 1.8), shadow=False),
        h.mesh("Disc", "#FFFFFF", offset=(0, 0.05, 0), size=(1.3, 1, 1.3), shadow=False),
        {"type": "Collider", "shape": "Box", "size": [1.6, 2, 1.6], "center": [0, 1, 0], "isTrigger": True},
        {"type": "PandaTrigger", "_inventoryDataContext": "@Inventory", "requiredResource": "Bamboo",
         "coinResource": "Coin", "activityLocation": "@Chopping/ActivityLocation", "panda": f"#{oid}",
         "resourceCost": 10, "crowd": ["#crowdPanda0", "#crowdPanda1"], "eatingProp": f"#{oid}Snack"},
        {"type": "PandaSaver", "_saveId": f"Panda_{oid}", "panda": f"#{oid}"},
    ], children=[h.obj("Icon", (0, 0.08, 0), [h.mesh("Cylinder", "#9BD36A", size=(0.14, 0.05, 0.9), rotation=(90, 0, 30),
                                                      shadow=False)])])


def crowd_panda(h, name, pos, oid, rot):
    return h.obj(name, pos, [
        {"type": "Animator"},
        {"type": "PandaCrowd"},
        h.mesh("Sphere", "#FFFFFF", offset=(0, 0.45, 0), size=(0.8, 0.75, 0.75)),
        h.mesh("Sphere", "#FFFFFF", offset=(0, 1.0, 0.1), size=(0.6, 0.55, 0.55)),
        h.mesh("Sphere", "#2E2B2B", offset=(-0.22, 1.25, 0.1), size=(0.18, 0.18, 0.15)),
        h.mesh("Sphere", "#2E2B2B", offset=(0.22, 1.25, 0.1), size=(0.18, 0.18, 0.15)),
        h.mesh("Sphere", "#2E2B2B", offset=(0, 0.42, 0), size=(0.84, 0.3, 0.66)),
    ], oid=oid, rotation=(0, rot, 0))


def panda_board(h, oid):
    """The sticks a panda has still to eat and how far it is through the current one."""
    return h.obj("Meal", components=[{"type": "UiCanvas", "sortOrder": -1}, h.stretch()], children=[
        h.obj("Board", oid=f"{oid}Board", components=[
            h.rect((0, 0), (0.5, 1), (0, 0), (125, 64)), h.panel(radius=16),
            {"type": "SawingProgressUI", "_progress": f"#{oid}Bar", "_count": f"#{oid}Count",
             "_imageParent": f"#{oid}Board", "worldAnchor": f"#{oid}", "worldOffset": [0, 2.0, 0]},
        ], children=[
            h.obj("Icon", components=[h.rect((0, 0.5), (0, 0.5), (6, 0), (52, 52)), {"type": "Image", "icon": "Bamboo"}]),
            h.obj("Bar", oid=f"{oid}Bar", components=[h.rect((0, 0.5), (0, 0.5), (64, 0), (110, 30)),
                                                    {"type": "ProgressBar", "fill": 0}]),
            h.obj("Count", oid=f"{oid}Count", active=False,
                  components=[h.rect((1, 0.5), (1, 0.5), (-8, 0), (60, 56)), h.label("", 34, "#2E2B2B", align=2)]),
        ]),
    ])


def bamboo_snack(h, oid):
    """The stick in the panda's paws while it eats."""
    return h.obj("Bamboo Snack", (0, 1.05, 0.55), oid=f"{oid}Snack", active=False, components=[
        h.mesh("Cylinder", "#9BD36A", size=(0.14, 0.9, 0.14), rotation=(0, 0, 70)),
        h.mesh("Sphere", "#7DC655", offset=(0.35, 0.15, 0), size=(0.28, 0.12, 0.16), castShadow=False),
    ])
