#!/usr/bin/env python3
"""Writes the main scene (the player rig, "Levels", the UI root) and the five level templates.

The files are data the game loads; this script is how they are made and tuned. Run it from the
repository root after changing the layout: python3 tools/gen_scenes.py
"""
import json
import math
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
ENEMY_PREFAB = "Prefabs/Enemies/Enemy"
COLORS = ["Red", "Blue", "Green", "Pink"]
RGBA = {"Red": [0.90, 0.12, 0.14, 1.0], "Blue": [0.12, 0.40, 0.95, 1.0],
        "Green": [0.15, 0.78, 0.25, 1.0], "Pink": [1.00, 0.42, 0.78, 1.0]}
ENEMY_BODY_MASK = 1 << 8  # layer "EnemyBody"


def node(name, pos=None, rot=None, scale=None, components=None, children=None, **extra):
    n = {"name": name}
    if pos is not None:
        n["position"] = pos
    if rot is not None:
        n["rotation"] = rot
    if scale is not None:
        n["scale"] = scale
    n.update(extra)
    if components:
        n["components"] = components
    if children:
        n["children"] = children
    return n


def comp(type_, **fields):
    c = {"type": type_}
    if fields:
        c["fields"] = fields
    return c


def mesh(kind, color, name=None):
    return comp("MeshRenderer", mesh=kind, materials=[{"name": name or "Mat", "color": color}])


# ---------------- the rig ----------------

# The player node sits at the eye (the camera's position) and is the pivot the aim turns about.
# Every barrel's "Center" sits at the eye too, in firing position: a box cast from the eye along the
# line of sight passes through the point the player taps, wherever it is in the view, and turning
# the player node (hold-to-aim, a turn to an enemy) never moves it.
#
# The barrels that fire hang below and right of the eye. They revolve about the "Gun" node's local
# z axis; turning it by a colour's angle (0, 90, 180, 270 degrees) brings that barrel to the top,
# where it fires. In firing position every barrel lies at GUN + (0, R, 0) with no rotation. What the
# player sees of the gun is drawn apart from them (GunModel, below), placed in the view.
GUN = (0.06, -0.14, 0.66)  # the revolving axis of the barrels that fire, in the player node's frame
R = 0.032  # the barrels' distance from the axis
DIRS = {"Red": (0, 1), "Blue": (1, 0), "Green": (0, -1), "Pink": (-1, 0)}
BARREL_SPIN = {"Red": 0, "Blue": -90, "Green": 180, "Pink": 90}
WEAPON_SCALE = 30.0  # the box cast's half extents are the weapon node's scale / 300: 0.1 m
# The cast reaches the enemies of the stage in play (10 to 18 m away) but never those of the next
# stage (34 m and more): an enemy killed before its stage starts would be registered dead.
CAST_DISTANCE = 25.0
FIRING = (GUN[0], GUN[1] + R, GUN[2])  # where the barrel in firing position sits
METAL = [0.2, 0.21, 0.25, 1.0]
STEEL = [0.46, 0.48, 0.54, 1.0]
DARK = [0.12, 0.12, 0.15, 1.0]

# The drawn gun ("GunModel", placed in the view by GunMount): a revolving drum of four barrels
# around the firing axis (its origin at the drum's rear, +z into the scene), the one on top in
# firing position, a receiver and grip behind it, and the magazine on top: a cage of posts round
# the gun balls, which heap up in it.
BARREL_LENGTH = 0.38
MUZZLE = (0.0, 0.04, BARREL_LENGTH + 0.02)  # the mouth of the barrel on top, in the model's frame
MAGAZINE = (0.0, 0.058, 0.0)  # centre of the magazine's floor, in the model's frame
MAGAZINE_INNER = 0.066
MAGAZINE_WALL = 0.075
MODEL_R = 0.04  # the drawn barrels' distance from the drum's axis


