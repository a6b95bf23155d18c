#pragma once
// Marker interfaces of the classes that take part in the message bus.
#include <memory>

namespace Msg {

/// A class that subscribes to messages. Besides marking, it carries a life token so the bus can
/// tell, for a receiver that is not a scene component, whether it still exists; a copy gets a
/// token of its own (a cloned component is another receiver).
class IMsgReceiver {
public:
    IMsgReceiver() = default;
    IMsgReceiver(const IMsgReceiver&) : IMsgReceiver() {}
    IMsgReceiver& operator=(const IMsgReceiver&) { return *this; }
    virtual ~IMsgReceiver() = default;

    std::weak_ptr<const char> LifeToken() const { return life_; }

private:
    std::shared_ptr<const char> life_ = std::make_shared<const char>('\0');
};

/// A class that sends messages.
class IMsgSender {
public:
    virtual ~IMsgSender() = default;
};

} // namespace Msg
