"""The farmer's skins and vehicles: their catalogues, the pieces they are made of, the
wardrobe window, the parked vehicles and their offer.

make-island calls scene(h) with itself as h: it returns the scene's share and writes the
catalogues to content/assets/skins.json and the models to content/templates/skins.json.
"""
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TEMPLATES = os.path.join(ROOT, "content", "templates", "skins.json")
ASSETS = os.path.join(ROOT, "content", "assets", "skins.json")

CREAM, BELLY, FUR = "#F7F5EF", "#FFFDF7", "#2E2B2B"
GOLD = "#F2B632"

# name, display name, adverts, sprite tint, colour swaps (part, from, to), outfit pieces (part, template)
SKINS = [
    ("Classic", "Classic Panda", 0, CREAM, [], []),
    ("StrawHat", "Sunny Straw", 1, "#F2D27A", [("", FUR, "#7A4B32")], [("Head", "Skins/StrawHat"), ("Body", "Skins/Scarf")]),
    ("BerryScarf", "Berry Scarf", 2, "#E0604F", [], [("Body", "Skins/Scarf"), ("Head", "Skins/Beanie")]),
    ("Mint", "Mint Gardener", 3, "#8FD6B4", [("Body", CREAM, "#CDEFD9")], [("Body", "Skins/Overalls"), ("Head", "Skins/Cap")]),
    ("Midnight", "Midnight Panda", 3, "#5B5F97", [("", CREAM, "#C9CCF2"), ("", FUR, "#3A3260")],
     [("Head", "Skins/Headband")]),
    ("Golden", "Golden Panda", 4, GOLD, [("", CREAM, "#F6D46B"), ("", BELLY, "#FFF0B8")], [("Head", "Skins/Crown")]),
]

# name, display name, adverts, tint, speed added, seat height
VEHICLES = [
    ("OnFoot", "On Foot", 0, CREAM, 0, 0),
    ("Scooter", "Bamboo Scooter", 1, "#7FBF5A", 2.0, 0.12),
    ("Cart", "Pumpkin Cart", 2, "#F08A3C", 3.0, 0.35),
    ("Cloud", "Cloud Hopper", 3, "#BFE8F5", 4.0, 0.45),
]

# where vehicles stand parked on the first island, with their catalogue index
PARKED = [(1, (-3.4, 0, -1.5), 150), (2, (14, 0, 9.5), -30), (3, (-15, 0, 5), 90)]


def _pieces(h):
    m = h.mesh
    def piece(tid, pos, meshes):
        return {"id": tid, "name": tid.split("/")[-1], "position": list(pos), "components": meshes}
    return [
        piece("Skins/StrawHat", (0, 0.44, 0), [
            m("Cylinder", "#F2D27A", size=(0.9, 0.05, 0.9)),
            m("Cylinder", "#E8C25A", offset=(0, 0.1, 0), size=(0.46, 0.2, 0.46)),
            m("Cylinder", "#E0604F", offset=(0, 0.05, 0), size=(0.48, 0.06, 0.48)),
        ]),
        piece("Skins/Scarf", (0, 1.08, 0), [
            m("Torus", "#E0604F", size=(0.62, 0.3, 0.62)),
            m("RoundedBox", "#E0604F", offset=(0.16, -0.16, 0.28), size=(0.12, 0.3, 0.06)),
        ]),
        piece("Skins/Beanie", (0, 0.38, 0), [
            m("Sphere", "#C84B6A", size=(0.56, 0.34, 0.54)),
            m("Sphere", "#FFF6E5", offset=(0, 0.2, 0), size=(0.16, 0.16, 0.16)),
        ]),
        piece("Skins/Overalls", (0, 0, 0), [
            m("Cylinder", "#4F8FCB", offset=(0, 0.62, 0), size=(0.74, 0.4, 0.64)),
            m("RoundedBox", "#4F8FCB", offset=(0, 0.9, 0.27), size=(0.34, 0.3, 0.06)),
            m("Box", "#F2C94C", offset=(-0.12, 1.0, 0.3), size=(0.05, 0.05, 0.02)),
            m("Box", "#F2C94C", offset=(0.12, 1.0, 0.3), size=(0.05, 0.05, 0.02)),
        ]),
        piece("Skins/Cap", (0, 0.42, 0), [
            m("Sphere", "#67BF4F", size=(0.56, 0.26, 0.54)),
            m("RoundedBox", "#4E9E3A", offset=(0, -0.02, 0.3), size=(0.4, 0.04, 0.24)),
        ]),
        piece("Skins/Headband", (0, 0.3, 0), [
            m("Torus", "#E0604F", size=(0.6, 0.2, 0.56)),
            m("RoundedBox", "#E0604F", offset=(0, 0, -0.3), size=(0.08, 0.2, 0.04), rotation=(0, 0, 30)),
        ]),
        piece("Skins/Crown", (0, 0.46, 0), [
            m("Cylinder", GOLD, size=(0.36, 0.14, 0.36)),
            m("Cone", GOLD, offset=(-0.12, 0.12, 0), size=(0.1, 0.14, 0.1)),
            m("Cone", GOLD, offset=(0.12, 0.12, 0), size=(0.1, 0.14, 0.1)),
            m("Cone", GOLD, offset=(0, 0.14, 0.12), size=(0.1, 0.16, 0.1)),
            m("Sphere", "#E0604F", offset=(0, 0.04, 0.18), size=(0.07, 0.07, 0.04)),
        ]),
    ]


