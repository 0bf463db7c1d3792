# First run of the settings scenario: open the settings panel and switch the music off.
wait-scene WelcomeLayer 700
wait 20
tap-button set1.png
wait-scene setLayer 10
wait 40
dump panel
# The second fr_set.png button is music off (music on, music off, effects on, effects off).
tap-button fr_set.png 2
wait 5
dump music-off
screenshot settings-music-off.png
quit
