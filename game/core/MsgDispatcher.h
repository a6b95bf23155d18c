#pragma once
// The process-wide message bus: receivers subscribe callbacks under a message name; a send calls
// every callback of that name at once, the most recently subscribed first, with the same value
// list. Main thread only.
//
// A handler whose receiver is empty, or whose receiver or callback owner has been destroyed, is
// never called: the next send of its name removes it.
//
// During a send a callback may subscribe under the name being sent (the new handler is not called
// by that send) and may unsubscribe its own handler.
#include "game/core/MsgCallback.h"
#include "game/core/MsgInterfaces.h"
#include "game/core/OwnerRef.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Msg {

class MsgDispatcher {
public:
    MsgDispatcher() = delete;

    /// One subscription.
    class LogicMsgHandler {
    public:
        LogicMsgHandler(Mgr::OwnerRef receiver, MsgCallback callback)
            : Receiver(std::move(receiver)), CallBack(std::move(callback)) {}
        Mgr::OwnerRef Receiver;
        MsgCallback CallBack;
        /// Not to be called any more: empty or destroyed receiver, or destroyed callback owner.
        bool Dead() const { return !Receiver.Alive() || !CallBack.Callable(); }
    };

    /// Subscribes `callback` for `self` under `msgName`. Logs (info) and does nothing for an empty
    /// name, a missing callback, or the same receiver with an equal callback already there.
    static void RegisterLogicMsg(const IMsgReceiver* self, std::string_view msgName, MsgCallback callback);
    /// Removes the first subscription under `msgName` whose callback equals `callback`, whoever its
    /// receiver. Silent.
    static void UnRegisterLogicMsg(const IMsgReceiver* self, std::string_view msgName,
                                   const MsgCallback& callback);
    /// Removes every subscription under `msgName`, and the name itself. Silent.
    static void UnRegisterAllLogicMsg(const IMsgReceiver* self, std::string_view msgName);
    /// Calls every live callback under `msgName` with `paramList`, last subscribed first. Logs (info)
    /// an empty name or a name never subscribed.
    static void SendLogicMsg(const IMsgSender* sender, std::string_view msgName, MsgParams& paramList);
    /// The same with a list made for this send.
    static void SendLogicMsg(const IMsgSender* sender, std::string_view msgName, MsgParams&& paramList) {
        SendLogicMsg(sender, msgName, paramList);
    }

    /// Subscriptions under a name (0 when it has no entry), dead ones included.
    static size_t HandlerCount(std::string_view msgName);
    /// Whether the name has an entry (it keeps one once subscribed, until UnRegisterAllLogicMsg).
    static bool HasEntry(std::string_view msgName);

private:
    using HandlerList = std::vector<LogicMsgHandler>;
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    using HandlerDict = std::unordered_map<std::string, HandlerList, NameHash, std::equal_to<>>;
    /// The subscriptions, made empty at first use.
    static HandlerDict& mMsgHandlerDict();
};

} // namespace Msg
