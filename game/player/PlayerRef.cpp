// The field visitor's entry for GameMgr's player reference, made here where the player's type is
// whole: GameMgr, on the ground floor, only declares it.
#include "game/player/Player.h"

template void
engine::FieldVisitor::Field<Vantrok::GameLogic::Player>(const char*,
                                                        engine::Ref<Vantrok::GameLogic::Player>&);
