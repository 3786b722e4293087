# The links that still run up or across the layer order of docs/architecture.md, each one needed
# by includes of today's game cycles (scripts/layer-allowlist.txt lists those includes one by one).
# This is the only place a library may name a library above it: when a folder stops including a
# higher one, delete that name here, and the build then keeps the include out for good.
rf_layer_debt(rf_account rf_menus)
rf_layer_debt(rf_backend rf_account rf_menus rf_persistence)
rf_layer_debt(rf_persistence rf_account rf_services)
rf_layer_debt(rf_services rf_account)
rf_layer_debt(rf_util rf_match)
rf_layer_debt(rf_matchmaking rf_match rf_hud rf_menus)
rf_layer_debt(rf_match rf_hud rf_menus)
rf_layer_debt(rf_hud rf_menus)
rf_layer_debt(rf_wheel rf_hud rf_menus)
rf_layer_debt(rf_startup rf_menus)
rf_layer_debt(rf_main_menu rf_hud rf_wheel)
rf_layer_debt(rf_shop rf_main_menu rf_hud rf_wheel)
rf_layer_debt(rf_ranking rf_main_menu)
# Headers included without their library.
rf_layer_debt_root(rf_api_records PUBLIC account)
# session/matchmaking_state.h includes match/match_types.h (and it the render material); every
# other includer links the match already.
rf_layer_debt_root(rf_session PRIVATE match engine/render)
