"""The world beyond the first island: the islands' templates, the extension spots that open
them, the bridges, the badges and their screens.

make-island calls world(h) with itself as h (its helpers obj, mesh, instance, rect, ...):
it returns the first island's share of the scene and writes the islands' templates to
content/templates/islands.json and the badge assets to content/assets/world.json.
"""
import json
import math
import os
import random

import farmhands  # the later islands' crops, farmhands and their warehouses
import frost
import workers  # the hired-for-a-while choppers and wizard
import tutorial

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TEMPLATES = os.path.join(ROOT, "content", "templates", "islands.json")
ASSETS = os.path.join(ROOT, "content", "assets", "world.json")

# badge key, name, opens zones, icon, produced resource or hired-worker resource
BADGES = [
    ("Harvest", "Harvest Hand", True, "Wheat", "produced", "Wheat"),
    ("Carrot", "Carrot Crunch", True, "Carrot", "produced", "Carrot"),
    ("Farmhand", "First Farmhand", True, "Worker", "hired", "Wheat"),
    ("Bamboo", "Bamboo Grove", True, "Bamboo", "produced", "Bamboo"),
    ("Lumberjack", "Lumberjack", False, "Log", "produced", "Log"),
    ("Quarry", "Quarry Master", False, "Rock/Stone", "produced", "Rock/Stone"),
]

# The islands after the first. Each is opened by a spot standing on an island that exists
# before it (`on`: 1 is the first island), at `spot` in that island's coordinates; a bridge
# from `bridge_from` to `bridge_to` (world) opens with it.
ISLANDS = [
    dict(index=2, name="Timber Isle", key="Island_2", centre=(62, 0, 0), size=(40, 36), badge="Harvest", price=60,
         on=1, spot=(18, 0, 2.6), bridge=((23, 2.6), (42, 2.6)), ground="#86C65A",
         unlocks=["Chop", "Farm", "Grow", "Release", "Saw", "Mill"], stations="wood"),
    dict(index=3, name="Stone Isle", key="Island_3", centre=(62, 0, 54), size=(40, 36), badge="Farmhand", price=60,
         on=2, spot=(0, 0, 15), bridge=((62, 18), (62, 36)), ground="#9CC46A",
         unlocks=["ChopRock", "Chop", "Farm", "Grow", "Release", "Saw", "Grind"], stations="stone"),
    dict(index=4, name="Bamboo Isle", key="Island_4", centre=(0, 0, 58), size=(44, 36), badge="Carrot", price=3000,
         on=1, spot=(0, 0, 17.5), bridge=((0, 21), (0, 40)), ground="#7CC05A",
         unlocks=["Farm", "Grow", "Release", "ChopRock", "Saw"], stations="bamboo"),
    dict(index=5, name="Frost Isle", key="Island_5", centre=(-60, 0, 58), size=(40, 36), badge="Bamboo", price=6000,
         on=4, spot=(-19, 0, 0), bridge=((-22, 58), (-40, 58)), ground="#CFE6EE",
         unlocks=["Chop", "ChopRock", "Saw", "ChopIce", "Magic"], stations="ice"),
]

# Not the first island's ground layer: the workers' walkable ground is baked from that at
# start, while these islands may still be scaling in.
ISLAND_GROUND_LAYER = 10
SPOT_COLOR, SPOT_RIM, BRIDGE, PLANK = "#F2C94C", "#B5801F", "#B07A4A", "#D9A36B"


def _island(i):
    return next(x for x in ISLANDS if x["index"] == i)


def spot(h, isl):
    """The extension spot of one island: a ring on the ground, a padlock until its badge is
    earned, and a sign with the badge, then the price paid so far."""
    k = isl["index"]
    ids = {n: f"spot{k}{n}" for n in ("Lock", "Badge", "BadgeIcon", "Icon", "Paid", "Price", "Disc")}
    sign = h.obj("Sign", components=[{"type": "UiCanvas", "sortOrder": -1}, h.stretch()], children=[
        h.obj("Board", components=[
            h.rect((0, 0), (0.5, 1), (0, 0), (250, 150)),
            h.panel(radius=18),
            dict(h.WORLD_LABEL_SIZE, type="WorldAnchor", _offset=[0, 1.6, 0], _leastScale=0.7),
        ], children=[
            h.obj("Title", components=[h.rect((0.5, 0), (0.5, 0), (0, 8), (236, 44)),
                                       h.label(isl["name"], 32, "#5A4030")]),
            # the badge it waits for, with a padlock; both go when the badge is earned
            h.obj("Badge", oid=ids["Badge"], components=[
                h.rect((0.5, 0), (0.5, 0), (20, 58), (80, 80)),
                {"type": "Image", "icon": "Star"}, {"type": "Badge", "_icon": "#" + ids["Badge"],
                                                    "_icons": "@BadgeIcons"}], children=[
                h.obj("Lock", components=[h.rect((0, 0.5), (1, 0.5), (-4, 0), (70, 70)),
                                          {"type": "Image", "icon": "Lock"}])]),
            h.obj("Icon", oid=ids["Icon"], active=False, components=[
                h.rect((0, 0), (0, 0), (14, 62), (70, 70)), {"type": "Image", "icon": "Coin"}]),
            h.obj("Paid", oid=ids["Paid"], active=False, components=[
                h.rect((0, 0), (0, 0), (86, 62), (80, 70)), h.label("0", 36, "#2E2B2B", align=2)]),
            h.obj("Price", oid=ids["Price"], active=False, components=[
                h.rect((0, 0), (0, 0), (166, 62), (80, 70)), h.label("/0", 36, "#7A6450", align=0)]),
        ]),
    ])
    lock = h.obj("Padlock", oid=ids["Lock"], components=[
        h.mesh("RoundedBox", "#8A8F99", offset=(0, 0.55, 0), size=(0.9, 0.7, 0.3)),
        h.mesh("Torus", "#A7ADB5", offset=(0, 1.0, 0), size=(0.6, 0.6, 0.6), rotation=(90, 0, 0)),
    ])
    return h.obj(f"Extension Spot {k}", isl["spot"], oid=f"spot{k}", components=[
        h.mesh("Disc", SPOT_RIM, offset=(0, 0.03, 0), size=(3.2, 1, 3.2), shadow=False),
        h.mesh("Disc", SPOT_COLOR, offset=(0, 0.05, 0), size=(2.6, 1, 2.6), shadow=False),
        {"type": "IslandExtendArea", "_saveId": isl["key"], "unlockedUpgradesDataContext": "@UnlockedUpgrades",
         "icons": "@Feedback/ResourceIcons", "inventory": "@Inventory", "islandPrefab": "$" + "Islands/" + isl["key"],
         "resource": "Coin", "numOfRequiredResource": isl["price"], "_iconImage": "#" + ids["Icon"],
         "unlockCountText": "#" + ids["Paid"], "unlockNumText": "#" + ids["Price"], "unlockBadge": isl["badge"],
         "onBadgeUnlocked": "@OnBadgeUnlocked", "badge": "#" + ids["Badge"], "_onAreaExtended": "@OnAreaExtended",
         "_lock": "#" + ids["Lock"], "_island": isl["name"], "_renderers": [f"#spot{k}:0", f"#spot{k}:1"],
         "activitiesToUnlock": isl["unlocks"], "_countSFX": "Count",
         "_treasureBoxRewardEvent": "@OnTreasureBoxReward", "_badges": "@Badges", "radius": 1.2,
         **tutorial.tut("Unlock")},
    ] + ([{"type": "WaypointControllerSetter", "controllerIndex": tutorial.ISLAND_GUIDES[k]}]
         if k in tutorial.ISLAND_GUIDES else []),
        children=[lock, sign])


