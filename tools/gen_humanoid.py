#!/usr/bin/env python3
"""Writes the humanoid skeleton (assets/Prefabs/Characters/Humanoid.prefab.json) and its four
clips (assets/Anim/Humanoid/{Idle,Walk,HitWalk,ProneCrawl}.json) from the proportions and motion
curves below, so the numbers that make the ball layouts meet live in one place.

The clips are sampled from a few sine curves; each sample's root height is solved by forward
kinematics so the lowest foot ball rests on the ground (walk, stagger) or the lowest ball of the
whole body does (crawl). `--gaps` prints the widest gap between neighbouring body parts per clip,
worked out on the enemy's layouts (the C++ test measures the real generated balls).

Usage: tools/gen_humanoid.py [--gaps] [--dry-run]
"""
import json
import math
import os
import re
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
BALL_R = 0.03  # radius of an enemy ball (its template's collider and drawn size)

# ---- skeleton (model frame: +Z forward, the model's left side on -X) ----------------------------
# Legs: the thigh's eight rings (0.05 apart) end just above the knee, the shin's end just above the
# heel of the foot row, whose balls rest on the ground. The knee sits a little forward so the shin's
# rings (offset 0.04 backwards by the layout) stand under the thigh's; the ankle sits back so the
# heel ball is under the shin.
HIP_Y = 0.83
SKELETON = [
    # name, parent, local position
    ("Root_M", None, (0.0, HIP_Y + 0.05, 0.0)),
    ("Spine1_M", "Root_M", (0.0, 0.07, 0.0)),
    ("Chest_M", "Spine1_M", (0.0, 0.27, 0.0)),
    ("Neck_M", "Chest_M", (0.0, 0.22, 0.0)),
    ("Head_M", "Neck_M", (0.0, 0.16, 0.0)),
    ("Shoulder_L", "Chest_M", (-0.16, 0.0, 0.0)),
    ("Elbow_L", "Shoulder_L", (-0.26, 0.0, -0.04)),
    ("Wrist_L", "Elbow_L", (-0.23, 0.0, 0.04)),
    ("Shoulder_R", "Chest_M", (0.16, 0.0, 0.0)),
    ("Elbow_R", "Shoulder_R", (0.26, 0.0, -0.04)),
    ("Wrist_R", "Elbow_R", (0.23, 0.0, 0.04)),
    ("Hip_L", "Root_M", (-0.1, -0.05, 0.0)),
    ("Knee_L", "Hip_L", (0.0, -0.40, 0.04)),
    ("Ankle_L", "Knee_L", (0.0, -0.31, -0.07)),
    ("Toes_L", "Ankle_L", (0.0, -0.09, 0.14)),
    ("Hip_R", "Root_M", (0.1, -0.05, 0.0)),
    ("Knee_R", "Hip_R", (0.0, -0.40, 0.04)),
    ("Ankle_R", "Knee_R", (0.0, -0.31, -0.07)),
    ("Toes_R", "Ankle_R", (0.0, -0.09, 0.14)),
]
PARENT = {n: p for n, p, _ in SKELETON}
REST = {n: pos for n, _, pos in SKELETON}

# The enemy prefab's records: joint -> (kind, rings, balls).
RECORDS = {
    "Head_M": ("Head", 4, 0), "Neck_M": ("Neck", 0, 3), "Chest_M": ("Chest", 5, 0),
    "Spine1_M": ("Spine", 7, 0), "Shoulder_L": ("Shoulder_L", 7, 0), "Elbow_L": ("Elbow_L", 0, 5),
    "Wrist_L": ("Wrist_L", 3, 0), "Shoulder_R": ("Shoulder_R", 7, 0), "Elbow_R": ("Elbow_R", 0, 5),
    "Wrist_R": ("Wrist_R", 3, 0), "Hip_L": ("Hip_L", 8, 0), "Knee_L": ("Knee_L", 8, 0),
    "Ankle_L": ("Ankle_L", 0, 8), "Hip_R": ("Hip_R", 8, 0), "Knee_R": ("Knee_R", 8, 0),
    "Ankle_R": ("Ankle_R", 0, 8),
}
NEIGHBOURS = [
    ("Head_M", "Neck_M"), ("Neck_M", "Chest_M"), ("Chest_M", "Spine1_M"), ("Spine1_M", "Hip_L"),
    ("Spine1_M", "Hip_R"), ("Chest_M", "Shoulder_L"), ("Shoulder_L", "Elbow_L"), ("Elbow_L", "Wrist_L"),
    ("Chest_M", "Shoulder_R"), ("Shoulder_R", "Elbow_R"), ("Elbow_R", "Wrist_R"), ("Hip_L", "Knee_L"),
    ("Knee_L", "Ankle_L"), ("Hip_R", "Knee_R"), ("Knee_R", "Ankle_R"),
]

