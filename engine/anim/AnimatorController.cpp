/*
 * Builds controllers from JSON and loads controllers and clips by path. Parsing turns names into
 * indices, so that the animator works on plain array positions while it runs: parameters first,
 * then state names, then each state's clip and transitions, then the transition targets, and last
 * the joint list merged from the clips. Each stage uses what the ones before it filled in, so
 * their order matters. The two load functions keep their results, failures included, in maps on
 * the current world's AnimatorSystem; the controller loader hands the clip loader to the parser
 * for clips given by path.
 */
#include "engine/anim/AnimatorController.h"

#include "engine/anim/AnimatorSystem.h"
#include "engine/anim/detail/AnimJson.h"
#include "engine/object/World.h"
#include "engine/resources/Resources.h"
#include "engine/services/Log.h"

namespace engine {

using nlohmann::json;

// Returns the first match or -1. The parser uses the -1 both to refuse unknown names in conditions
// and to find duplicates.
int AnimatorController::ParameterIndex(std::string_view name) const {
    for (size_t i = 0; i < parameters.size(); ++i) {
        if (parameters[i] == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int AnimatorController::StateIndex(std::string_view name) const {
    for (size_t i = 0; i < states.size(); ++i) {
        if (states[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

namespace {

// Transition targets are resolved after every state is known.
struct PendingTarget {
    AnimatorTransition* transition;
    std::string name;
    std::string where;
};

// Appends to `out` and `targetNames` in step: entry i of one belongs to entry i of the other. The
// target stays a name here because anyState and the states share this reader and the caller
// resolves both at the end. Parameters are looked up at once, so `c` must already hold its
// parameter list. On failure the lists may be partly filled; the caller then drops the whole
// controller.
bool ReadTransitions(const json& list, const std::string& where, const AnimatorController& c,
                     std::vector<AnimatorTransition>& out, std::vector<std::string>& targetNames,
                     std::string& error) {
    if (!list.is_array()) {
        error = fmt::format("{}: must be an array of transitions", where);
        return false;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        const json& t = list[i];
        const std::string at = fmt::format("{} transition {}", where, i);
        if (!t.is_object()) {
            error = fmt::format("{}: must be an object", at);
            return false;
        }
        // Refusing unknown keys turns a misspelt "exitTime" into an error instead of a transition
        // that quietly lacks it.
        for (auto k = t.begin(); k != t.end(); ++k) {
            if (k.key() != "to" && k.key() != "when" && k.key() != "duration" && k.key() != "exitTime") {
                error = fmt::format("{}: unknown key \"{}\"", at, k.key());
                return false;
            }
        }
        AnimatorTransition tr;
        auto to = t.find("to");
        if (to == t.end() || !to->is_string()) {
            error = fmt::format("{}: \"to\" must name a state", at);
            return false;
        }
        if (auto w = t.find("when"); w != t.end()) {
            if (!w->is_array()) {
                error = fmt::format("{}: \"when\" must be an array of parameter names", at);
                return false;
            }
            for (const json& cond : *w) {
                if (!cond.is_string()) {
                    error = fmt::format("{}: \"when\" must be an array of parameter names", at);
                    return false;
                }
                std::string name = cond.get<std::string>();
                AnimatorCondition ac;
                // "!Grounded" becomes parameter "Grounded" with the wanted value false. Parameter
                // names may not begin with '!', so the mark cannot be mistaken for part of a name;
                // a bare "!" leaves an empty name, which is unknown.
                if (!name.empty() && name[0] == '!') {
                    ac.value = false;
                    name.erase(0, 1);
                }
                ac.parameter = c.ParameterIndex(name);
                if (ac.parameter < 0) {
                    error = fmt::format("{}: unknown parameter \"{}\"", at, name);
                    return false;
                }
                tr.conditions.push_back(ac);
            }
        }
        if (auto d = t.find("duration"); d != t.end()) {
            if (!detail::ReadFloats(*d, &tr.duration, 1) || tr.duration < 0.0f) {
                error = fmt::format("{}: \"duration\" must be a number of seconds, 0 or more", at);
                return false;
            }
        }
        if (auto e = t.find("exitTime"); e != t.end()) {
            // A negative exitTime means "no exit time" to the animator, so a file may not give
            // one.
            if (!detail::ReadFloats(*e, &tr.exitTime, 1) || tr.exitTime < 0.0f) {
                error = fmt::format("{}: \"exitTime\" must be a number of clip lengths, 0 or more", at);
                return false;
            }
        }
        // An empty "when" array counts as no condition. ConditionsHold would return true for such
        // a transition on the first check.
        if (tr.conditions.empty() && tr.exitTime < 0.0f) {
            error = fmt::format("{}: needs \"when\" or \"exitTime\" (it would be taken at once)", at);
            return false;
        }
        out.push_back(tr);
        targetNames.push_back(to->get<std::string>());
    }
    return true;
}

// How a state's problems begin: state "Walk".
std::string StateLabel(const AnimatorState& state) {
    return fmt::format("state \"{}\"", state.name);
}

// Finds the joint or appends it. The three lists grow together, so one index serves the name and
// both flags, and since entries are only appended, an index handed out earlier stays valid.
int JointIndex(AnimatorController& c, const std::string& name) {
    for (size_t i = 0; i < c.joints.size(); ++i) {
        if (c.joints[i] == name) {
            return static_cast<int>(i);
        }
    }
    c.joints.push_back(name);
    c.jointHasRotation.push_back(false);
    c.jointHasPosition.push_back(false);
    return static_cast<int>(c.joints.size() - 1);
}

} // namespace

// Stops at the first problem with `error` set and returns null; the half-built controller goes
// away with its shared pointer. `loadClip` is called only for clips given as a path, and may be
// empty when the clips are inline.
std::shared_ptr<AnimatorController> ParseAnimatorController(std::string_view jsonText,
                                                            const ClipLoader& loadClip, std::string& error) {
    std::optional<json> parsed = detail::ParseAnimJson(jsonText, error);
    if (!parsed) {
        return nullptr;
    }
    const json& doc = *parsed;
    if (!doc.is_object()) {
        error = "a controller must be a JSON object";
        return nullptr;
    }
    for (auto k = doc.begin(); k != doc.end(); ++k) {
        if (k.key() != "parameters" && k.key() != "states" && k.key() != "anyState" &&
            k.key() != "defaultState") {
            error = fmt::format("unknown key \"{}\"", k.key());
            return nullptr;
        }
    }
    auto c = std::make_shared<AnimatorController>();
    if (auto p = doc.find("parameters"); p != doc.end()) {
        if (!p->is_array()) {
            error = "\"parameters\" must be an array of names";
            return nullptr;
        }
        for (const json& name : *p) {
            // '!' is reserved for negation in "when" lists, so a name beginning with it could not
            // be told from a negated one.
            if (!name.is_string() || name.get<std::string>().empty() || name.get<std::string>()[0] == '!') {
                error = "\"parameters\" must be an array of names";
                return nullptr;
            }
            // Lookup by name stops at the first match, so a second parameter of the same name
            // could never be reached.
            if (c->ParameterIndex(name.get<std::string>()) >= 0) {
                error = fmt::format("parameter \"{}\" is listed twice", name.get<std::string>());
                return nullptr;
            }
            c->parameters.push_back(name.get<std::string>());
        }
    }
    auto states = doc.find("states");
    // At least one state is required: Evaluate indexes the state list with the current state
    // without checking for an empty list.
    if (states == doc.end() || !states->is_array() || states->empty()) {
        error = "\"states\" must be a non-empty array";
        return nullptr;
    }
    // Names first, so transitions may point forwards.
    for (size_t i = 0; i < states->size(); ++i) {
        const json& s = (*states)[i];
        if (!s.is_object() || !s.contains("name") || !s["name"].is_string() ||
            s["name"].get<std::string>().empty()) {
            error = fmt::format("state {}: needs a \"name\"", i);
            return nullptr;
        }
        const std::string name = s["name"].get<std::string>();
        if (c->StateIndex(name) >= 0) {
            error = fmt::format("state \"{}\" is listed twice", name);
            return nullptr;
        }
        AnimatorState st;
        st.name = name;
        c->states.push_back(std::move(st));
    }
    // Target names per state, parallel to that state's transitions, kept until the resolve pass
    // below.
    std::vector<std::vector<std::string>> targets(c->states.size());
    for (size_t i = 0; i < states->size(); ++i) {
        const json& s = (*states)[i];
        // The reference stays good because c->states has its final size after the first pass.
        AnimatorState& st = c->states[i];
        const std::string where = StateLabel(st);
        for (auto k = s.begin(); k != s.end(); ++k) {
            if (k.key() != "name" && k.key() != "clip" && k.key() != "speed" && k.key() != "transitions") {
                error = fmt::format("{}: unknown key \"{}\"", where, k.key());
                return nullptr;
            }
        }
        auto clip = s.find("clip");
        if (clip == s.end()) {
            error = fmt::format("{}: needs a \"clip\" (a resource path or an inline clip)", where);
            return nullptr;
        }
        std::string clipError;
        if (clip->is_string()) {
            // With no loader the clip counts as missing. A loader's own message is put behind the
            // state and path, for example: state "Walk": clip "Anim/Walk": Anim/Walk.json:
            // missing.
            st.clip = loadClip ? loadClip(clip->get<std::string>(), clipError) : nullptr;
            if (!st.clip) {
                error = fmt::format("{}: clip \"{}\": {}", where, clip->get<std::string>(),
                                    clipError.empty() ? std::string("missing") : clipError);
                return nullptr;
            }
        } else {
            // Whatever is not a string is treated as an inline clip; the clip parser refuses
            // anything but an object.
            st.clip = ParseAnimationClipJson(*clip, clipError);
            if (!st.clip) {
                error = fmt::format("{}: clip: {}", where, clipError);
                return nullptr;
            }
        }
        if (auto sp = s.find("speed"); sp != s.end()) {
            // Speed 0 is allowed and holds the state at the time it was entered with. Negative
            // speeds are refused, so a state's clock never runs backwards.
            if (!detail::ReadFloats(*sp, &st.speed, 1) || st.speed < 0.0f) {
                error = fmt::format("{}: \"speed\" must be a number, 0 or more", where);
                return nullptr;
            }
        }
        if (auto tr = s.find("transitions"); tr != s.end()) {
            if (!ReadTransitions(*tr, where, *c, st.transitions, targets[i], error)) {
                return nullptr;
            }
        }
    }
    std::vector<std::string> anyTargets;
    if (auto any = doc.find("anyState"); any != doc.end()) {
        if (!ReadTransitions(*any, "anyState", *c, c->anyState, anyTargets, error)) {
            return nullptr;
        }
    }
    // Fills in `to` from the names collected by ReadTransitions, reporting through the captured
    // `error`. A file problem shows the position in the list, counted from 0, so the first
    // transition is "transition 0".
    auto resolve = [&](std::vector<AnimatorTransition>& list, const std::vector<std::string>& names,
                       const std::string& where) {
        for (size_t i = 0; i < list.size(); ++i) {
            list[i].to = c->StateIndex(names[i]);
            if (list[i].to < 0) {
                error = fmt::format("{} transition {}: unknown state \"{}\"", where, i, names[i]);
                return false;
            }
        }
        return true;
    };
    for (size_t i = 0; i < c->states.size(); ++i) {
        if (!resolve(c->states[i].transitions, targets[i], StateLabel(c->states[i]))) {
            return nullptr;
        }
    }
    if (!resolve(c->anyState, anyTargets, "anyState")) {
        return nullptr;
    }
    if (auto d = doc.find("defaultState"); d != doc.end()) {
        // A value that is not a string becomes -1 and so shares the error for an unknown name.
        // Without the key the struct's own default stands.
        c->defaultState = d->is_string() ? c->StateIndex(d->get<std::string>()) : -1;
        if (c->defaultState < 0) {
            error = "\"defaultState\" must name a state";
            return nullptr;
        }
    }
    // Merges the joints of the clips into one list and gives each state a map from curve to joint,
    // in the order of its clip's curves. If the first clip has curves for Hip_L and Hip_R and the
    // second for Head and Hip_R, the list is Hip_L, Hip_R, Head and the second state's map is 2,
    // 1. The map sits on the state, not the clip, because a clip may be shared by controllers
    // whose joint lists differ.
    for (AnimatorState& st : c->states) {
        for (const JointCurve& curve : st.clip->curves) {
            const int j = JointIndex(*c, curve.joint);
            st.curveJoint.push_back(j);
            if (curve.hasRotation()) {
                c->jointHasRotation[j] = true;
            }
            if (curve.hasPosition()) {
                c->jointHasPosition[j] = true;
            }
        }
    }
    return c;
}

// Reports through `error` instead of the log, so the controller parser can add which state asked
// for the clip. Without a current world or its AnimatorSystem it still loads, but reads the file
// again at each call.
std::shared_ptr<const AnimationClip> LoadAnimationClip(std::string_view path, std::string& error) {
    World* w = World::CurrentOrNull();
    AnimatorSystem* sys = w != nullptr ? w->GetSystem<AnimatorSystem>() : nullptr;
    const std::string key(path);
    if (sys != nullptr) {
        if (auto it = sys->clips.find(key); it != sys->clips.end()) {
            // A null entry is a load that failed before. Its details went to the first caller, so
            // later ones get only this short text.
            if (!it->second) {
                error = "cannot be loaded";
            }
            return it->second;
        }
    }
    std::shared_ptr<const AnimationClip> clip;
    const std::string bad = Resources::CheckPath(path);
    if (!bad.empty()) {
        error = fmt::format("bad path ({})", bad);
    } else if (std::optional<std::string> text = Resources::ReadText(path)) {
        std::string problem;
        clip = ParseAnimationClip(*text, problem);
        if (!clip) {
            error = fmt::format("{}.json: {}", key, problem);
        }
    } else {
        error = fmt::format("{}.json: missing", key);
    }
    if (sys != nullptr) {
        // Stored even when null, so a broken or missing file is read and parsed once per
        // AnimatorSystem.
        sys->clips[key] = clip;
    }
    return clip;
}

// Unlike the clip loader this one logs the problem itself, since its callers get only a null.
// Animators with the same path share one controller; it is const, and what changes during play
// (state, clocks, parameters) lives in the Animator.
std::shared_ptr<const AnimatorController> LoadAnimatorController(std::string_view path) {
    World* w = World::CurrentOrNull();
    AnimatorSystem* sys = w != nullptr ? w->GetSystem<AnimatorSystem>() : nullptr;
    const std::string key(path);
    if (sys != nullptr) {
        if (auto it = sys->controllers.find(key); it != sys->controllers.end()) {
            // A remembered failure returns null without logging again, so many objects with the
            // same bad path give one error.
            return it->second;
        }
    }
    std::shared_ptr<const AnimatorController> result;
    const std::string label = fmt::format("{}.json", key);
    const std::string bad = Resources::CheckPath(path);
    if (!bad.empty()) {
        Log::Error("Animator controller \"{}\": bad path ({})", key, bad);
    } else if (std::optional<std::string> text = Resources::ReadText(path)) {
        std::string error;
        // Clips named by path go through LoadAnimationClip and its own cache, so controllers that
        // use the same clip file share one copy.
        result = ParseAnimatorController(*text, LoadAnimationClip, error);
        if (!result) {
            Log::Error("{}: {}", label, error);
        }
    } else {
        Log::Error("{}: missing", label);
    }
    if (sys != nullptr) {
        sys->controllers[key] = result;
    }
    return result;
}

} // namespace engine