def barrel(color):
    s = 1.0 / WEAPON_SCALE
    dx, dy = DIRS[color]

    def local(m):  # metres from the firing barrel to this barrel's own units
        return [m[0] * s, m[1] * s, m[2] * s]

    return node(
        color + "Gun", pos=[dx * R, dy * R, 0], rot=[0, 0, BARREL_SPIN[color]],
        scale=[WEAPON_SCALE] * 3,
        components=[comp("Weapon", layerMask=ENEMY_BODY_MASK, distance=CAST_DISTANCE)],
        children=[
            # The barrel's tinted mesh; the drawn gun shows the barrels, so this one is not drawn.
            node("qiang.004", pos=local((0, 0, 0.19)), scale=local((0.032, 0.032, 0.03)),
                 components=[dict(mesh("Cylinder", RGBA[color], "Muzzle" + color), enabled=False)]),
            node("Center", pos=local((-FIRING[0], -FIRING[1], -FIRING[2]))),
            node("Front", pos=local((0, 0, 0.21))),
            magazine(s),
        ])


def magazine(s):
    """The gun balls' magazine as the physics sees it, below each barrel (its weapon keeps its balls
    there) but pinned to the drawn gun's magazine spot every frame, so it never tips when the
    barrels revolve: walls whose colliders reach outward (a heap of balls crashing in stays in), the
    point taken balls fly to over its top, and the gun balls' parent on its floor. What the eye sees
    of it is the cage of the drawn gun (cage())."""
    inner, h, t = MAGAZINE_INNER, MAGAZINE_WALL, 0.006
    depth = 0.03
    kids = []
    for name, pos, size, out in [
            ("Bottom", [0, -t / 2, 0], [inner + 2 * t, t, inner + 2 * t], (0, -1, 0)),
            ("Back", [0, h / 2, -inner / 2 - t / 2], [inner + 2 * t, h, t], (0, 0, -1)),
            ("Front", [0, h / 2, inner / 2 + t / 2], [inner + 2 * t, h, t], (0, 0, 1)),
            ("Left", [-inner / 2 - t / 2, h / 2, 0], [t, h, inner], (-1, 0, 0)),
            ("Right", [inner / 2 + t / 2, h / 2, 0], [t, h, inner], (1, 0, 0))]:
        deep = [depth if o else v for v, o in zip(size, out)]
        centre = [o * (depth - t) / 2 for o in out]
        kids.append(node(name, pos=pos, components=[comp("BoxCollider", size=deep, center=centre)]))
    kids.append(node("CollectPoint", pos=[0, h + 0.03, 0]))
    kids.append(node("CollectBallPoint", pos=[0, 0.009, 0]))
    return node("Hopper", scale=[s] * 3,
                components=[comp("PinTo", target="CameraRig/Body/GunModel/MagazineSpot")], children=kids)


def cage():
    """The magazine as the eye sees it: a floor, four posts and a rim, the gun balls showing between."""
    inner, h, t = MAGAZINE_INNER, MAGAZINE_WALL, 0.006
    kids = [node("Floor", pos=[0, -t / 2, 0], scale=[inner + 2 * t, t, inner + 2 * t],
                 components=[mesh("Box", METAL, "Metal")])]
    c = inner / 2 + t / 2
    for i, (x, z) in enumerate([(-c, -c), (c, -c), (-c, c), (c, c)]):
        kids.append(node("Post%d" % (i + 1), pos=[x, h / 2, z], scale=[t, h, t],
                         components=[mesh("Box", STEEL, "Steel")]))
    for name, pos, size in [("RimBack", [0, h, -c], [inner + 2 * t, t, t]), ("RimFront", [0, h, c], [inner + 2 * t, t, t]),
                            ("RimLeft", [-c, h, 0], [t, t, inner]), ("RimRight", [c, h, 0], [t, t, inner])]:
        kids.append(node(name, pos=pos, scale=size, components=[mesh("Box", STEEL, "Steel")]))
    return node("Cage", children=kids)


def drum():
    """The revolving part: four barrels in their colours around a spindle, between a rear and a
    front plate. It copies the "Gun" node's turn every frame, so it revolves with the colour
    change, while the colour set-up switches the weapons themselves on and off."""
    L = BARREL_LENGTH
    parts = [node("Spindle", pos=[0, 0, L / 2], scale=[0.016, 0.016, L + 0.02], components=[mesh("Cylinder", STEEL, "Steel")]),
             node("RearPlate", pos=[0, 0, 0.015], scale=[0.112, 0.112, 0.03], components=[mesh("Cylinder", METAL, "Metal")]),
             node("MidPlate", pos=[0, 0, L * 0.55], scale=[0.1, 0.1, 0.012], components=[mesh("Cylinder", METAL, "Metal")]),
             node("FrontPlate", pos=[0, 0, L - 0.02], scale=[0.1, 0.1, 0.012], components=[mesh("Cylinder", METAL, "Metal")])]
    for c in COLORS:
        dx, dy = DIRS[c]
        parts.append(node("Barrel" + c, pos=[dx * MODEL_R, dy * MODEL_R, L / 2 + 0.01], scale=[0.024, 0.024, L],
                          components=[mesh("Cylinder", RGBA[c], "Barrel" + c)]))
    return node("Drum", components=[comp("GunDrum", gun="CameraRig/Body/Player/Gun"), comp("GunRecoil")],
                children=parts)