# ---- small vector maths ---------------------------------------------------------------------------


def qmul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return (aw * bx + ax * bw + ay * bz - az * by, aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw, aw * bw - ax * bx - ay * by - az * bz)


def qaxis(axis, deg):
    h = math.radians(deg) / 2
    s = math.sin(h)
    return (axis[0] * s, axis[1] * s, axis[2] * s, math.cos(h))


def euler(e):
    """Degrees, Z first, then X, then Y."""
    return qmul(qaxis((0, 1, 0), e[1]), qmul(qaxis((1, 0, 0), e[0]), qaxis((0, 0, 1), e[2])))


def qrot(q, v):
    x, y, z, w = q
    p = qmul(qmul(q, (v[0], v[1], v[2], 0.0)), (-x, -y, -z, w))
    return p[:3]


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def world_poses(pose):
    """pose: name -> (local position or None, euler or None). Returns name -> (pos, rot)."""
    out = {}
    for name, parent, rest in SKELETON:
        lp, le = pose.get(name, (None, None))
        lp = lp if lp is not None else rest
        lq = euler(le) if le is not None else (0.0, 0.0, 0.0, 1.0)
        if parent is None:
            out[name] = (lp, lq)
        else:
            pp, pq = out[parent]
            out[name] = (add(pp, qrot(pq, lp)), qmul(pq, lq))
    return out


def to_enemy(v):
    """Model frame -> the enemy's frame (the model turned 180 degrees about Y)."""
    return (-v[0], v[1], -v[2])


# ---- the enemy's ball layouts at the rest pose (enemy frame, as the bodies generate them) -------


