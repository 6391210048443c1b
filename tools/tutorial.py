"""The guided first hour: the guides and their waypoints, the arrow and the marker, and the
task list beside them.

make-island calls objects(h) for the scene objects and hud(h) for the list's panel, and uses
tut(phase) to wire a station's tutorial step. This module writes the tutorial's channel
assets to content/assets/tutorial.json and the task entry to content/templates/tutorial.json.
"""
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ASSETS = os.path.join(ROOT, "content", "assets", "tutorial.json")
TEMPLATES = os.path.join(ROOT, "content", "templates", "tutorial.json")

CHANNEL = "@Tutorial/Channel"
PHASES = {"None": 0, "Farm": 1, "Shop": 2, "Unlock": 3, "Chop": 4, "Saw": 5, "RockChop": 6, "Grinder": 7, "AI": 8,
          "Seeds": 9, "Upgrade": 10}

# A farmhand may work the wheat from the first warehouse visit on: after it, the player's own
# farming steps are on the carrots.
# where each step is taught (world positions: the places' pads or middles)
SEEDS, WHEAT, CARROT, SHOP = (8, 0, -13.1), (-7, 0, 3.7), (7, 0, 3.7), (0, 0, -14.9)
GROVE, ROCKS, BOARD, WAREHOUSE = (-13, 0, -4), (13, 0, -4), (8, 0, 13.1), (-9, 0, 12.2)
SPOT_TIMBER = (18, 0, 2.6)
TIMBER_GROVE, TIMBER_SAW = (53, 0, -7), (71, 0, 9.9)
SPOT_STONE, QUARRY, GRINDER = (62, 0, 15), (53, 0, 48), (52.3, 0, 59.9)

# guide name, [(phase, where, objective, trigger radius)]
GUIDES = [
    ("First Harvest", [
        ("Seeds", SEEDS, "Get seeds at the seed stall", 1.4),
        ("Farm", WHEAT, "Plant, water and cut the wheat", 2.6),
        ("Shop", SHOP, "Sell the wheat at the shop", 1.4),
    ]),
    ("Wood And Stone", [
        ("Chop", GROVE, "Chop a tree", 2.4),
        ("RockChop", ROCKS, "Break a rock", 2.4),
        ("Farm", CARROT, "Grow and cut the carrots", 2.6),
        ("Shop", SHOP, "Sell logs, stones and carrots", 1.4),
    ]),
    ("Helpers", [
        ("Upgrade", BOARD, "Buy an upgrade at the board", 1.4),
        ("AI", WAREHOUSE, "See the warehouse: farmhands are hired here", 1.4),
    ]),
    ("Busy Farm", [
        ("Farm", CARROT, "Cut another carrot harvest", 2.6),
        ("Farm", CARROT, "And one more", 2.6),
        ("Shop", SHOP, "Sell them for coins", 1.4),
        ("Chop", GROVE, "Chop more logs", 2.4),
        ("RockChop", ROCKS, "Break more stones", 2.4),
    ]),
    ("New Land", [
        ("Farm", CARROT, "Cut the carrots once more", 2.6),
        ("Farm", CARROT, "And again", 2.6),
        ("Shop", SHOP, "Sell everything", 1.4),
        ("Unlock", SPOT_TIMBER, "Stand on the spot to buy Timber Isle", 1.2),
    ]),
    ("Timber Isle", [
        ("Chop", TIMBER_GROVE, "Chop the trees of Timber Isle", 2.4),
        ("Saw", TIMBER_SAW, "Saw the logs into wood", 1.4),
    ]),
    ("Farmhand", [
        ("Seeds", SEEDS, "Top up your seeds", 1.4),
        ("Farm", CARROT, "Cut the carrots", 2.6),
        ("Shop", SHOP, "Sell them", 1.4),
        ("AI", WAREHOUSE, "Hire a farmhand at the warehouse", 1.4),
    ]),
    ("Stone Savings", [
        ("Farm", CARROT, "Cut the carrots", 2.6),
        ("Chop", GROVE, "Chop logs", 2.4),
        ("RockChop", ROCKS, "Break stones", 2.4),
        ("AI", WAREHOUSE, "Collect the farmhand's wheat", 1.4),
        ("Shop", SHOP, "Sell it all", 1.4),
    ]),
    ("Savings", [
        ("Farm", CARROT, "Cut the carrots", 2.6),
        ("Farm", CARROT, "Cut the carrots", 2.6),
        ("Chop", GROVE, "Chop logs", 2.4),
        ("RockChop", ROCKS, "Break stones", 2.4),
        ("Shop", SHOP, "Sell for coins", 1.4),
    ]),
    ("More Savings", [
        ("Chop", GROVE, "Chop logs", 2.4),
        ("RockChop", ROCKS, "Break stones", 2.4),
        ("Farm", CARROT, "Cut the carrots", 2.6),
        ("AI", WAREHOUSE, "Collect the farmhand's wheat", 1.4),
        ("Shop", SHOP, "Sell it all", 1.4),
    ]),
    ("Stone Isle", [
        ("Seeds", SEEDS, "Top up your seeds", 1.4),
        ("Farm", CARROT, "Cut the carrots", 2.6),
        ("AI", WAREHOUSE, "Collect the farmhand's wheat", 1.4),
        ("Shop", SHOP, "Sell it all", 1.4),
        ("Unlock", SPOT_STONE, "Buy Stone Isle", 1.2),
    ]),
    ("Grinder", [
        ("RockChop", QUARRY, "Break stones in the quarry", 2.4),
        ("Grinder", GRINDER, "Grind stones into mushrooms", 1.4),
    ]),
]

