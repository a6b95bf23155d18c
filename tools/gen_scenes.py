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
# The gun hangs below and right of the eye. The barrels revolve about the "Gun" node's local z
# axis; turning it by a colour's angle (0, 90, 180, 270 degrees) brings that barrel to the top,
# where it fires. In firing position every barrel lies at GUN + (0, R, 0) with no rotation.
GUN = (0.06, -0.14, 0.66)  # the revolving axis, in the player node's frame
R = 0.032  # the barrels' distance from the axis
DIRS = {"Red": (0, 1), "Blue": (1, 0), "Green": (0, -1), "Pink": (-1, 0)}
BARREL_SPIN = {"Red": 0, "Blue": -90, "Green": 180, "Pink": 90}
WEAPON_SCALE = 30.0  # the box cast's half extents are the weapon node's scale / 300: 0.1 m
# The cast reaches the enemies of the stage in play (10 to 18 m away) but never those of the next
# stage (34 m and more): an enemy killed before its stage starts would be registered dead.
CAST_DISTANCE = 25.0
FIRING = (GUN[0], GUN[1] + R, GUN[2])  # where the barrel in firing position sits
HOPPER = (-0.145, -0.125, 0.08)  # centre of the gun-ball hopper's floor, metres from the firing barrel
# Its walls: the gun's 80 balls of 3 cm, heaped loosely, fill 1.9 litres; a smaller hopper spills
# half of them over its rim as they come in.
HOPPER_INNER = 0.14
HOPPER_WALL = 0.13
METAL = [0.2, 0.21, 0.25, 1.0]
STEEL = [0.42, 0.44, 0.5, 1.0]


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
            # The muzzle ring of the barrel in firing position, tinted with the gun's colour.
            node("qiang.004", pos=local((0, 0, 0.19)), scale=local((0.032, 0.032, 0.03)),
                 components=[mesh("Cylinder", RGBA[color], "Muzzle" + color)]),
            node("Center", pos=local((-FIRING[0], -FIRING[1], -FIRING[2]))),
            node("Front", pos=local((0, 0, 0.21))),
            node("CollectPoint", pos=local((HOPPER[0], HOPPER[1] + HOPPER_WALL + 0.01, HOPPER[2]))),
            # Gun balls are clones under this node: its scale undoes the weapon's, so they keep
            # their own size; they fall into the hopper beside the gun.
            node("CollectBallPoint", pos=local((HOPPER[0], HOPPER[1] + 0.02, HOPPER[2])),
                 scale=[s] * 3),
            hopper(s),
        ])


def hopper(s):
    walls = []
    inner = HOPPER_INNER
    h = HOPPER_WALL
    t = 0.01
    # Each wall's collider reaches DEPTH outward from its inner face: a heap of balls crashing in
    # presses the outer ones deep into the walls, and through a wall thinner than a ball they go.
    depth = 0.04
    for name, pos, size, out, shown in [
            ("Bottom", [0, -t / 2, 0], [inner + 2 * t, t, inner + 2 * t], (0, -1, 0), True),
            # The wall towards the camera is glass: the heap shows through it.
            ("Back", [0, h / 2, -inner / 2 - t / 2], [inner + 2 * t, h, t], (0, 0, -1), False),
            ("Front", [0, h / 2, inner / 2 + t / 2], [inner + 2 * t, h, t], (0, 0, 1), True),
            ("Left", [-inner / 2 - t / 2, h / 2, 0], [t, h, inner], (-1, 0, 0), True),
            ("Right", [inner / 2 + t / 2, h / 2, 0], [t, h, inner], (1, 0, 0), False)]:
        deep = [depth if o else v for v, o in zip(size, out)]
        centre = [o * (depth - t) / 2 for o in out]
        comps = [comp("BoxCollider", size=deep, center=centre)]
        if shown:
            walls.append(node(name, pos=pos, components=comps, children=[
                node("Mesh", scale=size, components=[mesh("Box", [0.22, 0.24, 0.3, 1.0], "Hopper")])]))
        else:
            walls.append(node(name, pos=pos, components=comps))
    return node("Hopper", pos=[HOPPER[0] * s, HOPPER[1] * s, HOPPER[2] * s], scale=[s] * 3, children=walls)


