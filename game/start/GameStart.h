#pragma once
// The scene component whose first active frame starts the game: the configured level on screen,
// the main panel over it, then the analytics client. It sits above the folders it starts.
#include "game/core/MsgDispatcher.h"

#include "engine/object/Component.h"

class GameStart : public engine::Component, public Msg::IMsgSender {
    ENGINE_COMPONENT(GameStart)
protected:
    void Start() override;
};
