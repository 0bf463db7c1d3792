# A classic battle started from the menu and lost: nobody steers, so an enemy coming down the
# plane's column ends it; the results panel comes at the next 8-s check.
wait-scene WelcomeLayer 700
wait 20
tap-button fight1.png
# The release, like every touch, reaches the game at the start of the next frame.
wait 1
dump tapped
wait-scene MainScene 200
dump battle
wait-scene GameoverLayer 20000
dump over
wait 150
dump results
screenshot classic-results.png
tap-button btnback1.png
wait-scene WelcomeLayer 200
dump menu-again