def _vehicle_meshes(h, name):
    m = h.mesh
    if name == "Scooter":
        return [
            m("RoundedBox", "#7FBF5A", offset=(0, 0.14, 0), size=(0.5, 0.08, 1.3)),
            m("Cylinder", "#2E2B2B", offset=(0, 0.1, 0.56), size=(0.2, 0.12, 0.2), rotation=(0, 0, 90)),
            m("Cylinder", "#2E2B2B", offset=(0, 0.1, -0.56), size=(0.2, 0.12, 0.2), rotation=(0, 0, 90)),
            m("Cylinder", "#5DA03E", offset=(0, 0.6, 0.6), size=(0.08, 0.9, 0.08)),
            m("Cylinder", "#5DA03E", offset=(0, 1.05, 0.6), size=(0.06, 0.6, 0.06), rotation=(0, 0, 90)),
        ]
    if name == "Cart":
        return [
            m("Sphere", "#F08A3C", offset=(0, 0.42, 0), size=(1.3, 0.7, 1.5)),
            m("Sphere", "#E07A2C", offset=(0, 0.46, 0), size=(1.0, 0.72, 1.56)),
            m("Cylinder", "#6FB24A", offset=(0, 0.65, 0.72), size=(0.12, 0.3, 0.12)),
            m("Cylinder", "#6E4528", offset=(-0.62, 0.24, 0.42), size=(0.46, 0.1, 0.46), rotation=(0, 0, 90)),
            m("Cylinder", "#6E4528", offset=(0.62, 0.24, 0.42), size=(0.46, 0.1, 0.46), rotation=(0, 0, 90)),
            m("Cylinder", "#6E4528", offset=(-0.62, 0.24, -0.42), size=(0.46, 0.1, 0.46), rotation=(0, 0, 90)),
            m("Cylinder", "#6E4528", offset=(0.62, 0.24, -0.42), size=(0.46, 0.1, 0.46), rotation=(0, 0, 90)),
        ]
    return [  # the cloud
        m("Sphere", "#FFFFFF", offset=(0, 0.32, 0), size=(1.1, 0.42, 1.3), castShadow=False),
        m("Sphere", "#EAF6FB", offset=(-0.42, 0.3, -0.2), size=(0.62, 0.4, 0.62), castShadow=False),
        m("Sphere", "#EAF6FB", offset=(0.42, 0.3, 0.2), size=(0.62, 0.4, 0.62), castShadow=False),
        m("Sphere", "#BFE8F5", offset=(0, 0.16, 0), size=(0.9, 0.16, 1.1), castShadow=False),
    ]


def templates(h):
    out = _pieces(h)
    for name, _, _, _, speed, seat in VEHICLES[1:]:
        out.append({"id": f"Vehicles/{name}/Mount", "name": f"{name} Mount", "active": False, "position": [0, 0, 0],
                    "components": [{"type": "VehicleSpeed", "vehicleSpeed": speed, "seatHeight": seat}]
                    + _vehicle_meshes(h, name)})
        out.append({"id": f"Vehicles/{name}/Parked", "name": f"Parked {name}", "position": [0, 0, 0],
                    "components": _vehicle_meshes(h, name)})
    return out


