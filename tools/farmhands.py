"""Farmhand warehouses on Timber Isle, Stone Isle and Frost Isle: each island grows a crop of
its own in a field that a hired farmhand works, with a seed stall for that crop and the
warehouse that sells the farmhand, its speed and its storage. islands.py places them.

A warehouse and a field are found by their crop, so every warehouse keeps a crop no other
warehouse has: carrots on Timber Isle (the first island's carrot field has no farmhand),
potatoes on Stone Isle, cabbages on Frost Isle.
"""
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FARMING_TEMPLATES = os.path.join(ROOT, "content", "templates", "farming.json")
ECONOMY_TEMPLATES = os.path.join(ROOT, "content", "templates", "economy.json")

# Per island: the crop, where the field, the warehouse and the seed stall stand (island
# coordinates; the field lies south of its warehouse), and the prices. The farmhands are priced
# in the order a player reaches them: wheat 100, carrots 300, bamboo 500 (islands.py), potatoes
# 1,000, cabbages 2,500; their ladders come after the last one, so coins keep a use to six hours.
FARMHANDS = {
    "wood": dict(crop="Carrot", seed="Seed/Carrot", template="Farming/CarrotField", key="carrot",
                 field=(15.5, 0, -8), warehouse=(17, 0, 3), turn=-90, road=[(12.5, 0, -2), (14.5, 0, -6.5)],
                 stand=(13.5, 0, 8.5), island="island_2",
                 hire=300, speed_prices=[200, 500, 1000], storage_prices=[250, 600, 1200]),
    "stone": dict(crop="Potato", seed="Seed/Potato", template="Farming/PotatoField", key="potato",
                  field=(15.5, 0, -8), warehouse=(17, 0, 3), turn=-90, road=[(12.5, 0, -2), (14.5, 0, -6.5)],
                  stand=(13.5, 0, 8.5), island="island_3",
                  hire=1000, speed_prices=[600, 1400, 2800], storage_prices=[800, 1800, 3200]),
    "ice": dict(crop="Cabbage", seed="Seed/Cabbage", template="Farming/CabbageField", key="cabbage",
                field=(-14, 0, 2), warehouse=(-14, 0, 12), turn=180, road=[(-14, 0, 5.25), (-14, 0, 3)],
                stand=(-7, 0, 8), island="island_5",
                hire=2500, speed_prices=[1500, 3000, 5000], storage_prices=[2000, 3500, 5500]),
}
# `turn`: the warehouse's door faces the way the player comes from (-90: west, 180: south,
# towards the camera); `road`: the field's half of the farmhand's road, from the warehouse's
# own road points (out of the door) into the field.

# How each new crop looks on its plot: the carrot's root cones become these.
CROPS = {
    "Potato": dict(prefix="pf_", plant="Potatoes", root=("Sphere", (0.3, 0.22, 0.26), "#C9A06A"),
                   leaf="#4F9A3A"),
    "Cabbage": dict(prefix="kf_", plant="Cabbages", root=("Sphere", (0.38, 0.32, 0.38), "#9BD37A"),
                    leaf="#C8EBA8"),
}


def crop_field_template(crop):
    """The carrot field's template growing another crop: same plots, the crop's own look."""
    look = CROPS[crop]
    with open(FARMING_TEMPLATES) as f:
        doc = json.load(f)
    base = next(x for x in doc["templates"] if x["id"] == "Farming/CarrotField")
    text = json.dumps(base)
    text = text.replace("Farming/CarrotField", f"Farming/{crop}Field").replace('"cf_', '"' + look["prefix"])
    text = text.replace('"#cf_', '"#' + look["prefix"]).replace('"Seed/Carrot"', f'"Seed/{crop}"')
    text = text.replace('"Carrot"', f'"{crop}"').replace('"Carrots"', f'"{look["plant"]}"')
    t = json.loads(text)
    t["name"] = f"{crop} Field"
    shape, size, colour = look["root"]

    def recolour(o):
        for c in o.get("components", []):
            if c.get("type") != "MeshRenderer":
                continue
            if c.get("color") == "#F08A2B":  # the carrot's root
                c.update(mesh=shape, size=list(size), color=colour)
                c.pop("rotation", None)
            elif c.get("color") in ("#5DAA3C", "#6CC04A"):
                c["color"] = look["leaf"]
        for ch in o.get("children", []):
            recolour(ch)
    for plot in t["children"]:
        if plot["name"].startswith("Plot"):
            for part in plot.get("children", []):
                if part["name"] == look["plant"]:
                    recolour(part)
    return t


