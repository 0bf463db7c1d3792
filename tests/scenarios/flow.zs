# The whole game: splash, menu, a classic battle, its results, the menu, a timed battle, its
# results, the menu, the settings panel with the music switched off. A second run (restart.zs)
# checks the music is still off. Every step leaves a frame.
wait 300
screenshot flow-01-splash.png
wait-scene WelcomeLayer 700
wait 30
dump menu
screenshot flow-02-menu.png
tap-button fight1.png
wait 30
screenshot flow-03-flyout.png
wait-scene MainScene 200
wait 150
dump classic
screenshot flow-04-classic.png
wait-scene GameoverLayer 20000
wait 150
dump classic-results
screenshot flow-05-classic-results.png
tap-button btnback1.png
wait-scene WelcomeLayer 200
wait 30
dump menu-2
screenshot flow-06-menu.png
tap-button fight2_1.png
wait-scene GameSpeed 200
wait 400
dump timed
screenshot flow-07-timed.png
wait-scene GameoverLayer 20000
wait 150
dump timed-results
screenshot flow-08-timed-results.png
tap-button btnback1.png
wait-scene WelcomeLayer 200
wait 30
dump menu-3
tap-button set1.png
wait-scene setLayer 10
wait 40
screenshot flow-09-settings.png
tap-button fr_set.png 2
wait 5
dump music-off
screenshot flow-10-music-off.png