def bridge(h, isl, local_to=None):
    """Planks from one island's shore to the next; built when the island opens."""
    (x0, z0), (x1, z1) = isl["bridge"]
    if local_to:
        x0, z0, x1, z1 = x0 - local_to[0], z0 - local_to[2], x1 - local_to[0], z1 - local_to[2]
    cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
    length = math.hypot(x1 - x0, z1 - z0) + 4
    along_x = abs(x1 - x0) > abs(z1 - z0)
    size = (length, 0.3, 3.2) if along_x else (3.2, 0.3, length)
    parts = [h.mesh("Box", BRIDGE, offset=(0, -0.05, 0), size=size, shadow=False)]
    n = int(length // 1.2)
    for i in range(n):
        t = -length / 2 + 0.6 + i * 1.2
        off = (t, 0.12, 0) if along_x else (0, 0.12, t)
        psize = (1.0, 0.08, 3.0) if along_x else (3.0, 0.08, 1.0)
        parts.append(h.mesh("Box", PLANK, offset=off, size=psize, shadow=False))
    for s in (-1, 1):
        for i in range(0, n, 3):
            t = -length / 2 + 0.6 + i * 1.2
            off = (t, 0.45, s * 1.55) if along_x else (s * 1.55, 0.45, t)
            parts.append(h.mesh("Cylinder", "#8A5A3B", offset=off, size=(0.16, 0.9, 0.16)))
    # ground under the planks like an island's, so the deck counts as walkable ground
    deck = h.obj("Deck", (0, -0.5, 0), [{"type": "Collider", "shape": "Box", "size": [size[0], 1, size[2]]}],
                 layer=ISLAND_GROUND_LAYER)
    return h.obj(f"Bridge to {isl['name']}", (cx, 0, cz), parts, children=[deck], oid=f"bridge{isl['index']}",
                 active=False)


def bridge_unlocker(h, isl, local_to=None):
    return h.obj(f"Bridge Unlocker {isl['index']}", components=[
        {"type": "BuildingUnlocker", "_saveId": f"Bridge_{isl['index']}", "_building": f"#bridge{isl['index']}",
         "_onIslansUnlocked": "@OnAreaExtended", "_island": isl["key"]},
    ]), bridge(h, isl, local_to)


def ground(h, isl):
    w, d = isl["size"]
    return [
        h.obj("Ground", (0, -0.5, 0), [
            h.mesh("RoundedBox", isl["ground"], size=(w, 1, d), shadow=False),
            {"type": "Collider", "shape": "Box", "size": [w, 1, d]},
        ], layer=ISLAND_GROUND_LAYER),
        h.obj("Beach", (0, -0.62, 0), [h.mesh("RoundedBox", h.SAND, size=(w + 4, 1, d + 4), shadow=False)]),
        h.obj("Path", (0, 0.02, 0), [h.mesh("RoundedBox", "#D9C08A", size=(w - 10, 0.04, 2.6), shadow=False)]),
        h.obj("Path 2", (0, 0.02, 0), [h.mesh("RoundedBox", "#D9C08A", size=(2.6, 0.04, d - 10), shadow=False)]),
    ]


def scenery(h, isl, keep_clear=()):
    """Trees along the shore, bushes and flowers, away from the paths and the places."""
    w, d = isl["size"]
    r = random.Random(isl["index"] * 101)
    out = []
    frost = isl["stations"] == "ice"

    def clear(x, z):
        if abs(x) < 3 or abs(z) < 3:
            return False  # the paths
        return all(math.hypot(x - cx, z - cz) > rad for cx, cz, rad in keep_clear)

    for i in range(18):
        a = i / 18 * math.tau + r.uniform(-0.1, 0.1)
        x, z = math.cos(a) * (w / 2 - 2.5), math.sin(a) * (d / 2 - 2.5)
        if clear(x, z):
            if frost:
                out.append(ice_shard(h, f"Ice Shard {i}", (x, 0, z), r))
            else:
                out.append(h.decor_tree(f"Shore Tree {i}", (x, 0, z), r.uniform(0.85, 1.2), seed=isl["index"] * 50 + i))
    for i in range(10):
        x, z = r.uniform(-w / 2 + 4, w / 2 - 4), r.uniform(-d / 2 + 4, d / 2 - 4)
        if clear(x, z):
            out.append(h.bush(f"Bush {i}", (x, 0, z), isl["index"] * 30 + i) if not frost else
                       h.obj(f"Snow {i}", (x, 0, z), [h.mesh("Sphere", "#FFFFFF", offset=(0, 0.15, 0),
                                                             size=(1.4, 0.4, 1.1), shadow=False)]))
    for i in range(6):
        x, z = r.uniform(-w / 2 + 4, w / 2 - 4), r.uniform(-d / 2 + 4, d / 2 - 4)
        if clear(x, z) and not frost:
            out.append(h.flowers(f"Flowers {i}", (x, 0, z), isl["index"] * 20 + i))
    return out


def ice_shard(h, name, pos, r):
    s = r.uniform(0.8, 1.3)
    return h.obj(name, pos, [
        h.mesh("Cone", "#BFE8F5", offset=(0, 1.0 * s, 0), size=(1.0 * s, 2.0 * s, 1.0 * s)),
        h.mesh("Cone", "#E6F7FC", offset=(0.5 * s, 0.6 * s, 0.2 * s), size=(0.6 * s, 1.2 * s, 0.6 * s)),
        {"type": "Collider", "shape": "Capsule", "radius": 0.45 * s, "height": 2 * s, "center": [0, 1 * s, 0]},
    ], rotation=(0, r.uniform(0, 360), 0))


def grove(h, name, pos, oid, kind):
    """A chopping spot of trees or rocks, as on the first island."""
    if kind == "tree":
        items = [h.instance("Chopping/Tree", f"Tree {i}", p, overrides=[
            dict(type="CuttableObject", inventory="@Inventory", producedResource="Log", **tutorial.tut("Chop"))])
            for i, p in enumerate([(-1.6, 0, 1.2), (1.5, 0, 0.6), (0, 0, -1.6)])]
        template = "Chopping/TreeSpot"
        boost = "@Boost/Chopping"
    else:
        items = [h.instance("Chopping/Rock", f"Rock {i}", p, overrides=[
            dict(type="CuttableObject", inventory="@Inventory", producedResource="Rock/Stone",
                 **tutorial.tut("RockChop"))])
            for i, p in enumerate([(-1.2, 0, 0.4), (1.3, 0, -0.5), (0, 0, 1.6)])]
        template = "Chopping/RockSpot"
        boost = "@Boost/Mining"
    return h.instance(template, name, pos, oid=oid, overrides=[
        dict(type="ActivityArea", **h.AREA_CHANNELS),
        {"type": "ChoppingActivity", "_inventory": "@Inventory", "fullStackEvent": "@OnStackFull",
         "activityAdsSO": boost},
    ], children=items)


def yard(h, name, pos, color, parts=()):
    """Level ground where a station of a later building step will stand."""
    return h.obj(name, pos, [
        h.mesh("RoundedBox", color, offset=(0, 0.03, 0), size=(7, 0.06, 6), shadow=False),
    ] + list(parts))


# The saw's time unit per sawing level: a log takes 6.9 units; the upgrades make it quicker.
SAW_LEVELS = [("Cylinder", 0.6), ("Cylinder", 0.5), ("Torus", 0.42), ("Torus", 0.35), ("Torus", 0.3)]


def saw(h, pos):
    """The saw: the player loads it with every log held; each log becomes two wood slices."""
    sign = h.obj("Saw Progress", components=[{"type": "UiCanvas", "sortOrder": -1}, h.stretch()], children=[
        h.obj("Board", oid="sawBoard", components=[
            h.rect((0, 0), (0.5, 1), (0, 0), (125, 64)), h.panel(radius=16),
            {"type": "SawingProgressUI", "_progress": "#sawBar", "_count": "#sawCount", "_imageParent": "#sawBoard",
             "worldAnchor": "#sawBlade", "worldOffset": [0, 1.2, 0]},
        ], children=[
            h.obj("Icon", components=[h.rect((0, 0.5), (0, 0.5), (6, 0), (52, 52)), {"type": "Image", "icon": "Wood"}]),
            h.obj("Bar", oid="sawBar", components=[h.rect((0, 0.5), (0, 0.5), (64, 0), (110, 30)),
                                                   {"type": "ProgressBar", "fill": 0}]),
            h.obj("Count", oid="sawCount", active=False,
                  components=[h.rect((1, 0.5), (1, 0.5), (-8, 0), (60, 56)), h.label("", 34, "#2E2B2B", align=2)]),
        ]),
    ])
    log = h.obj("Saw Log", (-1.0, 0.95, 0), oid="sawLog", active=False, components=[
        h.mesh("Cylinder", "#B87A48", size=(0.5, 2.0, 0.5), rotation=(0, 0, 90)),
        {"type": "SawLog", "_renderer": "#sawLog", "_totalTime": "@Sawing/Time", "_cutLogPrefab": "#sawSlice",
         "_length": 2.0, "_sliceLength": 0.2},
    ], children=[
        h.obj("Slice", (1.0, 0, 0), oid="sawSlice", active=False, components=[
            h.mesh("Cylinder", "#E0B07A", size=(0.5, 0.2, 0.5), rotation=(0, 0, 90)), {"type": "LogSlice", "distance": 0.6}]),
    ])
    blade = h.obj("Saw Blade", (0.2, 2.25, 0), oid="sawBlade", components=[
        h.mesh("Cylinder", "#C8CDD3", size=(1.1, 0.08, 1.1), rotation=(90, 0, 0)),
    ])
    return h.obj("Saw", pos, oid="saw", components=[
        {"type": "Collider", "shape": "Box", "size": [3.0, 2, 2.2], "center": [0, 1, 2.4], "isTrigger": True},
        dict(type="ActivityArea", _initialActivity="#saw", **h.AREA_CHANNELS),
        {"type": "SawingActivity", "_activityName": "Saw", "_producedResource": "Seed/Wood", "_consumedResource": "Log",
         "_inventory": "@Inventory", "_produceAmount": 2, "_log": "#sawLog", "_sawAnimation": "#sawBlade",
         "_sawingProgressUI": "#sawBoard", "_totalTime": "@Sawing/Time", "activityLocation": "@Chopping/ActivityLocation",
         "_OnExitFactory": "@OnExitFactory", **tutorial.tut("Saw")},
        {"type": "SawingActivitySaver", "_saveId": "Saw_2"},
        {"type": "SawingActivityUpgrader", "activity": "Saw", "_upgradesDataContext": "@Upgrades",
         "_speedMultiplyer": "@Sawing/Time", "_blade": "#sawBlade",
         "_upgrades": [{"Mesh": m, "Speedfactor": f} for m, f in SAW_LEVELS]},
        h.mesh("RoundedBox", "#8A5A3B", offset=(0, 0.35, 0), size=(3.4, 0.7, 1.2)),
        h.mesh("Box", "#6E4528", offset=(0.2, 1.6, -0.5), size=(0.2, 1.8, 0.2)),
        h.mesh("Box", "#6E4528", offset=(0.2, 2.5, -0.2), size=(0.2, 0.2, 0.8)),
        h.mesh("Disc", "#F2C94C", offset=(0, 0.04, 2.4), size=(2.4, 1, 1.8), shadow=False),
    ], children=[log, blade, sign])


# Seconds off the grinder's batch time per grinding level.
GRIND_TIME_MINUS = 0.8
GRIND_BELT, GRIND_STEEL, GRIND_BODY = "#4A4F57", "#C8CDD3", "#E0A24A"


def grinder_items(h):
    """What rides the grinder's belts: stones and stone mushrooms."""
    stone = {"id": "Grinding/Stone", "name": "Stone", "components": [
        h.mesh("Sphere", "#8E949C", size=(0.36, 0.28, 0.32)),
    ]}
    mushroom = {"id": "Grinding/Mushroom", "name": "Stone Mushroom", "components": [
        h.mesh("Cylinder", "#EDE6D8", offset=(0, 0.1, 0), size=(0.16, 0.2, 0.16)),
        h.mesh("Sphere", "#B7B0C8", offset=(0, 0.24, 0), size=(0.42, 0.22, 0.42)),
    ]}
    return [stone, mushroom]


def belt(h, name, oid, start, end, carries, extra=()):
    """A belt between two points (grinder coordinates), a little above its frame."""
    (x0, y0, z0), (x1, y1, z1) = start, end
    cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
    length = math.hypot(x1 - x0, z1 - z0)
    along_x = abs(x1 - x0) > abs(z1 - z0)
    size = (length + 0.4, 0.12, 0.8) if along_x else (0.8, 0.12, length + 0.4)
    return h.obj(name, (cx, y0 - 0.12, cz), oid=oid, components=[
        h.mesh("RoundedBox", GRIND_BELT, size=size),
        {"type": "MaterialOffsetRotateEffect", "axis": [1, 0, 0] if along_x else [0, 1, 0]},
        dict({"type": "ConveyorBelt", "prefabs": "@Grinding/Items", "_startTransform": f"#{oid}Start",
              "_endTransform": f"#{oid}End", "_conveyResources": carries, "_activity": "#grinder",
              "_materialOffsetRotateEffect": f"#{oid}"}, **dict(extra)),
        h.mesh("Box", GRIND_STEEL, offset=(0, -0.35, 0), size=(size[0] * 0.9, 0.6, size[2] * 0.6)),
    ], children=[
        h.obj("Start", (x0 - cx, 0.12, z0 - cz), oid=f"{oid}Start"),
        h.obj("End", (x1 - cx, 0.12, z1 - cz), oid=f"{oid}End"),
    ])


def grinder(h, pos):
    """The grinder: the player loads it with every stone held; stones ride into the fan,
    each group of three also makes a stone mushroom that rides on into the container."""
    top = 1.05
    sign = h.obj("Grinder Progress", components=[{"type": "UiCanvas", "sortOrder": -1}, h.stretch()], children=[
        h.obj("Board", oid="grindBoard", components=[
            h.rect((0, 0), (0.5, 1), (0, 0), (125, 64)), h.panel(radius=16),
            {"type": "SawingProgressUI", "_progress": "#grindBar", "_count": "#grindCount",
             "_imageParent": "#grindBoard", "worldAnchor": "#grindFan", "worldOffset": [0, 1.4, 0]},
        ], children=[
            h.obj("Icon", components=[h.rect((0, 0.5), (0, 0.5), (6, 0), (52, 52)),
                                      {"type": "Image", "icon": "Rock/Mushroom"}]),
            h.obj("Bar", oid="grindBar", components=[h.rect((0, 0.5), (0, 0.5), (64, 0), (110, 30)),
                                                     {"type": "ProgressBar", "fill": 0}]),
            h.obj("Count", oid="grindCount", active=False,
                  components=[h.rect((1, 0.5), (1, 0.5), (-8, 0), (60, 56)), h.label("", 34, "#2E2B2B", align=2)]),
        ]),
    ])
    rollers = h.obj("Rollers", (-2.9, 1.5, 0), oid="grindRollers", components=[
        {"type": "RollingGrinder", "_rollingGrinderRotate": ["#grindRoller0", "#grindRoller1"]},
        h.mesh("RoundedBox", GRIND_BODY, offset=(0, -0.5, 0), size=(1.4, 1.0, 1.3)),
        h.mesh("Box", GRIND_BODY, offset=(0, 0.45, 0), size=(1.5, 0.5, 1.4), color2=GRIND_BODY),
    ], children=[
        h.obj(f"Roller {i}", (x, 0.05, 0), oid=f"grindRoller{i}", components=[
            h.mesh("Cylinder", GRIND_STEEL, size=(0.5, 1.1, 0.5), rotation=(90, 0, 0)),
            h.mesh("Box", "#8A8F99", size=(0.56, 0.1, 1.12)),
            {"type": "DoRotate", "axis": [0, 0, 1 if i == 0 else -1]},
        ]) for i, x in enumerate((-0.3, 0.3))
    ])
    fan = h.obj("Fan", (0.35, top + 0.45, 0), oid="grindFan", components=[
        {"type": "GrinderFan", "_grinder": "#grinder", "_fanRotate": "#grindBlades",
         "_outBelts": ["#grindWaste", "#grindOut"]},
        h.mesh("Cylinder", GRIND_BODY, offset=(0, 0, 0.45), size=(0.9, 0.1, 0.9), rotation=(90, 0, 0)),
    ], children=[
        h.obj("Blades", oid="grindBlades", components=[
            h.mesh("Box", GRIND_STEEL, size=(0.9, 0.12, 0.06)),
            h.mesh("Box", GRIND_STEEL, size=(0.12, 0.9, 0.06)),
            {"type": "DoRotate", "axis": [0, 0, 1]},
        ]),
    ])
    dots = [h.obj(f"Dot {i}", (-3.3 + i * 0.4, 2.55, -0.72), oid=f"grindDot{i}", active=False, components=[
        h.mesh("Sphere", "#67BF4F", size=(0.22, 0.22, 0.1), castShadow=False)]) for i in range(3)]
    dot_board = h.obj("Dot Board", (-2.9, 2.55, -0.7), components=[
        h.mesh("RoundedBox", "#2E2B2B", size=(1.4, 0.36, 0.06))])
    bin_ = h.obj("Bin", (0.35, 0, 3.4), oid="grindBin", components=[
        {"type": "Collider", "shape": "Box", "size": [0.9, 0.3, 0.9], "center": [0, 0.45, 0], "isTrigger": True},
        {"type": "GrinderContainer", "_activity": "#grinder", "_capacity": 12, "_inventoryItem": False,
         "_belt": "#grindWaste"},
        h.mesh("Cylinder", "#6E737B", offset=(0, 0.3, 0), size=(1.3, 0.6, 1.3)),
    ])
    box = h.obj("Container", (3.6, 0, 0), oid="grindBox", components=[
        {"type": "Collider", "shape": "Box", "size": [1.0, 0.3, 1.0], "center": [0, 0.62, 0], "isTrigger": True},
        {"type": "GrinderContainer", "_activity": "#grinder", "_inventory": "@Inventory", "_capacity": 4,
         "_inventoryItem": True, "_belt": "#grindOut", "_animation": "#grindGain"},
        h.mesh("RoundedBox", "#B07A4A", offset=(0, 0.3, 0), size=(1.5, 0.6, 1.5)),
        h.mesh("Box", "#D9A36B", offset=(0, 0.62, 0), size=(1.3, 0.05, 1.3)),
    ], children=[
        h.obj("Gain", components=[{"type": "UiCanvas", "sortOrder": -1}, h.stretch()], children=[
            h.obj("Effect", oid="grindGain", components=[
                h.rect((0, 0), (0.5, 1), (0, 0), (160, 70)), {"type": "CanvasGroup", "alpha": 0},
                {"type": "AddToInventoryAnimation", "_icons": "@Feedback/ResourceIcons", "_iconImage": "#grindGainIcon",
                 "_iconCount": "#grindGainCount"},
            ], children=[
                h.obj("Icon", oid="grindGainIcon", components=[h.rect((0, 0.5), (0, 0.5), (0, 0), (60, 60)),
                                                              {"type": "Image", "icon": "Rock/Mushroom"}]),
                h.obj("Count", oid="grindGainCount", components=[h.rect((0, 0.5), (0, 0.5), (64, 0), (96, 60)),
                                                                h.label("+1", 40, "#FFFFFF", align=0, outline=3)]),
            ]),
        ]),
    ])
    belts = [
        belt(h, "Input Belt", "grindIn", (-2.2, top, 0), (0.1, top, 0), ["Rock/Stone", "Rock/Mushroom"],
             [("_fan", "#grindFan")]),
        belt(h, "Waste Belt", "grindWaste", (0.35, top - 0.15, 0.6), (0.35, top - 0.15, 2.9), ["Rock/Stone"],
             [("_container", "#grindBin")]),
        belt(h, "Output Belt", "grindOut", (0.7, top - 0.15, 0), (3.0, top - 0.15, 0), ["Rock/Mushroom"],
             [("_container", "#grindBox")]),
    ]
    return h.obj("Grinder", pos, oid="grinder", components=[
        {"type": "Collider", "shape": "Box", "size": [3.0, 2, 2.2], "center": [-1.2, 1, -2.6], "isTrigger": True},
        dict(type="ActivityArea", _initialActivity="#grinder", **h.AREA_CHANNELS),
        {"type": "GrindingActivity", "_activityName": "Grind", "_producedResource": "Rock/Mushroom",
         "_inventory": "@Inventory", "consumeResource": "Rock/Stone", "consumeAmount": 3, "_produceAmount": 1,
         "requiredTime": 6, "_sfx": "Stone", "_rollingGrinderRotate": "#grindRollers", "_fan": "#grindFan", "_belt": "#grindIn",
         "_progressUI": "#grindBoard", "activityLocation": "@Chopping/ActivityLocation", "_belts": "#grinder",
         "grinderPoints": ["#grindInStart", "#grindInEnd", "#grindOutStart", "#grindOutEnd"],
         "dots": [f"#grindDot{i}" for i in range(3)], **tutorial.tut("Grinder")},
        {"type": "Belts", "_belts": ["#grindIn", "#grindWaste", "#grindOut"]},
        {"type": "GrinderProgressSaver", "_saveId": "Grinder_3"},
        {"type": "GrindingActivityUpgrader", "activity": "Grind", "_upgradesDataContext": "@Upgrades",
         "_activity": "#grinder", "_timeMinusFactor": "@Grinding/TimeMinus"},
        h.mesh("Disc", "#F2C94C", offset=(-1.2, 0.04, -2.6), size=(2.4, 1, 1.8), shadow=False),
    ], children=[rollers, fan, dot_board] + dots + belts + [bin_, box, sign])


# The seed mill on Timber Isle: a silo turns the player's wheat into baskets on the cart,
# the mill's intake takes the baskets and its outlet hands out seed packs.
SILO_BASKET = 4
MILL_SECONDS = 3.0
MILL_STORE = 6  # units each mill store holds; the mill's levels add one each, up to ten
MILL_UPGRADER = {"type": "StationUpgrader", "activity": "Mill", "_upgradesDataContext": "@Upgrades"}


def cart_items(h):
    """What a cart or a mill pile shows: a wheat basket, a seed pack."""
    return [
        {"id": "Factory/WheatBasket", "name": "Wheat Basket", "components": [
            h.mesh("Cylinder", "#B07A4A", offset=(0, 0.08, 0), size=(0.34, 0.16, 0.34)),
            h.mesh("Sphere", "#F2C94C", offset=(0, 0.17, 0), size=(0.3, 0.12, 0.3)),
        ]},
        {"id": "Factory/SeedPack", "name": "Seed Pack", "components": [
            h.mesh("RoundedBox", "#E8D9B0", offset=(0, 0.1, 0), size=(0.3, 0.2, 0.22)),
            h.mesh("Box", "#67BF4F", offset=(0, 0.1, 0.115), size=(0.14, 0.1, 0.01)),
        ]},
    ]


def mixed_pile(h, name, oid, pos, slots, step=0.2, columns=1):
    """A pile of pre-placed slots whose items fly in and out (a cart or a mill's store)."""
    children = []
    for i in range(slots):
        col, row = i % columns, i // columns
        children.append(h.obj(f"Slot {i}", (col * 0.4, row * step, 0), components=[
            {"type": "StackItem"},
            {"type": "ResourceStackItem", "_resourceStackItemsSo": "@Factory/CartItems"},
            {"type": "ResourceStackAnimationBase", "animationCurveSO": "@Curve/BasketFlight",
             "heightAnimationCurveSO": "@Curve/StackRise"},
            {"type": "ResourceStackItemAnimation"},
            {"type": "ResourceStackItemAnimationExit"},
        ]))
    return h.obj(name, pos, oid=oid, components=[
        {"type": "ItemStack"}, {"type": "ResourceStack"}, {"type": "ResourceStackManager"},
    ], children=children)


def mill_point(h, name, oid, pos, area, save_id, color):
    pad = [
        h.mesh("Disc", SPOT_RIM, offset=(0, 0.03, 0), size=(2.4, 1, 2.4), shadow=False),
        h.mesh("Disc", color, offset=(0, 0.05, 0), size=(1.9, 1, 1.9), shadow=False),
        {"type": "Collider", "shape": "Box", "size": [2, 2, 2], "center": [0, 1, 0], "isTrigger": True},
        area,
        {"type": "ActivityAreaTrigger"},
    ]
    store = h.obj("Store", (1.6, 0, 0.6), oid=f"{oid}Store", components=[
        {"type": "ResourcesStorage", "MaxBasketsCount": MILL_STORE},
        {"type": "ResourcesStorageSaver", "_saveId": save_id},
        h.mesh("RoundedBox", "#8A5A3B", offset=(0.2, 0.05, 0.4), size=(1.0, 0.1, 1.0)),
    ], children=[mixed_pile(h, "Pile", f"{oid}Pile", (0, 0.1, 0.2), 10, 0.22, 2)])
    return h.obj(name, pos, oid=oid, components=pad, children=[store])


def mill(h):
    """The silo, the mill and its two points, in Timber Isle's coordinates."""
    silo = h.obj("Wheat Silo", (-14, 0, 5), oid="wheatSilo", components=[
        h.mesh("Disc", SPOT_RIM, offset=(0, 0.03, 0), size=(2.4, 1, 2.4), shadow=False),
        h.mesh("Disc", "#F2E3A0", offset=(0, 0.05, 0), size=(1.9, 1, 1.9), shadow=False),
        {"type": "Collider", "shape": "Box", "size": [2, 2, 2], "center": [0, 1, 0], "isTrigger": True},
        {"type": "SiloArea", "ID": 1, "basketsSize": "@Factory/Baskets", "inventoryDataContext": "@Inventory",
         "_resource": "Wheat", "ProductionDuration": 1.6},
        {"type": "ActivityAreaTrigger"},
        {"type": "SiloUpgrade", "siloArea": "#wheatSilo", "increaseSpeed": 0.3},
        MILL_UPGRADER,
    ], children=[
        h.obj("Tower", (0, 0, 2.2), [
            h.mesh("Cylinder", "#E9E2D0", offset=(0, 1.6, 0), size=(1.8, 3.2, 1.8)),
            h.mesh("Cone", "#C0504D", offset=(0, 3.6, 0), size=(2.0, 0.9, 2.0)),
            h.mesh("Box", "#B07A4A", offset=(0, 0.6, -0.9), size=(0.6, 1.2, 0.1)),
            {"type": "Collider", "shape": "Box", "size": [1.8, 3.2, 1.8], "center": [0, 1.6, 0]},
        ]),
    ])
    intake = mill_point(h, "Mill Intake", "millIn", (-10.5, 0, 4.2), {
        "type": "FactoryInputArea", "ID": 1, "storage": "#millInStore", "_resource": "Wheat",
        "ProductionDuration": 0.6}, "MillIntake", "#F2E3A0")
    outlet = mill_point(h, "Mill Outlet", "millOut", (-6.0, 0, 4.2), {
        "type": "FactoryOutputArea", "ID": 1, "storage": "#millOutStore", "_resource": "Seed/Wheat",
        "ProductionDuration": 0.6, "_inventory": "@Inventory"}, "MillOutlet", "#CFE8B0")
    building = h.obj("Seed Mill", (-8.3, 0, 8.2), oid="seedMill", components=[
        {"type": "FactoryTransferItemsInStorage", "storageFactoryInput": "#millIn",
         "storageFactoryOutput": "#millOut", "transferDuration": MILL_SECONDS},
        {"type": "FactoryUpgradeSpeed", "factoryTransferItemsInStorage": "#seedMill", "increaseSpeed": 0.5},
        {"type": "FactoryUpgradeCapacity", "factoryTransferItemsInStorage": "#seedMill"},
        MILL_UPGRADER,
        h.mesh("RoundedBox", "#D9B48A", offset=(0, 1.1, 0), size=(3.4, 2.2, 2.6)),
        h.mesh("Box", "#8A5A3B", offset=(0, 2.5, 0), size=(3.8, 0.6, 3.0), rotation=(0, 0, 0)),
        h.mesh("Box", "#6E4528", offset=(0, 0.7, -1.31), size=(0.9, 1.4, 0.04)),
        {"type": "Collider", "shape": "Box", "size": [3.4, 2.2, 2.6], "center": [0, 1.1, 0]},
    ], children=[
        h.obj("Sails", (0, 2.0, -1.45), [
            h.mesh("Box", "#F6E7C8", size=(2.6, 0.3, 0.05)),
            h.mesh("Box", "#F6E7C8", size=(0.3, 2.6, 0.05)),
        ], oid="millSails", rotation=(0, 0, 20)),
    ])
    return [silo, intake, outlet, building]


def stations(h, isl):
    """What each island brings; returns (objects, places kept clear of scenery)."""
    objs, keep = island_stations(h, isl)
    more, clear = farmhands.place(h, isl["stations"])
    return objs + more, keep + clear


def island_stations(h, isl):
    kind = isl["stations"]
    if kind == "wood":
        return [
            grove(h, "Timber Grove", (-9, 0, -7), "timberGrove", "tree"),
            grove(h, "Timber Grove 2", (9, 0, -7), "timberGrove2", "tree"),
            yard(h, "Saw Yard", (9, 0, 8), "#C9A27A", [
                h.mesh("Cylinder", "#C98B55", offset=(2.4, 0.4, 1.8), size=(0.8, 0.8, 2.0), rotation=(90, 0, 0)),
            ]),
            saw(h, (9, 0, 7.5)),
            workers.chopper(h, "Timber Chopper", "chopperTimber", (4.5, 0, 1), "timberGrove2", "saw", "rv_hire_chopper_wood", "#C98B55"),
        ] + mill(h), [(-9, -7, 5), (9, -7, 5), (9, 8, 5), (0, 15, 3), (-10, 6, 6.5), (-4.5, -4, 1.5)]
    if kind == "stone":
        return [
            grove(h, "Quarry", (-9, 0, -6), "quarry", "rock"),
            grove(h, "Quarry 2", (9, 0, -6), "quarry2", "rock"),
            yard(h, "Grinder Yard", (-9, 0, 8), "#B8B2A8"),
            grinder(h, (-8.5, 0, 8.5)),
            workers.chopper(h, "Stone Chopper", "chopperStone", (-4.5, 0, -3), "quarry", "grinder", "rv_hire_chopper_stone", "#A7ADB5",
                            offer="Miner"),
        ], [(-9, -6, 5), (9, -6, 5), (-9, 8, 6), (-4.5, -3, 1.5)]
    if kind == "bamboo":
        pen = panda_pen(h)
        return [
            bamboo_field(h),
            h.obj("Bamboo Seed Stand", (-9, 0, 6), [
                {"type": "Collider", "shape": "Box", "size": [3.4, 2, 3.0], "center": [0, 1, 0], "isTrigger": True},
                {"type": "SeedStand", "_inventory": "@Inventory", "_seeds": ["Seed/Bamboo"],
                 "_notEnoughCoins": "@OnNotEnoughCoins"},
                h.mesh("RoundedBox", h.WOOD, offset=(0, 0.5, 0.6), size=(2.6, 1.0, 1.0)),
                h.mesh("RoundedBox", "#7FBF5A", offset=(0, 2.0, 0.7), size=(3.0, 0.2, 1.6)),
                h.mesh("Cylinder", h.WOOD, offset=(-1.2, 1.0, 1.0), size=(0.14, 2.0, 0.14)),
                h.mesh("Cylinder", h.WOOD, offset=(1.2, 1.0, 1.0), size=(0.14, 2.0, 0.14)),
            ]),
        ] + bamboo_warehouse(h) + pen, [(-9, -5, 6), (-9, 6, 3.5), (10, 4, 7), (-19, 0, 3), (-3.5, -12, 4.5)]
    # ice and magic
    return [
        frost.ice_field(h, (-8, 0, -7)),
        frost.magic_circle(h, (8, 0, 7)),
        workers.wizard(h, "wizardFrost", (4.5, 0, 4), "magicCircle"),
    ], [(-8, -7, 5), (8, 7, 6), (4.5, 4, 1.5)]


def _plot_rows(template_id):
    """The authored plots of a field template, to copy into an extra row."""
    with open(os.path.join(ROOT, "content", "templates", "farming.json")) as f:
        doc = json.load(f)
    t = next(x for x in doc["templates"] if x["id"] == template_id)
    return [c for c in t["children"] if c["name"].startswith("Plot")]


def _renamed(node, old, new):
    """A deep copy with every id and reference renamed (a plot's parts name each other)."""
    return json.loads(json.dumps(node).replace(old, new))


def bamboo_field(h):
    """The bamboo field, one enlargement step bigger: a hidden row of plots behind a fence,
    bought on the pad beyond it."""
    plots = _plot_rows("Farming/BambooField")[:3]
    row = []
    for i, p in enumerate(plots):
        prefix = p["id"].split("_plot")[0] + "_"
        q = _renamed(p, prefix, f"bfx{i}_")
        q["name"] = f"Plot {7 + i}"
        q["position"] = [p["position"][0], 0, 2.25]
        row.append(q)
    extra = h.obj("Extra Row", (0, 0, 0), [
        h.mesh("RoundedBox", "#76B84A", offset=(0, 0.01, 2.25), size=(4.9, 0.04, 1.6), shadow=False),
    ], children=row, oid="bambooExtraRow", active=False)
    fence = h.obj("Row Fence", (0, 0, 1.75), [
        h.mesh("Box", h.WOOD, offset=(x, 0.35, 0), size=(0.12, 0.7, 0.12)) for x in (-2.4, -1.2, 0, 1.2, 2.4)
    ] + [h.mesh("Box", "#D9A36B", offset=(0, 0.5, 0), size=(4.9, 0.1, 0.06))], oid="bambooRowFence")
    pad = h.obj("Field Pad", (0, 0, 4.2), [
        h.mesh("Disc", SPOT_RIM, offset=(0, 0.03, 0), size=(2.2, 1, 2.2), shadow=False),
        h.mesh("Disc", "#FFFFFF", offset=(0, 0.05, 0), size=(1.7, 1, 1.7), shadow=False),
        {"type": "Collider", "shape": "Box", "size": [1.8, 2, 1.8], "center": [0, 1, 0], "isTrigger": True},
        {"type": "FarmExtender", "_inventoryDataContext": "@Inventory", "resource": "Coin", "requiredResources": 800,
         "_farmAreaUpgrader": "#bambooField", "resourceText": "#bambooPadPrice", "_countSFX": "Count"},
        {"type": "SceneTrigger", "onTriggerEnter": [{"target": "", "operation": "StartDeductingResources"}],
         "onTriggerExit": [{"target": "", "operation": "StopDeducting"}]},
    ], children=[price_sign(h, "bambooPadPrice", 800)])
    return h.instance("Farming/BambooField", "Bamboo Field", (-9, 0, -5), oid="bambooField", overrides=[
        {"type": "FarmAreaUpgrader", "colliderBounds": {"center": [0, 1, 0.75], "size": [5.2, 2, 5.6]},
         "upgradableArea": "#bambooExtraRow", "border": "#bambooRowFence", "outlineShift": [0, 0, 0.75],
         "outlineSize": [22, 0.4, 22]},
        # the farmhand's road from the warehouse's door round its corner into the field
        {"type": "AIActivityArea", "_aiActivityAreas": "@AIActivityAreas", "_resource": "Bamboo",
         "RoadPoints": ["#bfRoad0", "#bfRoad1"]},
    ], children=[extra, fence, pad, h.obj("Worker Road 0", (1, 0, -7), oid="bfRoad0"),
                 h.obj("Worker Road 1", (0.5, 0, -1.5), oid="bfRoad1")])


# Bamboo Isle's warehouse: a second hired farmhand, priced for the hour between Bamboo Isle
# and Frost Isle (the first island's worker costs 100).
BAMBOO_WAREHOUSE = dict(hire=500, speed_prices=[300, 700, 1500], storage_prices=[400, 1000, 2000])
ECONOMY_TEMPLATES = os.path.join(ROOT, "content", "templates", "economy.json")


def bamboo_worker():
    """The first island's farmhand template, working bamboo instead of wheat."""
    with open(ECONOMY_TEMPLATES) as f:
        doc = json.load(f)
    t = json.loads(json.dumps(next(x for x in doc["templates"] if x["id"] == "FarmerWorker")))
    t["id"] = "BambooWorker"
    t["name"] = "Bamboo Farmhand"
    for c in t["components"]:
        if c["type"] == "AIFarmer":
            c["_resource"] = "Bamboo"
    return t


def bamboo_warehouse(h):
    """A warehouse by the bamboo field, with its own purchase window."""
    window = h.obj("Bamboo Warehouse Screen", components=[{"type": "UiCanvas", "sortOrder": 20}, h.stretch()],
                   children=[h.warehouse_window("bambooWhWindow", "bambooRow", "#bambooWarehouse",
                                                "bambooCollectAll")])
    w = BAMBOO_WAREHOUSE
    return [h.instance("Warehouse", "Bamboo Warehouse", (-3.5, 0, -11), oid="bambooWarehouse", rotation=(0, 180, 0),
                       overrides=[
        h.pad_trigger((2.6, 1.6), (0, 2.8)),
        {"type": "Warehouse", "_saveId": "Warehouse_Bamboo", "_resource": "Bamboo", "_workerPrefab": "$BambooWorker",
         "_window": "#bambooWhWindow", "_hireWorkerPrice": w["hire"], "_speedPrices": w["speed_prices"],
         "_storagePrices": w["storage_prices"]},
    ], children=[h.pad("Pad", (0, 0, 2.8), "Worker", (2.6, 1.6)), h.name_board("Bamboo Warehouse", 4.6),
                 h.see_through((0, 2.0, 0), (4.6, 4.2, 4.0), "Bamboo Warehouse"),
                 h.solid((0, 1, 0), (3.8, 2, 3.2))]), window]


def price_sign(h, oid, price):
    return h.obj("Sign", components=[{"type": "UiCanvas", "sortOrder": -1}, h.stretch()], children=[
        h.obj("Board", components=[h.rect((0, 0), (0.5, 1), (0, 0), (200, 90)), h.panel(radius=16),
                                   dict(h.WORLD_LABEL_SIZE, type="WorldAnchor", _offset=[0, 1.2, 0], _leastScale=0.7)], children=[
            h.obj("Icon", components=[h.rect((0, 0.5), (0, 0.5), (12, 0), (64, 64)),
                                      {"type": "Image", "icon": "Coin"}]),
            h.obj("Price", oid=oid, components=[h.rect((0, 0), (0, 0), (80, 10), (110, 70)),
                                                h.label(str(price), 36, "#2E2B2B", align=0)]),
        ]),
    ])


def panda(h, name, pos, oid, active=True):
    return h.obj(name, pos, [
        {"type": "Animator"},
        {"type": "PandaAnimator", "_progressUI": f"#{oid}Board"},
        h.mesh("Sphere", "#FFFFFF", offset=(0, 0.6, 0), size=(1.1, 1.0, 1.0)),
        h.mesh("Sphere", "#FFFFFF", offset=(0, 1.3, 0.2), size=(0.8, 0.75, 0.75)),
        h.mesh("Sphere", "#2E2B2B", offset=(-0.3, 1.65, 0.2), size=(0.25, 0.25, 0.2)),
        h.mesh("Sphere", "#2E2B2B", offset=(0.3, 1.65, 0.2), size=(0.25, 0.25, 0.2)),
        h.mesh("Sphere", "#2E2B2B", offset=(0, 0.55, 0), size=(1.15, 0.4, 0.9)),
    ], oid=oid, active=active, rotation=(0, 180, 0),  # facing the path and the camera
        children=[frost.feeding_spot(h, oid), frost.panda_board(h, oid), frost.bamboo_snack(h, oid)])


def panda_pen(h):
    """A fenced pen with a panda, and a spot that buys a second panda."""
    posts = []
    for i in range(8):
        a = i / 8 * math.tau
        posts.append(h.mesh("Cylinder", h.WOOD, offset=(math.cos(a) * 4, 0.45, math.sin(a) * 3.2),
                            size=(0.16, 0.9, 0.16)))
    pen = h.obj("Panda Pen", (10, 0, 4), [
        h.mesh("Disc", "#9BD16B", offset=(0, 0.03, 0), size=(8, 1, 6.4), shadow=False),
        {"type": "PandaAreaExtender", "unluckablePanda": "#secondPanda"},
    ] + posts, children=[
        panda(h, "Panda", (-1.4, 0, 0), "firstPanda"),
        panda(h, "Second Panda", (1.6, 0, 0.4), oid="secondPanda", active=False),
    ], oid="pandaPen")
    spot = h.obj("Panda Spot", (10, 0, -1.5), [
        h.mesh("Disc", SPOT_RIM, offset=(0, 0.03, 0), size=(2.4, 1, 2.4), shadow=False),
        h.mesh("Disc", "#FFFFFF", offset=(0, 0.05, 0), size=(1.9, 1, 1.9), shadow=False),
        {"type": "Collider", "shape": "Box", "size": [2, 2, 2], "center": [0, 1, 0], "isTrigger": True},
        {"type": "AreaExtender", "_saveId": "PandaSpot_4", "_inventoryDataContext": "@Inventory", "resource": "Coin",
         "requiredResources": 500, "extendedArea": "#pandaPen", "resourceText": "#pandaSpotPrice",
         "_countSFX": "Count"},
        {"type": "SceneTrigger", "onTriggerEnter": [{"target": "", "operation": "StartDeductingResources"}],
         "onTriggerExit": [{"target": "", "operation": "StopDeducting"}]},
    ], children=[
        h.obj("Sign", components=[{"type": "UiCanvas", "sortOrder": -1}, h.stretch()], children=[
            h.obj("Board", components=[h.rect((0, 0), (0.5, 1), (0, 0), (200, 90)), h.panel(radius=16),
                                       dict(h.WORLD_LABEL_SIZE, type="WorldAnchor", _offset=[0, 1.2, 0], _leastScale=0.7)], children=[
                h.obj("Icon", components=[h.rect((0, 0.5), (0, 0.5), (12, 0), (64, 64)),
                                          {"type": "Image", "icon": "Coin"}]),
                h.obj("Price", oid="pandaSpotPrice", components=[h.rect((0, 0), (0, 0), (80, 10), (110, 70)),
                                                                 h.label("500", 36, "#2E2B2B", align=0)]),
            ]),
        ]),
    ])
    crowd = [frost.crowd_panda(h, "Crowd Panda", (15.5, 0, 1.5), "crowdPanda0", -60),
             frost.crowd_panda(h, "Crowd Panda 2", (15.8, 0, 5.5), "crowdPanda1", -100)]
    return [pen, spot] + crowd


def island_template(h, isl):
    cx, cy, cz = isl["centre"]
    objs, keep = stations(h, isl)
    children = ground(h, isl) + objs
    # spots and bridges to the islands this one leads to
    for nxt in ISLANDS:
        if nxt["on"] == isl["index"]:
            children.append(spot(h, nxt))
            u, b = bridge_unlocker(h, nxt, local_to=isl["centre"])
            children += [u, b]
            keep.append((nxt["spot"][0], nxt["spot"][2], 3))
    children += scenery(h, isl, keep)
    root = h.obj(isl["name"], (cx, cy, cz), [
        {"type": "Land", "index": isl["index"]},
        {"type": "DoScale", "canScaleIn": True},
    ], children=children)
    root["id"] = "Islands/" + isl["key"]
    return root


# ---- the badge screens ----

def badge_entry(h):
    return {"id": "UI/BadgeEntry", "name": "Badge Entry", "components": [
        h.rect((0, 0), (0, 0), (0, 0), (0, 96), anchor_max=(1, 0)),
        {"type": "Panel", "color": "#F6E7C8", "cornerRadius": 12, "outline": 0, "shadow": 0},
        {"type": "BadgeItemUI", "_displayName": "#beName", "_icon": "#beIcon", "_lockedColor": "#4A4A55",
         "_lockedMaterial": "Grey"},
    ], "children": [
        h.obj("Icon", oid="beIcon", components=[h.rect((0, 0.5), (0, 0.5), (14, 0), (76, 76)),
                                                {"type": "Image", "icon": "Star"}]),
        h.obj("Name", oid="beName", components=[h.rect((0, 0), (0, 0), (104, 14), (440, 68)),
                                                h.label("????", 38, "#5A4030", align=0)]),
    ]}


def badge_hud(h):
    button = h.obj("Badges Button", oid="badgesButton", components=[
        dict(h.rect((0, 0), (0, 0), (24, 140), (110, 110)), below="#topBar", belowGap=12),  # clear of the wrapped bar
        dict(h.button("", "#F2C94C", on_click=[{"target": "#badgesButton", "operation": "Game_FunctionUI"}]),
             cornerRadius=55),
        {"type": "AnalyticFunctionUI", "functionClick": "badges"},
        {"type": "BadgesButton", "_notification": "#badgesMarker", "_onBadgeUnlockedEvent": "@OnBadgeUnlocked",
         "_icon": "#badgesIcon", "_openIcon": "Star", "_closedIcon": "Star", "_badgesWindow": "#badgesWindow"},
    ], children=[
        h.obj("Icon", oid="badgesIcon", components=[h.rect((0.5, 0.5), (0.5, 0.5), (0, 0), (74, 74)),
                                                    {"type": "Image", "icon": "Star"}]),
        h.obj("Marker", oid="badgesMarker", active=False, components=[
            h.rect((1, 0), (0.5, 0.5), (-12, 12), (34, 34)),
            {"type": "Panel", "color": "#E0604F", "cornerRadius": 17, "outline": 3, "shadow": 0}]),
    ])
    window = h.obj("Badges Window", oid="badgesWindow", components=[
        h.rect((0.5, 0.5), (0.5, 0.5), (0, 30), (680, 800)),
        {"type": "CanvasGroup", "alpha": 0, "interactable": False},
        h.panel(),
        {"type": "BadgesWindow", "_content": "#badgesList", "_badgeItemUIPrefab": "$UI/BadgeEntry",
         "_badges": "@Badges"},
    ], children=[
        h.obj("Title", components=[h.rect((0.5, 0), (0.5, 0), (0, 22), (600, 70)),
                                   h.label("Badges", 54, "#FFFFFF", outline=4)]),
        h.obj("List", oid="badgesList", components=[h.rect((0, 0), (0, 0), (24, 110), (-48, -210), anchor_max=(1, 1)),
                                                    {"type": "ScrollList", "spacing": 12, "padding": 4}]),
        h.obj("Close", components=[h.rect((0.5, 1), (0.5, 1), (0, -20), (260, 80)),
                                   h.button("Close", "#67BF4F", 38,
                                            on_click=[{"target": "#badgesWindow", "operation": "Close"}])]),
    ])
    popup = h.obj("Badge Pop-up", oid="badgePopup", components=[
        h.stretch(),
        {"type": "CanvasGroup", "alpha": 0, "interactable": False},
        {"type": "BadgeUnlockedNotificationWindow", "_popup": "#badgePopupPanel", "_zonesUnlocked": "#badgeZones",
         "_icon": "#badgePopupIcon", "_badges": "@Badges", "_sfx": "Badge"},
    ], children=[
        h.obj("Panel", oid="badgePopupPanel", components=[h.rect((0.5, 0.5), (0.5, 0.5), (0, -40), (560, 480)),
                                                          h.panel(radius=24)], children=[
            h.obj("Title", components=[h.rect((0.5, 0), (0.5, 0), (0, 24), (500, 64)),
                                       h.label("New badge!", 54, "#FFFFFF", outline=4)]),
            h.obj("Icon", oid="badgePopupIcon", components=[h.rect((0.5, 0), (0.5, 0), (0, 100), (160, 160)),
                                                            {"type": "Image", "icon": "Star"}]),
            h.obj("Zones", oid="badgeZones", components=[
                h.rect((0.5, 0), (0.5, 0), (0, 274), (460, 64)),
                {"type": "Panel", "color": "#67BF4F", "cornerRadius": 14, "outline": 3, "shadow": 0},
            ], children=[h.obj("Text", components=[h.stretch(), h.label("New land to open!", 34, "#FFFFFF",
                                                                        outline=3)])]),
            h.obj("OK", components=[h.rect((0.5, 1), (0.5, 1), (0, -22), (240, 84)),
                                    h.button("Nice!", "#F2C94C", 40,
                                             on_click=[{"target": "#badgePopup", "operation": "Close"}])]),
        ]),
    ])
    return [
        h.obj("World HUD", components=[{"type": "UiCanvas", "sortOrder": 5}, h.stretch()], children=[button]),
        h.obj("World Windows", components=[{"type": "UiCanvas", "sortOrder": 20}, h.stretch()],
              children=[window, popup]),
    ]


def assets():
    def table(items):
        return [{"_resource": r, "_badge": k} for k, _, _, _, kind, r in BADGES if kind == items]
    return {"assets": [
        {"id": "OnBadgeUnlocked", "type": "StringEventSO"},
        {"id": "Grinding/Items", "type": "ResourcesPrefab", "_itemsList": [
            {"_type": "Rock/Stone", "_prefabs": ["$Grinding/Stone"]},
            {"_type": "Rock/Mushroom", "_prefabs": ["$Grinding/Mushroom"]}]},
        {"id": "Grinding/TimeMinus", "type": "FloatVariable", "initialValue": GRIND_TIME_MINUS},
        {"id": "Factory/CartItems", "type": "ResourcesPrefab", "_itemsList": [
            {"_type": "Wheat", "_prefabs": ["$Factory/WheatBasket"]},
            {"_type": "Seed/Wheat", "_prefabs": ["$Factory/SeedPack"]}]},
        {"id": "Factory/Baskets", "type": "BasketsSize", "_itemsList": [{"resource": "Wheat", "_value": SILO_BASKET}]},
        {"id": "OnAreaExtended", "type": "StringEventSO"},
        {"id": "OnTreasureBoxReward", "type": "EventSO<int>"},
        {"id": "BadgeTable", "type": "BadgesHolder", "_itemsList": [
            {"ID": k, "Data": {"_displayName": n, "_unlocksZones": z, "IsUnlocked": False}}
            for k, n, z, _, _, _ in BADGES]},
        {"id": "BadgeIcons", "type": "BadgesIcons", "_itemsList": [{"_type": k, "_icon": i} for k, _, _, i, _, _ in BADGES]},
        {"id": "ProducedResourceBadges", "type": "ResourceBadges", "_itemsList": table("produced")},
        {"id": "HiredWorkerBadges", "type": "ResourceBadges", "_itemsList": table("hired")},
        {"id": "Badges", "type": "BadgesHolderDataContext", "playerPrefsKey": "Badges", "data": "@BadgeTable",
         "OnBadgeUnlocked": "@OnBadgeUnlocked", "Icons": "@BadgeIcons"},
    ]}


def world(h):
    """The first island's share of the world; writes the islands' templates and assets."""
    templates = ([island_template(h, isl) for isl in ISLANDS] + [badge_entry(h)] + grinder_items(h)
                 + cart_items(h) + frost.templates(h) + [bamboo_worker()] + farmhands.templates())
    with open(TEMPLATES, "w") as f:
        json.dump({"templates": templates}, f, indent=1)
        f.write("\n")
    with open(ASSETS, "w") as f:
        json.dump(assets(), f, indent=1)
        f.write("\n")
    first = [
        h.obj("Meadow Isle", components=[{"type": "Land", "index": 1}]),
        h.obj("World", components=[
            {"type": "BadgesController", "_onResourceProduced": "@OnResourceProduced",
             "_onWorkerHired": "@OnWorkerHired", "_producedResourceBadges": "@ProducedResourceBadges",
             "_hiredWorkersBadges": "@HiredWorkerBadges", "_badges": "@Badges"},
            {"type": "UlnockFirstIsland", "_treasureBoxRewardEvent": "@OnTreasureBoxReward"},
        ]),
    ]
    for isl in ISLANDS:
        if isl["on"] == 1:
            first.append(spot(h, isl))
            first += list(bridge_unlocker(h, isl))
    return first + badge_hud(h)