def hub():
    """The part of the gun that does not revolve: the receiver the drum turns on, the grip below
    it and the sight on top of the firing barrel. It kicks back with the drum on each shot
    (GunRecoil; the barrels that cast the shot never move)."""
    return node("Hub", components=[comp("GunRecoil")], children=[
        node("Receiver", pos=[0, 0, -0.05], scale=[0.084, 0.084, 0.08], components=[mesh("Cylinder", DARK, "Dark")]),
        node("Cap", pos=[0, 0, -0.1], scale=[0.05, 0.05, 0.03], components=[mesh("Cylinder", STEEL, "Steel")]),
        node("Grip", pos=[0.0, -0.062, -0.07], rot=[-18, 0, 0], scale=[0.026, 0.06, 0.034],
             components=[mesh("Box", DARK, "Dark")]),
        node("Guard", pos=[0.0, -0.05, -0.03], scale=[0.012, 0.012, 0.07], components=[mesh("Box", METAL, "Metal")]),
        node("Sight", pos=[0.0, MODEL_R + 0.02, BARREL_LENGTH - 0.03], scale=[0.006, 0.014, 0.02],
             components=[mesh("Box", DARK, "Dark")]),
    ])


def gun_model():
    return node("GunModel", components=[comp("GunMount", aim="CameraRig/Body/Player", screen=[0.86, 0.34],
                                             portraitScreen=[0.84, 0.33], depth=0.62, follow=0.08, minScale=0.55)],
                children=[
        drum(),
        hub(),
        node("MagazineSpot", pos=list(MAGAZINE), children=[cage()]),
        node("Muzzle", pos=list(MUZZLE)),
        # Shown while the pointer is held: a short flash at the firing barrel's mouth.
        node("AimEffect", active=False, pos=list(MUZZLE), components=[comp("MuzzleFlash")],
             children=[node("Flash", scale=[0.05, 0.05, 0.05],
                            components=[mesh("Sphere", [1.0, 0.95, 0.6, 1.0], "Muzzle")])]),
    ])


def rig():
    gun = node("Gun", pos=list(GUN), children=[barrel(c) for c in COLORS])
    player = node(
        "Player", components=[
            comp("Player", weaponRotateSpeed=0.2, effect="CameraRig/Body/GunModel/AimEffect"),
            comp("TouchAim", damping=100.0, point=[0, 1, 0]),
            comp("BoxCollider", isTrigger=True, size=[3.0, 3.0, 1.0], center=[0, -0.3, 0.6]),
            comp("TapToFire"),
            comp("ShotMarks", tracer="ShotMarks/Tracer", muzzle="CameraRig/Body/GunModel/Muzzle"),
        ],
        children=[gun])
    return node(
        "CameraRig", pos=[0, 1, -10], tag="MainCamera",
        # A tall window keeps the width of view of a square one (the lane stays in view), its
        # picture a little higher: a little less sky.
        components=[comp("Camera", fieldOfView=55.0, nearClipPlane=0.1, fitAspect=1.0, narrowShift=0.15)],
        # The drawn gun beside the player node: it keeps its place in the view while the aim turns
        # the player node (and the barrels that fire).
        children=[node("CenterPoint", pos=[0, 0, 10]), node("Body", children=[player, gun_model()])])


# ---------------- the world around the levels ----------------

GRASS = [0.42, 0.53, 0.27, 1.0]  # olive: well apart from the green balls
PATH = [0.66, 0.57, 0.43, 1.0]
PATH_HALF_WIDTH = 1.7
ROCK = [0.52, 0.5, 0.47, 1.0]
WOOD = [0.45, 0.31, 0.19, 1.0]
CRATE = [0.62, 0.45, 0.26, 1.0]
LEAVES = [0.2, 0.42, 0.2, 1.0]
HILLS = [0.3, 0.44, 0.36, 1.0]


