#pragma once
// Keys of the preference store that the account and progress code reads and writes.

namespace game::PrefKeys {

inline constexpr const char* KEY_GUEST_SAVE = "KEY_GUEST_SAVE";
inline constexpr const char* PLAYER_TOKEN = "Player's Token";
inline constexpr const char* PLAYER_HEART = "Player's Heart";
inline constexpr int PLAYER_HEART_DEFAULT = 10;
inline constexpr const char* TEMP_NAME = "Temp_Name";
inline constexpr const char* KEY_LOGIN_DATA = "KEY_LOGIN_DATA";
inline constexpr const char* FIRST_OPEN_APP = "first_open_app";
inline constexpr const char* MUSIC_VOLUME = "Music_volume";
inline constexpr const char* SOUND_VOLUME = "Sound_volume";
inline constexpr const char* CAMERA_HEIGHT = "camera_height";
inline constexpr const char* CAMERA_DISTANCE = "camera_distance";
inline constexpr const char* DISPLAY_NETWORK_INFORMATION = "display_network_information";
inline constexpr const char* KEY_NOTIFICATION_SETTING = "KEY_NOTIFICATION_SETTING";
inline constexpr const char* KEY_COUNT_TOKEN_TO_REVIEW = "KEY_COUNT_TOKEN_TO_REVIEW";
inline constexpr const char* KEY_USER_REVIEW = "KEY_USER_REVIEW";
// Balance updates not yet confirmed by the server, kept so a restart sends them again.
inline constexpr const char* KEY_PENDING_UPDATES = "KEY_PENDING_UPDATES";

}  // namespace game::PrefKeys