def ring(c, count, r, vertical=False):
    step = float(360 // count)
    a, pts = 0.0, []
    while a < 360:
        rad = a * 3.1415927 / 180
        if vertical:
            pts.append((c[0], c[1] + math.cos(rad) * r, c[2] + math.sin(rad) * r))
        else:
            pts.append((c[0] + math.cos(rad) * r, c[1], c[2] + math.sin(rad) * r))
        a += step
    return pts


def layout(kind, p, rings, balls):
    pts = []
    for i in range(rings):
        if kind == "Head":
            pts += ring(add(p, (0, -0.04 * i, 0)), 4, 0.03)
        elif kind == "Chest":
            pts += ring((p[0], p[1] - 0.03 * i + 0.08, p[2] + 0.015), 4 * (i + 1), 0.03 * (i + 1))
        elif kind == "Spine":
            pts += ring(add(p, (0, 0.2 - 0.045 * i, 0)), 16, 0.12 - 0.003 * (i + 1))
        elif kind in ("Shoulder_L", "Shoulder_R"):
            s = 1 if kind == "Shoulder_L" else -1
            pts += ring(add(p, (s * 0.04 * i, 0, 0)), 5, 0.03 - 0.003 * i, True)
        elif kind == "Wrist_L":
            pts += ring(add(p, (0.04 * i, 0, 0)), 4, 0.03, True)
        elif kind == "Wrist_R":
            pts += ring(add(p, (-0.04 * i, 0, 0)), 4, 0.03 - 0.003 * i, True)
        elif kind == "Hip_L":
            pts += ring(add(p, (-0.02, -0.05 * i, 0)), 4, 0.04)
        elif kind == "Hip_R":
            pts += ring(add(p, (0.02, -0.05 * i, 0)), 6, 0.04)
        elif kind == "Knee_L":
            pts += ring(add(p, (-0.02, -0.05 * i, 0.04)), 4, 0.03 - 0.003 * i)
        elif kind == "Knee_R":
            pts += ring(add(p, (0.02, -0.05 * i, 0.04)), 4, 0.03 - 0.003 * i)
    for i in range(balls):
        if kind == "Neck":
            pts.append(add(p, (0, 0 if i == 0 else -0.02 - 0.04 * i, 0)))
        elif kind == "Elbow_L":
            pts.append(add(p, (0.05 * i, 0, -0.04)))
        elif kind == "Elbow_R":
            pts.append(add(p, (-0.05 * i, 0, -0.04)))
        elif kind in ("Ankle_L", "Ankle_R"):
            pts.append(add(p, (0.02 if i % 2 == 0 else -0.02, -0.1, i * 0.02 - 0.02 - 0.15)))
    return pts


REST_WORLD = world_poses({})
# Each body's balls as offsets in its joint's rest frame (model frame).
BODY_LOCAL = {}
for joint, (kind, rings, balls) in RECORDS.items():
    jp, jq = REST_WORLD[joint]
    inv = (-jq[0], -jq[1], -jq[2], jq[3])
    BODY_LOCAL[joint] = [qrot(inv, sub(to_enemy(b), jp))
                         for b in layout(kind, to_enemy(jp), rings, balls)]


def balls_of(poses, joint):
    jp, jq = poses[joint]
    return [add(jp, qrot(jq, o)) for o in BODY_LOCAL[joint]]


def widest_gap(pose):
    poses = world_poses(pose)
    worst = (0.0, "")
    for a, b in NEIGHBOURS:
        ba, bb = balls_of(poses, a), balls_of(poses, b)
        d = min(math.dist(p, q) for p in ba for q in bb) - 2 * BALL_R
        worst = max(worst, (d, a + "-" + b))
    return worst


# ---- clips ----------------------------------------------------------------------------------------
SAMPLES = 16


def lowest_foot(poses):
    return min(p[1] for j in ("Ankle_L", "Ankle_R") for p in balls_of(poses, j))


def lowest_ball(poses):
    return min(p[1] for j in RECORDS for p in balls_of(poses, j))


def grounded(pose, lowest):
    """Moves Root_M up or down so the chosen lowest ball rests on the ground."""
    root = pose.get("Root_M", (None, None))
    rp = root[0] if root[0] is not None else REST["Root_M"]
    pose["Root_M"] = (rp, root[1])
    low = lowest(world_poses(pose))
    pose["Root_M"] = ((rp[0], rp[1] - (low - BALL_R), rp[2]), root[1])
    return pose


def idle(ph):
    s, c = math.sin(ph), math.cos(ph)
    breath = 0.5 - 0.5 * c  # 0 .. 1: in, out
    return {
        "Root_M": ((0.0, REST["Root_M"][1] - 0.004 * breath, 0.0), None),
        "Spine1_M": (None, (1.0 + 1.5 * breath, 0.0, 0.8 * s)),
        "Chest_M": (None, (-1.0 - 1.0 * breath, 0.0, -0.5 * s)),
        "Neck_M": (None, (1.0, 0.0, 0.0)),
        "Head_M": (None, (-2.0 + 1.5 * breath, 4.0 * math.sin(ph * 0.5), 0.0)),
        "Shoulder_L": (None, (-2.0 + 1.5 * s, 0.0, 76.0 - 2.0 * breath)),
        "Elbow_L": (None, (0.0, 10.0 + 2.0 * breath, 0.0)),
        "Shoulder_R": (None, (-2.0 - 1.5 * s, 0.0, -76.0 + 2.0 * breath)),
        "Elbow_R": (None, (0.0, -10.0 - 2.0 * breath, 0.0)),
        "Hip_L": (None, (0.0, 0.0, -1.5)),
        "Hip_R": (None, (0.0, 0.0, 1.5)),
        "Ankle_L": (None, (0.0, 0.0, 1.5)),
        "Ankle_R": (None, (0.0, 0.0, -1.5)),
    }


def leg(ph, stride, lift):
    """Hip, knee and ankle pitch for one leg; the leg is forward at ph = pi/2."""
    hip = -stride * math.sin(ph)
    swing = max(0.0, math.cos(ph))  # moving forward
    knee = 6.0 + lift * swing ** 1.5
    ankle = -0.85 * (hip + knee) + 4.0 * swing
    return hip, knee, ankle


def walk(ph, stride=24.0, lift=42.0, arm=26.0):
    hl, kl, al = leg(ph, stride, lift)
    hr, kr, ar = leg(ph + math.pi, stride, lift)
    s = math.sin(ph)
    return grounded({
        "Spine1_M": (None, (5.0, 4.0 * s, 0.0)),
        "Chest_M": (None, (0.0, -7.0 * s, 0.0)),
        "Neck_M": (None, (-3.0, 3.0 * s, 0.0)),
        "Head_M": (None, (0.0, 0.0, 0.0)),
        # The arms swing against the legs: the left hand back while the left foot is forward.
        "Shoulder_L": (None, (arm * s, 0.0, 78.0)),
        "Elbow_L": (None, (0.0, 14.0 + 10.0 * max(0.0, -s), 0.0)),
        "Shoulder_R": (None, (-arm * s, 0.0, -78.0)),
        "Elbow_R": (None, (0.0, -14.0 - 10.0 * max(0.0, s), 0.0)),
        "Hip_L": (None, (hl, 0.0, 0.0)), "Knee_L": (None, (kl, 0.0, 0.0)), "Ankle_L": (None, (al, 0.0, 0.0)),
        "Hip_R": (None, (hr, 0.0, 0.0)), "Knee_R": (None, (kr, 0.0, 0.0)), "Ankle_R": (None, (ar, 0.0, 0.0)),
    }, lowest_foot)


def hit_walk(ph):
    # A hurt stagger: hunched, leaning onto the right side, the right leg dragged stiff, the left
    # arm clutched to the body and the right one hanging loose.
    s, c = math.sin(ph), math.cos(ph)
    hl, kl, al = leg(ph, 26.0, 48.0)
    hr, kr, ar = leg(ph + math.pi, 12.0, 12.0)
    return grounded({
        "Root_M": ((0.03 * s, REST["Root_M"][1], 0.0), (0.0, 6.0 * s, 4.0 + 5.0 * s)),
        "Spine1_M": (None, (16.0 + 4.0 * c, -4.0 * s, -6.0 * s)),
        "Chest_M": (None, (6.0, 0.0, -3.0 * s)),
        "Neck_M": (None, (10.0 + 4.0 * c, 0.0, 5.0 * s)),
        "Head_M": (None, (-6.0, 6.0 * s, -5.0 * s)),
        "Shoulder_L": (None, (-25.0, 20.0, 62.0 + 4.0 * s)),
        "Elbow_L": (None, (0.0, 70.0 + 6.0 * c, 0.0)),
        "Shoulder_R": (None, (8.0 * s, 0.0, -80.0 - 4.0 * s)),
        "Elbow_R": (None, (0.0, -12.0 - 6.0 * max(0.0, s), 0.0)),
        "Hip_L": (None, (hl - 4.0, 0.0, 0.0)), "Knee_L": (None, (kl + 4.0, 0.0, 0.0)),
        "Ankle_L": (None, (al, 0.0, 0.0)),
        "Hip_R": (None, (hr, 0.0, 4.0)), "Knee_R": (None, (kr, 0.0, 0.0)), "Ankle_R": (None, (ar, 0.0, 0.0)),
    }, lowest_foot)


def prone(ph):
    # Face down, head forward; the arms pull in turn (reach forward, press down, pull back) while
    # the opposite knee bends to push.
    s, c = math.sin(ph), math.cos(ph)
    reach_l, reach_r = 0.5 + 0.5 * s, 0.5 - 0.5 * s
    return grounded({
        "Root_M": ((0.0, 0.2, 0.0), (90.0, 0.0, 3.0 * s)),
        "Spine1_M": (None, (0.0, 0.0, 3.0 * s)),
        "Chest_M": (None, (-4.0, 0.0, 3.0 * s)),
        "Neck_M": (None, (-22.0, 0.0, 0.0)),
        "Head_M": (None, (-18.0, 5.0 * s, 0.0)),
        "Shoulder_L": (None, (0.0, 25.0 - 10.0 * c, -20.0 - 55.0 * reach_l)),
        "Elbow_L": (None, (0.0, 0.0, -40.0 * (1.0 - reach_l))),
        "Shoulder_R": (None, (0.0, -25.0 - 10.0 * c, 20.0 + 55.0 * reach_r)),
        "Elbow_R": (None, (0.0, 0.0, 40.0 * (1.0 - reach_r))),
        "Hip_L": (None, (-6.0 * reach_r, 0.0, -4.0)), "Knee_L": (None, (10.0 + 40.0 * reach_r, 0.0, 0.0)),
        "Ankle_L": (None, (35.0, 0.0, 0.0)),
        "Hip_R": (None, (-6.0 * reach_l, 0.0, 4.0)), "Knee_R": (None, (10.0 + 40.0 * reach_l, 0.0, 0.0)),
        "Ankle_R": (None, (35.0, 0.0, 0.0)),
    }, lowest_ball)


CLIPS = [("Idle", 2.0, idle), ("Walk", 1.0, walk), ("HitWalk", 1.4, hit_walk), ("ProneCrawl", 1.6, prone)]


def r4(v):
    return round(v, 4) + 0.0


def clip_json(length, fn):
    joints = {}
    for k in range(SAMPLES):
        t = length * k / SAMPLES
        for name, (pos, rot) in fn(2 * math.pi * k / SAMPLES).items():
            j = joints.setdefault(name, {})
            if pos is not None:
                j.setdefault("position", []).append([r4(t)] + [r4(v) for v in pos])
            if rot is not None:
                j.setdefault("rotation", []).append([r4(t)] + [r4(v) for v in rot])
    return {"length": length, "loop": True, "joints": joints}


def prefab_json():
    def node(name):
        n = {"name": name, "position": [r4(v) for v in REST[name]]}
        kids = [c for c, p, _ in SKELETON if p == name]
        if kids:
            n["children"] = [node(c) for c in kids]
        return n

    return {"name": "Humanoid", "components": [{"type": "Animator", "fields": {"controller": "Anim/Humanoid/Humanoid"}}],
            "children": [node("Root_M")]}


def write(path, data):
    text = json.dumps(data, indent=2)
    # One line per keyframe or vector.
    text = re.sub(r"\[\s+([-0-9.e,\s]+?)\s+\]", lambda m: "[" + re.sub(r"\s+", " ", m.group(1)) + "]", text)
    with open(path, "w") as f:
        f.write(text + "\n")


def main():
    if "--gaps" in sys.argv:
        print("rest: widest gap %.3f m (%s)" % widest_gap({}))
        for name, _, fn in CLIPS:
            worst = max(widest_gap(fn(2 * math.pi * k / SAMPLES)) for k in range(SAMPLES))
            print("%s: widest gap %.3f m (%s)" % (name, worst[0], worst[1]))
    if "--dry-run" in sys.argv:
        return
    write(os.path.join(ROOT, "Prefabs", "Characters", "Humanoid.prefab.json"), prefab_json())
    for name, length, fn in CLIPS:
        write(os.path.join(ROOT, "Anim", "Humanoid", name + ".json"), clip_json(length, fn))


if __name__ == "__main__":
    main()
