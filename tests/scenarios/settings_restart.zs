# Second run on the same data directory: the music stays off.
wait-scene WelcomeLayer 700
wait 20
dump menu
tap-button set1.png
wait-scene setLayer 10
wait 40
dump panel
screenshot settings-after-restart.png
