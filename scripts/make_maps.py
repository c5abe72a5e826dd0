#!/usr/bin/env python3
"""Writes the four playable maps (Content/Maps/L_Sandbox.json, L_Zuzez.json, L_ZuzezInverno.json and
L_Ofensiva.json) from the short layouts below.

A map is a square centred on the world origin. West's base is in the south-west corner (X + Y below 0),
East's in the north-east. Every layout lists its lanes as routes from West's command post to East's; the
script lays the ground (heights, terrain kinds, the river and its water), puts bunkers, barracks and lane
spawners along each lane for both sides, and places the rest of the actors from the layout lists.
Edit a layout and run

    python3 scripts/make_maps.py

from the project folder; the map files are rewritten (they are committed, so the game never needs Python).
"""
import json
import math
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MAPS = os.path.join(ROOT, "Content", "Maps")

# ---- Layouts --------------------------------------------------------------------------------------------
# Points are (X, Y) in world units. Heights are made of the river (a shallow channel) and round hills.

ZUZEZ = {
    "name": "L_Zuzez",
    "label": "Setor Zuzez",
    "description": "Zuzez: three lanes (Estrada, Bairro, Floresta) from the West base in the south-west to the East base in "
                   "the north-east, a river across the middle, jungle camps, runes, shops and the neutral hangar.",
    "game_mode": "VornGameMode",
    "half_extent": 8000,
    "cell": 250,
    "command_posts": {"West": (-6300, -6300), "East": (6300, 6300)},
    # Routes from West's command post to East's, corners included.
    "lanes": {
        "Estrada": [(-6300, -6300), (-6300, 6300), (6300, 6300)],
        "Bairro": [(-6300, -6300), (6300, 6300)],
        "Floresta": [(-6300, -6300), (6300, -6300), (6300, 6300)],
    },
    # The road (asphalt) lane; the other lanes are dirt tracks.
    "road_lane": "Estrada",
    # The river runs from one corner to the other, across the three lanes.
    "river": {"from": (-8000, 8000), "to": (8000, -8000), "half_width": 550, "depth": 110},
    "hills": [(-3000, 1800, 1100, 140), (1800, -3000, 1100, 140), (3000, -1200, 900, 110), (-1200, 3000, 900, 110)],
    # Tree clumps that block sight (and walking): centre, half size.
    "vision_blockers": [((-3600, 600), (350, 350)), ((600, -3600), (350, 350)), ((3600, -600), (350, 350)),
                        ((-600, 3600), (350, 350)), ((-2000, -4300), (300, 250)), ((4300, 2000), (250, 300))],
    "side_shops": [(-6000, 2500), (6000, -2500)],
    "secret_shops": [(-2300, 900), (2300, -900)],
    "hangar": (1600, -1600),
    # Camps: centre and tier.
    "camps": [((-4000, -1500), "Small"), ((-1500, -4000), "Medium"), ((-3200, -3300), "Large"), ((-4300, 2600), "Medium"),
              ((4000, 1500), "Small"), ((1500, 4000), "Medium"), ((3200, 3300), "Large"), ((4300, -2600), "Medium"),
              ((-1800, 1900), "Ancient"), ((1900, -1800), "Ancient")],
    "runes": [((-2600, 2600), False), ((2600, -2600), False), ((-4800, -700), True), ((700, 4800), True),
              ((4800, 700), True), ((-700, -4800), True)],
    "quad_bikes": [(-5000, -3800), (5000, 3800)],
    "capture_points": [],
    "intel_cases": {},
    "terrain": {"ground": "Grass", "lane": "Dirt", "road": "Asphalt", "river": "Mud", "hill": "Rock"},
}

ZUZEZ_INVERNO = dict(ZUZEZ)
ZUZEZ_INVERNO.update({
    "name": "L_ZuzezInverno",
    "label": "Zuzez Inverno",
    "description": "Zuzez in winter: the same lanes, river and objectives as Zuzez under snow, with dark mud on the tracks "
                   "and a deep, muddy river.",
    "terrain": {"ground": "Dirt", "lane": "Mud", "road": "Asphalt", "river": "DeepMud", "hill": "Rock"},
    "tree_mesh": "SM_Pine",
})