# where the arrow leads a player who runs out of coins on a spot: the first he can work at
# (the shop comes first whenever he holds goods it buys); the wheat may have a farmhand
EARNING_PLACES = [{"place": "#carrotField", "needs": "Seed/Carrot"}, {"place": "#wheatField", "needs": "Seed/Wheat"},
                  {"place": "#treeGrove"}, {"place": "#rockSpot"}]

# where the arrow leads while a step's spot waits for its badge, for badges no hire earns (a
# hire's badge leads to the warehouse that hires)
BADGE_PLACES = [{"badge": "Harvest", "place": "#wheatField"}]

# the guide an island's spot opens when it is first bought, by island
ISLAND_GUIDES = {2: 5, 3: 11}

ARROW, MARKER = "#tutArrow", "#tutMarker"
TASK_PANEL_WIDTH = 460
TASK_HEADER = 58  # the panel's title row and margins, besides its entries


def tut(phase):
    """The fields that make a station teach `phase`."""
    return {"tutorial": CHANNEL, "phase": PHASES[phase]}


def arrow(h):
    # flat on the ground at the farmer's feet, pointing ahead (+Z) once turned
    return h.obj("Waypoint Arrow", (0, 0.12, 0), oid="tutArrow", active=False, components=[
        h.mesh("Box", "#F2B632", offset=(0, 0, 1.6), size=(0.5, 0.08, 1.4), shadow=False),
        h.mesh("Cone", "#F2B632", offset=(0, 0, 2.7), size=(1.3, 1.0, 0.16), rotation=(90, 0, 0), shadow=False),
    ])


def marker(h):
    # floats over the waypoint and points down at it
    return h.obj("Waypoint Marker", (0, 3.4, 0), oid="tutMarker", active=False, components=[
        h.mesh("Cone", "#F2B632", offset=(0, 0, 0), size=(0.8, 1.0, 0.8), rotation=(180, 0, 0)),
        h.mesh("Sphere", "#FFF1A8", offset=(0, 0.7, 0), size=(0.5, 0.5, 0.5), castShadow=False),
    ])


def waypoint(h, g, k, phase, pos, trigger):
    return h.obj(f"Waypoint {g}.{k}", pos, oid=f"wp{g}_{k}", active=False, components=[
        {"type": "Waypoint", "phase": PHASES[phase], "radius": 5, "waypointController": f"#guide{g}",
         "waypointNumber": k},
        {"type": "Collider", "shape": "Sphere", "radius": trigger, "center": [0, 0.5, 0], "isTrigger": True},
        h.mesh("Torus", "#F2B632", offset=(0, 0.06, 0), size=(trigger * 2 + 0.4, 0.08, trigger * 2 + 0.4),
               shadow=False),
    ])


def guide(h, g, name, steps):
    last = g == len(GUIDES) - 1
    # the guide's objectives go on the list as it starts; the first replaces the last guide's
    tasks = [h.obj(f"Task {k}", components=[
        {"type": "TaskAdder", "objective": text, "isSingleTask": k == 0, "isLastTask": last and k == 0}])
        for k, (_, _, text, _) in enumerate(steps)]
    return h.obj(f"Guide {g} {name}", oid=f"guide{g}", active=False, components=[
        {"type": "WaypointController", "_saveId": f"Guide_{g}", "player": "@Player/Object",
         "waypointEnterEvent": "@Tutorial/OnEnterArea", "waypointExitEvent": "@Tutorial/OnExitArea",
         "arrowTargetSmooth": 6, "waypointArrow": ARROW, "upArrow": MARKER,
         "waypointList": [{"waypoint": f"#wp{g}_{k}", "phase": PHASES[p]} for k, (p, _, _, _) in enumerate(steps)]},
    ], children=tasks)


