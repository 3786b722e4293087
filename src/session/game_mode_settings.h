#pragma once
// Room limits of one game mode: the room's capacity and its number of teams (the length of the
// room's "size" and "score" arrays).

namespace game {

struct GameModeSettings {
    GameModeSettings(int maxPlayers, int maxTeam) : MaxPlayers(maxPlayers), MaxTeam(maxTeam) {}
    int MaxPlayers;
    int MaxTeam;
};

}  // namespace game