OFENSIVA = {
    "name": "L_Ofensiva",
    "label": "Ofensiva",
    "description": "Ofensiva: the large map of the capture-point match. Five capture points (the central one weighs two, "
                   "the two beside the bases are outposts), one intel case per side, three lanes between the command posts.",
    "game_mode": "VornOffensiveGameMode",
    "half_extent": 12000,
    "cell": 400,
    "command_posts": {"West": (-10000, -10000), "East": (10000, 10000)},
    "lanes": {
        "Estrada": [(-10000, -10000), (-10000, 10000), (10000, 10000)],
        "Bairro": [(-10000, -10000), (10000, 10000)],
        "Floresta": [(-10000, -10000), (10000, -10000), (10000, 10000)],
    },
    "road_lane": "Bairro",
    "river": {"from": (-12000, 12000), "to": (12000, -12000), "half_width": 700, "depth": 120},
    "hills": [(-5000, 2500, 1600, 160), (2500, -5000, 1600, 160), (5000, -2500, 1600, 160), (-2500, 5000, 1600, 160)],
    "vision_blockers": [((-6000, 1000), (450, 450)), ((1000, -6000), (450, 450)), ((6000, -1000), (450, 450)),
                        ((-1000, 6000), (450, 450))],
    "side_shops": [(-9700, 4000), (9700, -4000)],
    "secret_shops": [(-3500, 1500), (3500, -1500)],
    "hangar": None,
    "camps": [((-6000, -2500), "Medium"), ((-2500, -6000), "Medium"), ((6000, 2500), "Medium"), ((2500, 6000), "Medium")],
    "runes": [((-3800, 3800), False), ((3800, -3800), False)],
    "quad_bikes": [(-8000, -6000), (8000, 6000)],
    # Name, centre, central, outpost.
    "capture_points": [("Central", (0, 0), True, False), ("Norte", (-4500, 4500), False, False),
                       ("Sul", (4500, -4500), False, False), ("Posto Oeste", (-6000, -6000), False, True),
                       ("Posto Leste", (6000, 6000), False, True)],
    # Each side's case stands behind its command post.
    "intel_cases": {"West": (-11000, -8600), "East": (11000, 8600)},
    "terrain": {"ground": "Grass", "lane": "Dirt", "road": "Asphalt", "river": "Mud", "hill": "Rock"},
}

SANDBOX = {
    "name": "L_Sandbox",
    "label": "Treino",
    "description": "Training: one lane of ground from the West base to the East base, grass with a dirt road along the lane, "
                   "a bunker line and barracks per side, a camp and a rune on each side of the middle.",
    "game_mode": "VornGameMode",
    # Not square: the ground is a long strip inside the 7000 square.
    "half_extent": 7000,
    "strip": {"origin": (-7000, -2000), "columns": 29, "rows": 9, "cell": 500},
    "command_posts": {"West": (-6300, 0), "East": (6300, 0)},
    "lanes": {"Estrada": [(-6300, 0), (6300, 0)]},
    "road_lane": None,
    "river": None,
    "hills": [],
    "vision_blockers": [],
    "side_shops": [],
    "secret_shops": [],
    "hangar": None,
    "camps": [((-1500, 1300), "Small"), ((1500, -1300), "Small")],
    "runes": [((0, 1200), False)],
    "quad_bikes": [],
    "capture_points": [],
    "intel_cases": {},
    "terrain": {"ground": "Grass", "lane": "Dirt", "road": "Dirt", "river": "Mud", "hill": "Rock"},
    # Where the players stand at the start (the match places commanders near these).
    "starts": {"West": (-5600, 1100), "East": (5600, 1100)},
}

# Bunkers stand this far beside the lane, tier 1 furthest out; the fractions are of the lane's length
# from the side's own command post.
BUNKER_FRACTIONS = {1: 0.40, 2: 0.27, 3: 0.15}
BUNKER_OFFSET = 380
SPAWNER_DISTANCE = 900
BARRACKS_DISTANCE = 650

# ---- Geometry -------------------------------------------------------------------------------------------


def length(points):
    return sum(math.dist(a, b) for a, b in zip(points, points[1:]))


def point_along(points, distance):
    """The point at distance along the route, and the route's direction there."""
    for a, b in zip(points, points[1:]):
        step = math.dist(a, b)
        if distance <= step or b == points[-1]:
            t = min(distance / step, 1.0) if step > 0 else 0.0
            direction = ((b[0] - a[0]) / step, (b[1] - a[1]) / step)
            return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t), direction
        distance -= step
    raise ValueError("empty route")