class Rand:
    """A small fixed random sequence, so the scenery is the same on every run of this script."""

    def __init__(self, seed):
        self.x = seed

    def __call__(self, lo=0.0, hi=1.0):
        self.x = (self.x * 1103515245 + 12345) % (1 << 31)
        return lo + (hi - lo) * self.x / float(1 << 31)


def scenery():
    """The arena: a path from stage to stage, low props on both sides (nothing within 5 m of the
    path's middle, where enemies walk; trees further out), and hills along the horizon. Drawn only:
    nothing here has a collider, so no shot and no ball ever meets it."""
    rnd = Rand(2024)
    props = []
    # Posts along both sides of the path, every 4 m from the start to the last stage.
    for i, z in enumerate(range(-14, 62, 4)):
        for side in (-1, 1):
            props.append(node("Post", pos=[side * 5.2, 0.45, z + rnd(-0.3, 0.3)], rot=[90, 0, 0],
                              scale=[0.12, 0.12, 0.9], components=[mesh("Cylinder", WOOD, "Wood")]))
    # Crates in small heaps beside each stage.
    for z in (STAGE_Z[0] - 4, STAGE_Z[1] - 4, STAGE_Z[2] - 4, STAGE_Z[2] + 14):
        for side in (-1, 1):
            for k in range(2):
                size = rnd(0.55, 0.85)
                props.append(node("Crate", pos=[side * rnd(6.2, 8.0), size / 2, z + rnd(-2.5, 2.5)],
                                  rot=[0, rnd(0, 90), 0], scale=[size] * 3,
                                  components=[mesh("Box", CRATE, "Crate")]))
    # Rocks scattered on both sides: boulders half sunk into the ground. Round and evenly sized,
    # they are drawn as the balls are (one quad each), the cheapest thing the renderer draws.
    for _ in range(44):
        side = -1 if rnd() < 0.5 else 1
        w = rnd(0.6, 1.6)
        props.append(node("Rock", pos=[side * rnd(6.0, 26.0), -0.18 * w, rnd(-30.0, 120.0)], scale=[w] * 3,
                          components=[mesh("Sphere", ROCK, "Rock")]))
    # Trees further out: a trunk and a crown.
    for _ in range(34):
        side = -1 if rnd() < 0.5 else 1
        h = rnd(2.6, 4.2)
        x, z = side * rnd(10.0, 34.0), rnd(-30.0, 130.0)
        crown = rnd(1.5, 2.3)
        props.append(node("Tree", pos=[x, 0, z], children=[
            node("Trunk", pos=[0, h * 0.3, 0], rot=[90, 0, 0], scale=[0.3, 0.3, h * 0.6],
                 components=[mesh("Cylinder", WOOD, "Wood")]),
            node("Crown", pos=[0, h * 0.72, 0], scale=[crown] * 3,
                 components=[mesh("Sphere", LEAVES, "Leaves")]),
        ]))
    # Hills along the horizon, ahead and on both sides, half sunk into the ground.
    hills = []
    for k in range(11):
        a = math.radians(-80 + 16 * k + rnd(-5, 5))
        d = rnd(150.0, 210.0)
        w = rnd(60.0, 110.0)
        hills.append(node("Hill", pos=[math.sin(a) * d, -rnd(2.0, 6.0), 40 + math.cos(a) * d],
                          rot=[0, math.degrees(a), 0], scale=[w, rnd(16.0, 32.0), w * 0.5],
                          components=[mesh("Sphere", HILLS, "Hills")]))
    return node("Scenery", components=[
        comp("Scenery", pathX=0.0, pathHalfWidth=PATH_HALF_WIDTH, pathColor=PATH, fogStart=40.0, fogEnd=320.0),
    ], children=[
        node("GroundMesh", pos=[0, 0, 60], scale=[700, 1, 700], components=[mesh("Plane", GRASS, "Ground")]),
        node("Props", children=props),
        node("Hills", children=hills),
    ])