def objects(h):
    """The tutorial, its guides, waypoints, arrow and marker (after the HUD, so the list is there)."""
    out = [h.obj("Tutorial", components=[
        {"type": "Tutorial", "_saveId": "Tutorial", "channel": CHANNEL,
         "_controllers": [f"#guide{g}" for g in range(len(GUIDES))],
         "_shop": "#shop", "_earningPlaces": EARNING_PLACES,
         "_hiredWorkerBadges": "@HiredWorkerBadges", "_warehouses": "@Warehouses", "_badgePlaces": BADGE_PLACES}])]
    for g, (name, steps) in enumerate(GUIDES):
        out.append(guide(h, g, name, steps))
        out += [waypoint(h, g, k, p, pos, r) for k, (p, pos, _, r) in enumerate(steps)]
    write_assets(h)
    return out + [arrow(h), marker(h)]


def hud(h):
    """The task list's panel: top right below the counters, in the screen's right half so the
    farmer in the middle stays in sight, and above the work and boost buttons. Collapsed it shows
    only the entry to do; a tap opens the whole list. On a small screen it shrinks to fit."""
    w = TASK_PANEL_WIDTH
    area = h.obj("Task Area", oid="taskArea", components=[
        # from just right of the screen's centre to the right edge, from the counters to the middle
        # (the treasure chest and the buttons lie below)
        dict(h.rect((0.5, 0), (0, 0), (80, 0), (-104, 0), anchor_max=(1, 0.5)), below="#topBar", belowGap=12),
    ], children=[h.obj("Task Panel", oid="taskPanel", components=[
        dict(h.rect((1, 0), (1, 0), (0, 0), (w, 110)), fit=True),
        dict(h.panel("#6B4E3A", radius=16, outline=3, shadow=4), raycastTarget=False, outlineColor="#3E2A1E"),
    ], children=[
        h.obj("Title", components=[h.rect((0, 0), (0, 0), (16, 6), (200, 44)), h.label("To do", 32, h.CREAM, align=0, outline=3)]),
        h.obj("Count", oid="taskCount", components=[h.rect((1, 0), (1, 0), (-16, 6), (120, 44)),
                                                    h.label("", 28, h.CREAM, align=2, outline=3)]),
        h.obj("List", oid="taskList", components=[
            h.rect((0, 0), (0, 0), (10, TASK_HEADER - 6), (-20, -TASK_HEADER), anchor_max=(1, 1)),
            {"type": "ScrollList", "spacing": 4, "padding": 2},
            {"type": "TaskList", "taskPrefab": "$UI/TaskEntry", "collapsed": True, "countText": "#taskCount",
             "headerHeight": TASK_HEADER},
        ]),
        # over the whole panel, last so it takes the tap: opens or closes the list
        h.obj("Toggle", oid="taskToggle", components=[
            h.rect((0, 0), (0.5, 0.5), (0, 0), (0, 0), anchor_max=(1, 1)),
            dict(h.button("", on_click=[{"target": "#taskList", "operation": "ToggleList"}]),
                 normalColor=[0, 0, 0, 0], pressedColor=[0, 0, 0, 0.15], outline=0, shadow=0),
        ]),
    ])])
    return area


def task_entry(h):
    return {"id": "UI/TaskEntry", "name": "Task Entry", "components": [
        h.rect((0, 0), (0, 0), (0, 0), (0, 44), anchor_max=(1, 0)),
        {"type": "Task", "tickImage": "#teTick", "taskDescription": "#teText"},
    ], "children": [
        h.obj("Box", components=[h.rect((0, 0.5), (0, 0.5), (4, 0), (36, 36)),
                                 {"type": "Panel", "color": "#FFFFFF", "cornerRadius": 8, "outline": 3, "shadow": 0,
                                  "raycastTarget": False}], children=[
            h.obj("Tick", oid="teTick", components=[h.rect((0.5, 0.5), (0.5, 0.5), (0, 0), (34, 34)),
                                                    {"type": "Image", "icon": "Tick"}])]),
        h.obj("Text", oid="teText", components=[h.rect((0, 0), (0, 0), (50, 0), (-54, 0), anchor_max=(1, 1)),
                                                h.label("", 26, "#FFFFFF", align=0, outline=3)]),
    ]}


def write_assets(h):
    with open(ASSETS, "w") as f:
        json.dump({"assets": [
            {"id": "Tutorial/Channel", "type": "TutorialChannel"},
            {"id": "Tutorial/OnEnterArea", "type": "EventSO"},
            {"id": "Tutorial/OnExitArea", "type": "EventSO"},
        ]}, f, indent=1)
        f.write("\n")
    with open(TEMPLATES, "w") as f:
        json.dump({"templates": [task_entry(h)]}, f, indent=1)
        f.write("\n")