def drum():
    """The revolving part that the player sees: four barrels in their colours around a spindle.
    It copies the "Gun" node's turn every frame, so it turns with the colour change, while the
    colour set-up switches the weapons themselves on and off."""
    parts = [node("Spindle", pos=[0, 0, 0.015], scale=[0.014, 0.014, 0.23], components=[mesh("Cylinder", STEEL, "Steel")]),
             node("RearPlate", pos=[0, 0, -0.06], scale=[0.092, 0.092, 0.012], components=[mesh("Cylinder", METAL, "Metal")]),
             node("FrontPlate", pos=[0, 0, 0.11], scale=[0.088, 0.088, 0.012], components=[mesh("Cylinder", METAL, "Metal")])]
    for c in COLORS:
        dx, dy = DIRS[c]
        parts.append(node("Barrel" + c, pos=[dx * R, dy * R, 0.05], scale=[0.025, 0.025, 0.3],
                          components=[mesh("Cylinder", RGBA[c], "Barrel" + c)]))
    return node("Drum", pos=list(GUN), components=[comp("GunDrum", gun="CameraRig/Body/Player/Gun")], children=parts)


def hub():
    """The part of the gun that does not revolve: the cap the drum turns on and its bracket."""
    return node("Hub", pos=list(GUN), children=[
        node("Cap", pos=[0, 0, -0.115], scale=[0.036, 0.036, 0.05], components=[mesh("Cylinder", STEEL, "Steel")]),
        # Between two barrels (45 degrees off), so that it hides none of them.
        node("Bracket", pos=[0.03, -0.03, -0.1], rot=[0, 0, 45], scale=[0.014, 0.05, 0.04],
             components=[mesh("Box", METAL, "Metal")]),
    ])


def rig():
    gun = node("Gun", pos=list(GUN), children=[barrel(c) for c in COLORS])
    player = node(
        "Player", components=[
            comp("Player", weaponRotateSpeed=0.2, effect="CameraRig/Body/Player/AimEffect"),
            comp("TouchAim", damping=100.0, point=[0, 1, 0]),
            comp("BoxCollider", isTrigger=True, size=[3.0, 3.0, 1.0], center=[0, -0.3, 0.6]),
            comp("TapToFire"),
            comp("ShotMarks", hitMark="ShotMarks/HitMark", missPuff="ShotMarks/MissPuff"),
        ],
        children=[
            gun,
            drum(),
            hub(),
            # The muzzle flash, at the mouth of the barrel in firing position.
            node("AimEffect", active=False, pos=[FIRING[0], FIRING[1], FIRING[2] + 0.22],
                 components=[comp("MuzzleFlash")],
                 children=[node("Flash", scale=[0.05, 0.05, 0.05],
                                components=[mesh("Sphere", [1.0, 0.95, 0.6, 1.0], "Muzzle")])]),
        ])
    return node(
        "CameraRig", pos=[0, 1, -10], tag="MainCamera",
        # A tall window keeps the width of view of a square one (the lane stays in view), its
        # picture a little higher: a little less sky.
        components=[comp("Camera", fieldOfView=55.0, nearClipPlane=0.1, fitAspect=1.0, narrowShift=0.15)],
        children=[node("CenterPoint", pos=[0, 0, 10]), node("Body", children=[player])])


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
        node("Ground", scale=[80, 1, 200], pos=[0, 0, 40],
             components=[mesh("Plane", [0.36, 0.55, 0.30, 1.0], "Ground"),
                         comp("BoxCollider", size=[1, 0.2, 1], center=[0, -0.1, 0])]),
        node("Levels"),
        # The marks a shot leaves: a flash at the first ball taken, a grey puff where a miss stopped.
        node("ShotMarks", children=[
            node("HitMark", active=False, scale=[0.3] * 3, components=[mesh("Sphere", [1.0, 1.0, 0.85, 1.0], "HitMark")]),
            node("MissPuff", active=False, scale=[0.35] * 3, components=[mesh("Sphere", [0.7, 0.7, 0.72, 1.0], "MissPuff")]),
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
