#include "game/core/MsgDispatcher.h"

#include "game/core/SingleBase.h"

#include "engine/services/Log.h"

namespace Msg {

namespace {
bool g_tracked = false;
} // namespace

MsgDispatcher::HandlerDict& MsgDispatcher::mMsgHandlerDict() {
    static HandlerDict dict;
    if (!g_tracked) {
        // Tests reset all process-wide state between Worlds; the game itself never clears the bus.
        g_tracked = true;
        Mgr::SingletonRegistry::Track([] {
            dict.clear();
            g_tracked = false;
        });
    }
    return dict;
}

void MsgDispatcher::RegisterLogicMsg(const IMsgReceiver* self, std::string_view msgName,
                                     MsgCallback callback) {
    if (msgName.empty()) {
        engine::Log::Info("RegisterMsg:{}is null or empty", msgName);
        return;
    }
    if (!callback) {
        engine::Log::Info("RegisterMsg:{} callback is Null", msgName);
        return;
    }
    HandlerDict& dict = mMsgHandlerDict();
    auto it = dict.find(msgName);
    if (it == dict.end()) {
        it = dict.emplace(std::string(msgName), HandlerList{}).first;
    }
    const Mgr::OwnerRef receiver = Mgr::OwnerRef::OfReceiver(self);
    for (const LogicMsgHandler& h : it->second) {
        if (h.Receiver == receiver && h.CallBack == callback) {
            engine::Log::Info("RegisterMsg{}allready Register", msgName);
            return;
        }
    }
    it->second.emplace_back(receiver, std::move(callback));
}

void MsgDispatcher::UnRegisterLogicMsg(const IMsgReceiver* /*self*/, std::string_view msgName,
                                       const MsgCallback& callback) {
    if (msgName.empty()) {
        return;
    }
    HandlerDict& dict = mMsgHandlerDict();
    auto it = dict.find(msgName);
    if (it == dict.end()) {
        return;
    }
    HandlerList& list = it->second;
    for (auto h = list.begin(); h != list.end(); ++h) {
        if (h->CallBack == callback) {
            list.erase(h);
            return;
        }
    }
}

void MsgDispatcher::UnRegisterAllLogicMsg(const IMsgReceiver* /*self*/, std::string_view msgName) {
    if (msgName.empty()) {
        return;
    }
    HandlerDict& dict = mMsgHandlerDict();
    if (auto it = dict.find(msgName); it != dict.end()) {
        dict.erase(it);
    }
}

void MsgDispatcher::SendLogicMsg(const IMsgSender* /*sender*/, std::string_view msgName,
                                 MsgParams& paramList) {
    if (msgName.empty()) {
        engine::Log::Info("{}:SendMsg is Null or Empty", msgName);
        return;
    }
    HandlerDict& dict = mMsgHandlerDict();
    const auto entry = dict.find(msgName);
    if (entry == dict.end()) {
        engine::Log::Info("{}:SendMsg is UnRegister", msgName);
        return;
    }
    // Walk from the last position down, looking the list up again at every step: a callback may
    // append to it (reallocating it), remove itself, or even drop the whole entry.
    size_t position = entry->second.size();
    while (position > 0) {
        --position;
        auto it = dict.find(msgName);
        if (it == dict.end()) {
            return;
        }
        HandlerList& list = it->second;
        if (position >= list.size()) {
            continue; // the list shrank under us (a callback removed other handlers)
        }
        if (list[position].Dead()) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(position));
            continue;
        }
        // A copy: the callback may remove its own handler while it runs.
        const MsgCallback callback = list[position].CallBack;
        callback(paramList);
    }
}

size_t MsgDispatcher::HandlerCount(std::string_view msgName) {
    HandlerDict& dict = mMsgHandlerDict();
    auto it = dict.find(msgName);
    return it == dict.end() ? 0 : it->second.size();
}

bool MsgDispatcher::HasEntry(std::string_view msgName) {
    HandlerDict& dict = mMsgHandlerDict();
    return dict.find(msgName) != dict.end();
}

} // namespace Msg