def ui_root():
    # The HUD comes first, so that every panel (cloned after it) draws over it. The panels are laid
    # out for 1280x720; the canvas scales them to the window by its shorter side.
    return node("UIRoot", tag="UIRoot", layer=5,
                components=[comp("Canvas", referenceResolution=[1280, 720]), comp("RectTransform")],
                children=[{"prefab": "Prefabs/UI/Hud", "name": "Hud"}])


def main_scene():
    objects = [
        rig(),
        node("Directional Light", rot=[50, 30, 0], components=[comp("Light")]),
        # What loose balls land on; the ground the eye sees is the scenery's, wider.
        node("Ground", scale=[80, 1, 200], pos=[0, 0, 40],
             components=[comp("BoxCollider", size=[1, 0.2, 1], center=[0, -0.1, 0])]),
        scenery(),
        node("Levels"),
        # The shot's tracer, stretched from the muzzle to where the shot stopped.
        node("ShotMarks", children=[
            node("Tracer", active=False, components=[mesh("Cylinder", [1.0, 1.0, 1.0, 1.0], "Tracer")]),
        ]),
        ui_root(),
        node("Game", components=[comp("GameStart"), comp("GameKeys")]),
    ]
    return {"objects": objects}


# ---------------- the levels ----------------

STAGE_Z = [0.0, 24.0, 48.0]  # where each stage's enemies stand (around)
RIG_BACK = 10.0  # the rig stands this far before a stage's enemies (it starts at z = -10)


ENEMY_SHIFT = -4.0  # enemies stand 8 to 13 m before the rig


def enemy(name, color, x, z):
    z += ENEMY_SHIFT
    return {"prefab": ENEMY_PREFAB, "name": name, "position": [x, 0, z],
            "overrides": [{"path": "", "component": "Enemey", "fields": {"colorEeum": color}}]}


def win_effect(z):
    # The celebration: bursts of the four colours over the last stage, and confetti drifting down
    # in front of it. Particles are drawn under the UI, so the win panel's text stays readable.
    palette = [RGBA[c] for c in COLORS]
    bursts = comp("ParticleEmitter", count=50, palette=palette, shape="Puff", spawnHalfExtents=[3.5, 1.2, 0.5],
                  spread=1.0, speed=4.0, lifetime=1.1, size=0.16, endSize=0.3, gravity=0.6, drag=1.2,
                  interval=0.45, duration=3.0)
    confetti = comp("ParticleEmitter", count=24, palette=palette, shape="Confetti", spawnHalfExtents=[5.0, 0.3, 2.0],
                    direction=[0, -1, 0], spread=0.6, speed=0.6, lifetime=4.0, size=0.1, endSize=1.0,
                    gravity=0.12, drag=1.5, spin=8.0, interval=0.12, duration=5.0)
    return node("WinEffect", active=False, pos=[0, 0, z + 2.0],
                children=[node("Bursts", pos=[0, 3.2, 0], components=[bursts]),
                          node("Confetti", pos=[0, 6.5, -2.0], components=[confetti])])


def stage(cls, name, enemies, next_z, declares_post):
    comps = {"type": cls}
    kids = []
    for i, (color, x, dz) in enumerate(enemies):
        kids.append(enemy("Enemy%d" % (i + 1), color, x, dz))
    if next_z is not None:
        kids.append(node("NextPos", pos=[0, 1, next_z]))
    if declares_post and next_z is not None:
        comps["fields"] = {"nextStartPost": name + "/NextPos"}
    return node(name, components=[comps], children=kids)


# (colour, x, z) per enemy; stage 2 stands 24 m further on.
LEVELS = [
    ("Level1", "Level1", [[("Red", 0.0, 3.0)], [("Red", -1.2, 27.0), ("Red", 1.4, 29.0)]]),
    ("Level2", "Level2", [[("Blue", -1.0, 3.0), ("Red", 1.6, 5.0)],
                          [("Red", 0.0, 27.0), ("Blue", -2.2, 29.0), ("Blue", 2.2, 30.0)]]),
    ("Level3", "Level3", [[("Green", 0.0, 3.0), ("Pink", -2.4, 5.0), ("Red", 2.4, 6.0)],
                          [("Pink", -1.0, 27.0), ("Green", 1.6, 28.0), ("Red", -2.8, 30.0), ("Pink", 2.8, 31.0)]]),
    ("Level4", "Level4", [[("Pink", 0.0, 3.0), ("Blue", -2.4, 4.5), ("Green", 2.4, 5.5), ("Red", 0.0, 7.5)],
                          [("Red", -1.2, 27.0), ("Pink", 1.4, 28.0), ("Blue", -3.0, 29.5), ("Green", 3.0, 30.5),
                           ("Blue", 0.0, 32.0)]]),
    ("Level5", "Level4", [[("Red", 0.0, 3.0), ("Green", -2.2, 4.0), ("Blue", 2.2, 5.0), ("Pink", -3.4, 6.5),
                           ("Red", 3.4, 7.5)],
                          [("Pink", 0.0, 27.0), ("Blue", -2.0, 28.0), ("Green", 2.0, 29.0), ("Red", -3.5, 30.5),
                           ("Pink", 3.5, 31.5)]]),
]