def distance_to_segment(p, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    span = dx * dx + dy * dy
    t = 0.0 if span == 0 else max(0.0, min(1.0, ((p[0] - ax) * dx + (p[1] - ay) * dy) / span))
    return math.dist(p, (ax + dx * t, ay + dy * t))


def distance_to_route(p, points):
    return min(distance_to_segment(p, a, b) for a, b in zip(points, points[1:]))


def height_at(layout, p):
    height = 0.0
    river = layout["river"]
    if river:
        d = distance_to_segment(p, river["from"], river["to"])
        if d < river["half_width"]:
            height -= river["depth"] * math.cos(d / river["half_width"] * math.pi / 2)
    for hx, hy, radius, top in layout["hills"]:
        d = math.dist(p, (hx, hy))
        if d < radius:
            height += top * 0.5 * (1 + math.cos(d / radius * math.pi))
    return round(height, 1)


def rounded(values):
    return [round(v) if abs(v - round(v)) < 1e-6 else round(v, 1) for v in values]


def side_point(origin, direction, along, beside):
    # Right of the direction is (dy, -dx).
    return (origin[0] + direction[0] * along + direction[1] * beside, origin[1] + direction[1] * along - direction[0] * beside)


# ---- Map building ---------------------------------------------------------------------------------------


def terrain_of(layout):
    if "strip" in layout:
        strip = layout["strip"]
        origin, columns, rows, cell = strip["origin"], strip["columns"], strip["rows"], strip["cell"]
    else:
        half, cell = layout["half_extent"], layout["cell"]
        origin = (-half, -half)
        columns = rows = int(2 * half / cell) + 1
    heights = []
    for row in range(rows):
        for column in range(columns):
            heights.append(height_at(layout, (origin[0] + column * cell, origin[1] + row * cell)))
    kinds = layout["terrain"]
    names = [kinds["ground"], kinds["lane"], kinds["road"], kinds["river"], kinds["hill"]]
    names = list(dict.fromkeys(names))
    cells = []
    for row in range(rows - 1):
        for column in range(columns - 1):
            centre = (origin[0] + (column + 0.5) * cell, origin[1] + (row + 0.5) * cell)
            kind = kinds["ground"]
            if height_at(layout, centre) > 60:
                kind = kinds["hill"]
            if layout["river"] and height_at(layout, centre) < -30:
                kind = kinds["river"]
            for lane, route in layout["lanes"].items():
                if distance_to_route(centre, route) < 320:
                    kind = kinds["road"] if lane == layout["road_lane"] else kinds["lane"]
            cells.append(names.index(kind))
    terrain = {"Origin": [origin[0], origin[1], 0], "CellSize": cell, "Columns": columns, "Rows": rows}
    if any(heights):
        terrain["Heights"] = heights
    terrain["Material"] = kinds["ground"]
    terrain["CellMaterials"] = {"Names": names, "Cells": cells}
    return terrain, (origin, columns, rows, cell)


class Actors:
    def __init__(self, layout):
        self.layout = layout
        self.items = []
        self.names = set()

    def add(self, cls, name, point, z=0, yaw=None, props=None, tags=None):
        assert name not in self.names, name
        self.names.add(name)
        entry = {"Class": cls, "Name": name, "Location": rounded([point[0], point[1], z])}
        if yaw is not None:
            entry["Rotation"] = {"Yaw": round(yaw, 1)}
        if tags:
            entry["Tags"] = tags
        if props:
            entry["Properties"] = props
        self.items.append(entry)

    def ground(self, point, lift):
        return height_at(self.layout, point) + lift


def yaw_of(direction):
    return math.degrees(math.atan2(direction[1], direction[0]))


def build(layout):
    terrain, (origin, columns, rows, cell) = terrain_of(layout)
    far = (origin[0] + (columns - 1) * cell, origin[1] + (rows - 1) * cell)
    actors = Actors(layout)
    a = actors
    half = layout["half_extent"]
    a.add("VornMapInfo", "MapInfo", (0, 0), props={"HalfExtent": half, "MapName": layout["label"]})

    posts = layout["command_posts"]
    starts = layout.get("starts") or {side: (p[0] * 0.92, p[1] * 0.92) for side, p in posts.items()}
    for side, point in starts.items():
        toward = posts["East" if side == "West" else "West"]
        yaw = yaw_of((toward[0] - point[0], toward[1] - point[1]))
        a.add("PlayerStart", "PlayerStart_" + side, point, a.ground(point, 100), yaw, {"PlayerStartTag": side})

    for side, point in posts.items():
        a.add("VornAncient", "CommandPost_" + side, point, a.ground(point, 0), props={"Team": side})
        # Nobody digs inside a base.
        a.add("VornNoDigVolume", "NoDig_Base_" + side, point, a.ground(point, 0),
              props={"BoxExtent": {"X": 1400, "Y": 1400, "Z": 400}})
        # The main shop stands behind the command post, away from the lanes.
        back = (point[0] * 1.1, point[1] * 1.1) if "strip" not in layout else (point[0], point[1] + 1200)
        a.add("VornShop", "Shop_Main_" + side, back, a.ground(back, 0), props={"ShopType": "Main", "Team": side})

    for lane, route in layout["lanes"].items():
        for side in ("West", "East"):
            path = route if side == "West" else list(reversed(route))
            enemy = "East" if side == "West" else "West"
            total = length(path)
            for tier, fraction in BUNKER_FRACTIONS.items():
                spot, direction = point_along(path, total * fraction)
                # Bunkers of both sides stand on the same hand of the lane as seen from their own base.
                p = side_point(spot, direction, 0, BUNKER_OFFSET)
                a.add("VornStructure", f"Bunker_{side}_{lane}_T{tier}", p, a.ground(p, 0), yaw_of(direction),
                      {"Team": side, "Tier": tier, "LaneName": lane})
            spot, direction = point_along(path, BARRACKS_DISTANCE)
            p = side_point(spot, direction, 0, -BUNKER_OFFSET - 120)
            a.add("VornBarracks", f"Barracks_{side}_{lane}", p, a.ground(p, 0), yaw_of(direction),
                  {"Team": side, "LaneName": lane})
            spot, direction = point_along(path, SPAWNER_DISTANCE)
            # The route runs from the spawner along the lane to the enemy command post.
            start_distance = SPAWNER_DISTANCE
            walked, corners = 0.0, []
            for p0, p1 in zip(path, path[1:]):
                walked += math.dist(p0, p1)
                if walked > start_distance:
                    corners.append(p1)
            waypoints = [{"X": round(c[0] - spot[0]), "Y": round(c[1] - spot[1]), "Z": 0} for c in corners]
            # No rotation: the waypoints are offsets in the spawner's own frame.
            a.add("VornLaneSpawner", f"LaneSpawner_{side}_{lane}", spot, a.ground(spot, 0), None,
                  {"Team": side, "LaneName": lane, "Waypoints": waypoints})
        del enemy
    for side, point in posts.items():
        # The two tier-4 bunkers guard the command post.
        toward = posts["East" if side == "West" else "West"]
        direction = ((toward[0] - point[0]), (toward[1] - point[1]))
        norm = math.hypot(*direction)
        direction = (direction[0] / norm, direction[1] / norm)
        for index, beside in enumerate((-650, 650)):
            p = side_point(point, direction, 450, beside)
            a.add("VornStructure", f"Bunker_{side}_T4_{index + 1}", p, a.ground(p, 0), yaw_of(direction),
                  {"Team": side, "Tier": 4})

    for index, p in enumerate(layout["side_shops"]):
        a.add("VornShop", f"Shop_Side_{index + 1}", p, a.ground(p, 0), props={"ShopType": "Side", "Team": "None"})
    for index, p in enumerate(layout["secret_shops"]):
        a.add("VornShop", f"Shop_Secret_{index + 1}", p, a.ground(p, 0), props={"ShopType": "Secret", "Team": "None"})
    if layout["hangar"]:
        p = layout["hangar"]
        a.add("VornHangar", "Hangar", p, a.ground(p, 0), props={"Team": "Neutral"})
    for index, (p, tier) in enumerate(layout["camps"]):
        a.add("VornNeutralCamp", f"Camp_{index + 1}_{tier}", p, a.ground(p, 0), props={"Tier": tier})
    for index, (p, bounty) in enumerate(layout["runes"]):
        a.add("VornRuneSpawner", f"RuneSpawner_{'Bounty' if bounty else 'River'}_{index + 1}", p, a.ground(p, 0),
              props={"bBounty": bounty})
    for index, p in enumerate(layout["quad_bikes"]):
        a.add("VornVehiclePickup", f"QuadBike_{index + 1}", p, a.ground(p, 0))
    for name, p, central, outpost in layout["capture_points"]:
        a.add("VornCapturePoint", "CapturePoint_" + name.replace(" ", ""), p, a.ground(p, 60),
              props={"PointName": name, "bIsCentral": central, "bOutpost": outpost})
    for side, p in layout["intel_cases"].items():
        a.add("VornIntelCase", "IntelCase_" + side, p, a.ground(p, 40), props={"OwnerTeam": side})
    for index, (p, extent) in enumerate(layout["vision_blockers"]):
        a.add("BlockingVolume", f"Trees_{index + 1}", p, a.ground(p, 250),
              props={"BoxExtent": {"X": extent[0], "Y": extent[1], "Z": 250}}, tags=["VisionBlocker"])
        # The trees that stand there, a ring of them around the clump's middle.
        trees = []
        for tree in range(7):
            angle = tree * 2 * math.pi / 7
            trees.append({"Translation": {"X": round(math.cos(angle) * extent[0] * 0.7), "Y": round(math.sin(angle) * extent[1] * 0.7),
                                          "Z": round(height_at(layout, p) - a.ground(p, 250))},
                          "Rotation": {"Pitch": 0, "Yaw": tree * 53 % 360, "Roll": 0},
                          "Scale3D": {"X": 1, "Y": 1, "Z": 1 + (tree % 3) * 0.15}})
        a.add("VornInstancedScenery", f"Trees_{index + 1}_Dressing", p, a.ground(p, 250),
              props={"MeshName": layout.get("tree_mesh", "SM_Tree"), "InstanceTransforms": trees})
        # Nobody digs among the roots either.
        a.add("VornNoDigVolume", f"NoDig_Trees_{index + 1}", p, a.ground(p, 0),
              props={"BoxExtent": {"X": extent[0] + 200, "Y": extent[1] + 200, "Z": 400}})

    result = {"Description": layout["description"]}
    if layout["game_mode"]:
        result["GameMode"] = layout["game_mode"]
    result["Terrain"] = terrain
    river = layout["river"]
    if river:
        (x0, y0), (x1, y1) = river["from"], river["to"]
        yaw = math.degrees(math.atan2(y1 - y0, x1 - x0))
        span = math.dist(river["from"], river["to"])
        result["WaterBodies"] = [{"Name": "River", "Location": [round((x0 + x1) / 2), round((y0 + y1) / 2), -river["depth"] // 2],
                                  "Rotation": {"Yaw": round(yaw, 1)},
                                  "Scale": [round(span / 100, 1), round(river["half_width"] * 1.2 / 100, 1), 1]}]
    result["NavigationBounds"] = [{"Name": "NavBounds", "Min": [origin[0], origin[1], -500], "Max": [far[0], far[1], 1500]}]
    result["Actors"] = a.items
    return result


def write(layout):
    data = build(layout)
    row = data["Terrain"]["Columns"]
    with open(os.path.join(MAPS, layout["name"] + ".json"), "w", encoding="utf-8") as out:
        out.write(dump(data, 0, row) + "\n")


def dump(value, depth, row, key=None):
    """JSON with tabs; short lists and actor entries on one line, the height field one row per line."""
    pad = "\t" * depth
    if isinstance(value, list) and value and all(isinstance(v, (int, float)) and not isinstance(v, bool) for v in value):
        if key in ("Heights", "Cells"):
            width = row if key == "Heights" else row - 1
            lines = [", ".join(json.dumps(v) for v in value[i:i + width]) for i in range(0, len(value), width)]
            return "[\n" + ",\n".join(pad + "\t" + line for line in lines) + "\n" + pad + "]"
        return "[" + ", ".join(json.dumps(v) for v in value) + "]"
    if isinstance(value, dict) and (depth >= 3 or key in ("Properties", "Rotation", "Location")):
        return json.dumps(value, ensure_ascii=False, separators=(", ", ": "))
    if isinstance(value, dict):
        items = [pad + "\t" + json.dumps(k) + ": " + dump(v, depth + 1, row, k) for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + pad + "}"
    if isinstance(value, list):
        if value and isinstance(value[0], dict) and key in ("Actors", "WaterBodies", "NavigationBounds", "Regions"):
            return "[\n" + ",\n".join(pad + "\t" + json.dumps(v, ensure_ascii=False, separators=(", ", ": ")) for v in value) + "\n" + pad + "]"
        return json.dumps(value, ensure_ascii=False, separators=(", ", ": "))
    return json.dumps(value, ensure_ascii=False)


if __name__ == "__main__":
    for layout in (SANDBOX, ZUZEZ, ZUZEZ_INVERNO, OFENSIVA):
        write(layout)
        print("wrote", layout["name"])