def assets():
    out = [
        {"id": "OnChangeCharacterSkinFromUI", "type": "EventSO"},
        {"id": "OnWatchSkinAdsLoadUISkinsAgain", "type": "EventSO"},
        {"id": "OnChangeVehicleSkinFromUI", "type": "EventSO<int>"},
        {"id": "EnableUIForSkinInScene", "type": "EventSO<int>"},
        {"id": "DisableUIForSkinInScene", "type": "EventSO"},
        {"id": "OnExitFactory", "type": "EventSO"},
        {"id": "SkinsUI/Window", "type": "GameObjectVariable"},
    ]
    for name, shown, price, tint, colours, outfit in SKINS:
        out.append({"id": f"Skins/{name}", "type": "CharacterSkin", "skinName": shown, "skinPrefab": "$Player",
                    "skinSprite": "Worker", "spriteColor": tint, "skinAdsPrice": price,
                    "colours": [{"part": p, "from": f, "to": t} for p, f, t in colours],
                    "outfit": [{"part": p, "piece": "$" + t} for p, t in outfit],
                    "hide": ["Hat"] if any(p == "Head" for p, _ in outfit) else []})
    for name, shown, price, tint, speed, _ in VEHICLES:
        v = {"id": f"Vehicles/{name}", "type": "CharacterSkin", "skinName": shown, "skinSprite": "Wheel",
             "spriteColor": tint, "skinAdsPrice": price, "percentage": int(speed * 20)}
        if speed:
            v["skinPrefab"] = f"$Vehicles/{name}/Parked"
            v["mountPrefab"] = f"$Vehicles/{name}/Mount"
        out.append(v)
    out.append({"id": "Skins", "type": "SkinsContainer", "Skins": [f"@Skins/{n}" for n, *_ in SKINS]})
    out.append({"id": "Vehicles", "type": "SkinsContainer", "savesChoices": False,
                "Skins": [f"@Vehicles/{n}" for n, *_ in VEHICLES]})
    return {"assets": out}


def managers(h):
    """Before the player in the scene: the catalogues are read before he is made."""
    return [h.obj("Skins", components=[
        {"type": "SkinsController", "_skinsContainer": "@Skins", "_vehiclesContainer": "@Vehicles"},
        {"type": "SkinLoader", "skinsContainer": "@Skins", "OnChangeCharacterSkinFromUI": "@OnChangeCharacterSkinFromUI",
         "player": "#player"},
    ])]


def _card(h, oid, x, y, on_click, mark="Worn"):
    """One entry of a list: picture, name, adverts watched, bonus, and its marks."""
    return h.obj(f"Card {oid}", oid=oid, components=[
        h.rect((0, 0), (0, 0), (x, y), (290, 230)),
        {"type": "SkinPanalUI", "playerSkin": f"#{oid}Pic", "outliner": f"#{oid}", "ActivatedIcon": f"#{oid}Open",
         "Equiped": f"#{oid}Worn", "skinUIName": f"#{oid}Name", "persentage": f"#{oid}Bonus",
         "AdsCount": f"#{oid}Ads"},
        {"type": "Panel", "color": GOLD, "cornerRadius": 20, "outline": 0, "shadow": 0},
    ], children=[
        h.obj("Card", components=[h.rect((0, 0), (0, 0), (8, 8), (274, 214)), h.panel("#FFFDF7", 16, 3, 3)]),
        h.obj("Picture", oid=f"{oid}Pic", components=[h.rect((0.5, 0), (0.5, 0), (0, 18), (106, 106)),
                                                      {"type": "Image", "icon": "Worker"}]),
        h.obj("Name", oid=f"{oid}Name", components=[h.rect((0.5, 0), (0.5, 0), (0, 126), (260, 44)),
                                                    h.label("", 30, "#5A4030")]),
        h.obj("Ads", oid=f"{oid}Ads", components=[h.rect((0, 1), (0, 1), (14, -14), (120, 40)),
                                                  h.label("", 30, "#2E2B2B", align=0)]),
        h.obj("Bonus", oid=f"{oid}Bonus", components=[h.rect((1, 0), (1, 0), (-12, 18), (100, 36)),
                                                      h.label("", 26, "#67BF4F", align=2)]),
        h.obj("Open", oid=f"{oid}Open", active=False, components=[h.rect((1, 1), (1, 1), (-10, -10), (54, 54)),
                                                                  {"type": "Image", "icon": "Star"}]),
        h.obj("Worn", oid=f"{oid}Worn", active=False, components=[h.rect((0, 0), (0, 0), (12, 18), (100, 36)),
                                                                  h.label(mark, 28, "#FFFFFF", outline=3)]),
        h.obj("Tap", components=[h.rect((0, 0), (0.5, 0.5), (0, 0), (0, 0), anchor_max=(1, 1)),
                                 {"type": "Button", "normalColor": [1, 1, 1, 0], "pressedColor": [0, 0, 0, 0.08],
                                  "outline": 0, "shadow": 0, "onClick": on_click}]),
    ])