def level(index, name, base, stages):
    n = index + 1
    kids = [
        stage("Level_%d_Stage_1" % n, "Stage1", stages[0], STAGE_Z[1] - RIG_BACK, True),
        stage("Level_%d_Stage_2" % n, "Stage2", stages[1], STAGE_Z[2] - RIG_BACK, True),
        stage("Level_%d_Stage_3" % n, "Stage3", [], None, n != 1),
        win_effect(STAGE_Z[2]),
    ]
    return node(name, components=[comp(base if base != "Level4" or n >= 4 else "LevelBase")], children=kids)


# ---------------- the panels ----------------


def rect(anchor_min, anchor_max, pos=(0, 0), size=(0, 0), pivot=(0.5, 0.5)):
    return comp("RectTransform", anchorMin=list(anchor_min), anchorMax=list(anchor_max),
                anchoredPosition=list(pos), sizeDelta=list(size), pivot=list(pivot))


def stretch():
    return rect((0, 0), (1, 1))


def text(name, label, size, anchor_min, anchor_max, pos=(0, 0), box=(0, 0), color=(1, 1, 1, 1), align="MiddleCenter",
         **style):
    return node(name, layer=5, components=[
        rect(anchor_min, anchor_max, pos, box),
        comp("Text", text=label, fontSize=size, alignment=align, color=list(color), raycastTarget=False, **style)])


# The panels' one style: a dark band behind their words, titles with a dark outline so they read
# over any scene (and any enemy colour), words that shrink to fit a narrow window, buttons that
# darken under the pointer and more when pressed. Panel words sit in the upper part of the screen,
# clear of the gun in the lower middle.
BAND = [0.02, 0.03, 0.07, 0.6]
TITLE_STYLE = dict(bestFit=True, outlineColor=[0.0, 0.0, 0.0, 0.85], outlineWidth=3.0)
WORDS_STYLE = dict(bestFit=True, outlineColor=[0.0, 0.0, 0.0, 0.6], outlineWidth=1.5)
BUTTON_TINTS = dict(normalColor=[1, 1, 1, 1], highlightedColor=[0.84, 0.84, 0.84, 1],
                    pressedColor=[0.62, 0.62, 0.62, 1], disabledColor=[0.6, 0.6, 0.6, 0.5])


def line(name, label, size, height, color=(1, 1, 1, 1), style=WORDS_STYLE):
    """A line of words across the screen (20 px margins), centred at `height` (share of the screen)."""
    return text(name, label, size, (0, height), (1, height), (0, 0), (-40, round(size * 1.4)), color, **style)


def band(low, high):
    return node("Band", layer=5, components=[rect((0, low), (1, high)),
                                             comp("Image", color=BAND, raycastTarget=False)])


def button(name, label, color, anchor, pos, size, label_size=30):
    return node(name, layer=5, components=[
        rect(anchor, anchor, pos, size),
        comp("Image", color=color),
        comp("Button", **BUTTON_TINTS),
    ], children=[text("Label", label, label_size, (0, 0), (1, 1), color=(1, 1, 1, 1), **WORDS_STYLE)])


def main_panel():
    return node("MainPanel", layer=5, components=[
        stretch(), comp("Image", color=[0.05, 0.07, 0.12, 0.35]), comp("MainPanel")],
        children=[
            band(0.56, 0.95),
            line("Title", "PRISM GUN", 72, 0.86, style=TITLE_STYLE),
            line("LevelText", "Level 1", 38, 0.76, (1.0, 0.92, 0.55, 1)),
            line("Hint", "Tap to start", 40, 0.675),
            line("Help", "Shoot the balls of your gun's colour. Keys 1-4 change colour.", 22, 0.605,
                 (0.85, 0.9, 1.0, 1)),
        ])


