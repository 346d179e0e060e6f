kolvane_add_test(bell_tone_test SOURCES tone_test.cpp LIBS kolvane_bell)
# Plays through ALSA's file plugin, which needs no sound card.
kolvane_add_test(bell_playback_test SOURCES alsa_player_test.cpp LIBS kolvane_bell)
kolvane_add_test(bell_worker_test SOURCES bell_worker_test.cpp LIBS kolvane_bell THREADS)