def _window(h):
    skin_cards = [_card(h, f"skinCard{i}", 30 + (i % 3) * 310, 90 + (i // 3) * 240,
                        [{"target": "#skinButtons", "operation": f"LoadSkinOrWatchAdsToOPenSkin {i}"}])
                  for i in range(len(SKINS))]
    vehicle_cards = [_card(h, f"vehicleCard{i}", 30 + i * 232, 614,
                           [{"target": "#skinButtons", "operation": f"ChooseVehicle {i}"}], "Riding")
                     for i in range(len(VEHICLES))]
    for c in vehicle_cards:  # four to a row
        c["components"][0]["size"] = [222, 230]
        c["children"][0]["components"][0]["size"] = [206, 214]
        c["children"][2]["components"][0]["size"] = [200, 44]
    return h.obj("Wardrobe", oid="wardrobe", components=[
        h.rect((0.5, 0.5), (0.5, 0.5), (0, 50), (990, 970)),
        h.panel(),
        {"type": "SkinsUI", "skinsUISO": "@SkinsUI/Window"},
    ], children=[
        h.obj("Buttons", oid="skinButtons", components=[
            {"type": "LoadOrWatchCharacterSkin", "skinsContainer": "@Skins", "vehicleSkinsContainer": "@Vehicles",
             "OnChangeCharacterSkinFromUI": "@OnChangeCharacterSkinFromUI",
             "OnWatchSkinAdsLoadUISkinsAgain": "@OnWatchSkinAdsLoadUISkinsAgain",
             "OnChangeVehicleSkinFromUI": "@OnChangeVehicleSkinFromUI"}]),
        h.obj("Title", components=[h.rect((0.5, 0), (0.5, 0), (0, 20), (700, 70)), h.label("Wardrobe", 56, "#FFFFFF", outline=4)]),
        h.obj("Skin List", components=[
            {"type": "LoadCharacterSkins", "skinsContainer": "@Skins", "skinsPlayerContainer": "@Skins",
             "skinUI": [f"#skinCard{i}" for i in range(len(SKINS))],
             "OnWatchSkinAdsLoadUISkinsAgain": "@OnWatchSkinAdsLoadUISkinsAgain"}]),
        h.obj("Rides", components=[h.rect((0, 0), (0, 0), (30, 562), (600, 50)), h.label("Rides", 44, "#5A4030", align=0)]),
        h.obj("Vehicle List", components=[
            {"type": "LoadCharacterSkins", "skinsContainer": "@Vehicles", "skinsPlayerContainer": "@Skins",
             "skinUI": [f"#vehicleCard{i}" for i in range(len(VEHICLES))], "characterOrVehicle": False,
             "OnWatchSkinAdsLoadUISkinsAgain": "@OnWatchSkinAdsLoadUISkinsAgain"}]),
        h.obj("Close", components=[h.rect((0.5, 1), (0.5, 1), (0, -16), (260, 90)),
                                   h.button("Close", "#9AA0A6", 40, [{"target": "#wardrobe", "operation": "Close"}])]),
    ] + skin_cards + vehicle_cards)


def _offer(h):
    card = _card(h, "vehicleOfferCard", 30, 100, [{"target": "#vehicleOffer", "operation": "loadskin"}], "Riding")
    # over the wardrobe button, in the same corner, so the two never cover each other
    return h.obj("Vehicle Offer", oid="vehicleOffer", components=[
        h.rect((1, 1), (1, 1), (-24, -170), (350, 500)),
        h.panel(),
        {"type": "LoadOneCharacterSkins", "skinsVehicleContainer": "@Vehicles", "skinsPlayerContainer": "@Skins",
         "skinUI": "#vehicleOfferCard", "OnWatchSkinAdsLoadUISkinsAgain": "@OnWatchSkinAdsLoadUISkinsAgain"},
        {"type": "LoadOrWatchVehicleSkin", "skinsContainer": "@Skins", "vehicleSkinsContainer": "@Vehicles",
         "OnChangeCharacterSkinFromUI": "@OnChangeVehicleSkinFromUI",
         "OnWatchSkinAdsLoadUISkinsAgain": "@OnWatchSkinAdsLoadUISkinsAgain"},
        {"type": "VehicleInSceneUIManager", "EnableUIForSkinInScene": "@EnableUIForSkinInScene",
         "DisableUIForSkinInScene": "@DisableUIForSkinInScene", "loadCharacterSkins": "#vehicleOffer",
         "loadOrWatchVehicleSkin": "#vehicleOffer"},
    ], children=[
        h.obj("Title", components=[h.rect((0.5, 0), (0.5, 0), (0, 16), (320, 60)), h.label("Take a ride?", 40, "#FFFFFF", outline=4)]),
        card,
        h.obj("Ride", components=[h.rect((0.5, 1), (0.5, 1), (-80, -20), (150, 90)),
                                  h.button("Ride", GOLD, 36, [{"target": "#vehicleOffer", "operation": "loadskin"}])]),
        h.obj("Close", components=[h.rect((0.5, 1), (0.5, 1), (85, -20), (150, 90)),
                                   h.button("Later", "#9AA0A6", 34, [{"target": "#vehicleOffer", "operation": "Close"}])]),
    ])


def _button(h):
    return h.obj("Wardrobe Button", oid="wardrobeButton", components=[
        h.rect((1, 1), (1, 1), (-24, -24), (130, 130)),
        {"type": "OpenHeroAndVehicleUI", "UIGameObjectSO": "@SkinsUI/Window"},
        {"type": "SkinStore", "skinUIButton": "#wardrobeButtonBg", "skinUIIcon": "#wardrobeIcon",
         "closeIcon": "#wardrobeLock", "skinsUISO": "@SkinsUI/Window", "_onStartActivity": "@OnStartActivity",
         "_onFinishActivity": "@OnFinishActivity", "_OnExitFactory": "@OnExitFactory"},
    ], children=[
        h.obj("Background", oid="wardrobeButtonBg", components=[
            h.rect((0, 0), (0.5, 0.5), (0, 0), (0, 0), anchor_max=(1, 1)),
            h.button("", "#FFF6E5", 30, [{"target": "#wardrobeButton", "operation": "OpenUI"}])]),
        h.obj("Icon", oid="wardrobeIcon", components=[h.rect((0.5, 0.5), (0.5, 0.5), (0, -18), (80, 80)),
                                                      {"type": "Image", "icon": "Worker", "color": [1, 1, 1, 1]}]),
        h.obj("Lock", oid="wardrobeLock", active=False, components=[h.rect((1, 0), (1, 0), (4, -4), (48, 48)),
                                                                    {"type": "Image", "icon": "Lock"}]),
        h.obj("Caption", components=[h.rect((0.5, 1), (0.5, 1), (0, -10), (124, 36)), h.label("Looks", 28, "#FFFFFF", outline=3)]),
    ])


def parked(h):
    out = []
    for index, pos, turn in PARKED:
        name = VEHICLES[index][1]
        out.append(h.obj(f"Parked {name}", pos, rotation=(0, turn, 0), components=[
            {"type": "Collider", "shape": "Sphere", "radius": 1.5, "center": [0, 0.5, 0], "isTrigger": True},
            {"type": "VehicleInScene", "vehicleSkin": "@Vehicles", "vehiclePlacement": f"#parked{index}",
             "vehicleIndex": index, "EnableUIForSkinInScene": "@EnableUIForSkinInScene",
             "DisableUIForSkinInScene": "@DisableUIForSkinInScene"},
            h.mesh("Disc", "#F2D99B", offset=(0, 0.03, 0), size=(2.6, 1, 2.6), shadow=False),
        ], children=[h.obj("Placement", oid=f"parked{index}")]))
    return out


def hud(h):
    return [_button(h)]


def windows(h):
    return [_window(h), _offer(h)]


def write(h):
    with open(TEMPLATES, "w") as f:
        json.dump({"templates": templates(h)}, f, indent=1)
        f.write("\n")
    with open(ASSETS, "w") as f:
        json.dump(assets(), f, indent=1)
        f.write("\n")