def colour_panel():
    buttons = []
    keys = {"Red": "1", "Blue": "2", "Green": "3", "Pink": "4"}
    for i, c in enumerate(COLORS):
        buttons.append(button("Button" + c, keys[c], RGBA[c], (0, 0), (70 + 110 * i, 70), (96, 96), 34))
    return node("PanelChangeWeaponColor", layer=5, components=[stretch(), comp("PanelChangeWeaponColor")],
                children=[node("ButtonGroup", layer=5, components=[stretch()], children=buttons)])


def end_panel(name, cls, title, title_color, button_name, button_label, button_color):
    return node(name, layer=5, components=[stretch(), comp("Image", color=[0.02, 0.03, 0.06, 0.55]), comp(cls)],
                children=[
                    band(0.45, 0.96),
                    line("Title", title, 84, 0.855, title_color, TITLE_STYLE),
                    # How the level went, up to three lines; the panel fills it in when it opens.
                    text("Stats", "", 22, (0, 0.725), (1, 0.725), (0, 0), (-40, 84), (0.92, 0.95, 1.0, 1),
                         **WORDS_STYLE),
                    button(button_name, button_label, button_color, (0.5, 0.61), (0, 0), (320, 80), 36),
                    line("Hint", "Space or Return", 22, 0.49, (0.85, 0.9, 1.0, 1)),
                ])


def image(name, color, children=None, active=True):
    return node(name, layer=5, active=active, components=[
        rect((0.5, 0.5), (0.5, 0.5)), comp("Image", color=list(color), raycastTarget=False)], children=children)


def hud():
    """In play: level, stage pips and enemies left along the top; the "Stage clear" banner; the
    reticle. The Hud component lays it all out from the window's size every frame."""
    top = image("Top", (0.02, 0.03, 0.06, 0.35), active=False, children=[
        text("LevelText", "Level 1", 30, (0, 0.5), (0, 0.5), align="MiddleLeft"),
        node("Pips", layer=5, components=[rect((0.5, 0.5), (0.5, 0.5))],
             children=[image("Pip%d" % (i + 1), (1, 1, 1, 0.35)) for i in range(4)]),
        text("EnemiesText", "Enemies left: 0", 26, (1, 0.5), (1, 0.5), align="MiddleRight"),
    ])
    banner = image("Banner", (0.02, 0.03, 0.06, 0.5), active=False, children=[
        text("Label", "Stage clear", 48, (0, 0), (1, 1), color=(1.0, 0.92, 0.55, 1))])
    reticle = node("Reticle", layer=5, active=False, components=[rect((0, 0), (0, 0))],
                   children=[image(n, (1, 1, 1, 0.9)) for n in ("N", "S", "E", "W", "Dot")])
    frame = image("Frame", (1, 1, 1, 0.95), active=False)
    return node("Hud", layer=5, components=[stretch(), comp("Hud")], children=[frame, top, banner, reticle])


def write(path, data):
    full = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def main():
    write("Scenes/Main.scene.json", main_scene())
    write("Prefabs/UI/Hud.prefab.json", hud())
    write("Prefabs/UI/MainPanel.prefab.json", main_panel())
    write("Prefabs/UI/PanelChangeWeaponColor.prefab.json", colour_panel())
    write("Prefabs/UI/WinPanel.prefab.json", end_panel("WinPanel", "WinPanel", "YOU WIN!", (1.0, 0.85, 0.3, 1),
                                                       "ButtonNext", "Next level", [0.15, 0.7, 0.3, 1]))
    write("Prefabs/UI/LosePanel.prefab.json", end_panel("LosePanel", "LosePanel", "YOU LOSE", (1.0, 0.62, 0.56, 1),
                                                        "ButtonRestart", "Try again", [0.85, 0.3, 0.25, 1]))
    for i, (name, base, stages) in enumerate(LEVELS):
        write("Prefabs/Levels/%s.prefab.json" % name, level(i, name, base, stages))


if __name__ == "__main__":
    main()