def worker_template(crop):
    """The first island's farmhand, farming this crop."""
    with open(ECONOMY_TEMPLATES) as f:
        doc = json.load(f)
    t = json.loads(json.dumps(next(x for x in doc["templates"] if x["id"] == "FarmerWorker")))
    t["id"] = f"{crop}Worker"
    t["name"] = f"{crop} Farmhand"
    for c in t["components"]:
        if c["type"] == "AIFarmer":
            c["_resource"] = crop
    return t


def templates():
    return [crop_field_template(c) for c in CROPS] + [worker_template(s["crop"]) for s in FARMHANDS.values()]


def _add(a, b):
    return tuple(x + y for x, y in zip(a, b))


def seed_stand(h, name, pos, seed):
    # no name board nor field note, as on Bamboo Isle: every label over the world costs each frame
    return h.obj(name, pos, [
        {"type": "Collider", "shape": "Box", "size": [3.4, 2, 3.0], "center": [0, 1, 0], "isTrigger": True},
        {"type": "SeedStand", "_inventory": "@Inventory", "_seeds": [seed], "_notEnoughCoins": "@OnNotEnoughCoins"},
        h.mesh("RoundedBox", h.WOOD, offset=(0, 0.5, 0.6), size=(2.6, 1.0, 1.0)),
        h.mesh("RoundedBox", "#E8C170", offset=(0, 2.0, 0.7), size=(3.0, 0.2, 1.6)),
        h.mesh("Cylinder", h.WOOD, offset=(-1.2, 1.0, 1.0), size=(0.14, 2.0, 0.14)),
        h.mesh("Cylinder", h.WOOD, offset=(1.2, 1.0, 1.0), size=(0.14, 2.0, 0.14)),
    ])


def place(h, kind):
    """The field, the warehouse with its window, and the seed stall of one island; returns
    (objects, places kept clear of scenery)."""
    s = FARMHANDS.get(kind)
    if not s:
        return [], []
    crop, key = s["crop"], s["key"]
    fx, _, fz = s["field"]
    wx, _, wz = s["warehouse"]
    road = [(x - fx, 0, z - fz) for x, _, z in s["road"]]
    field_name = f"{crop} Field" if crop != "Carrot" else "Timber Carrot Field"
    field = h.instance(s["template"], field_name, s["field"], oid=f"{key}Field", overrides=[
        h.pad_trigger((5.2, 5.6), (0, -0.8)),
        {"type": "FarmingActivity", "analytic_Map_name": s["island"]},
        {"type": "AIActivityArea", "_aiActivityAreas": "@AIActivityAreas", "_resource": crop,
         "RoadPoints": [f"#{key}Road0", f"#{key}Road1"]},
    ], children=[
        h.obj("Worker Road 0", road[0], oid=f"{key}Road0"),
        h.obj("Worker Road 1", road[1], oid=f"{key}Road1"),
        h.pad("Pad", (0, 0, -2.75), "Hoe", (2.2, 1.1)),
    ])
    title = f"{crop} Warehouse"
    window = h.obj(f"{title} Screen", components=[{"type": "UiCanvas", "sortOrder": 20}, h.stretch()],
                   children=[h.warehouse_window(f"{key}WhWindow", f"{key}Row", f"#{key}Warehouse",
                                                f"{key}CollectAll")])
    warehouse = h.instance("Warehouse", title, s["warehouse"], oid=f"{key}Warehouse", rotation=(0, s["turn"], 0),
                           overrides=[
        h.pad_trigger((2.6, 1.6), (0, 2.8)),
        {"type": "Warehouse", "_saveId": f"Warehouse_{crop}", "_resource": crop, "_workerPrefab": f"${crop}Worker",
         "_window": f"#{key}WhWindow", "_hireWorkerPrice": s["hire"], "_speedPrices": s["speed_prices"],
         "_storagePrices": s["storage_prices"]},
    ], children=[h.pad("Pad", (0, 0, 2.8), "Worker", (2.6, 1.6)), h.name_board(title, 4.6),
                 h.see_through((0, 2.0, 0), (4.6, 4.2, 4.0), title), h.solid((0, 1, 0), (3.8, 2, 3.2))])
    stand = seed_stand(h, f"{crop} Seed Stand", s["stand"], s["seed"])
    keep = [(fx, fz, 4.5), (wx, wz, 4), (s["stand"][0], s["stand"][2], 3)] + [(x, z, 1.5) for x, _, z in s["road"]]
    return [field, warehouse, window, stand], keep
