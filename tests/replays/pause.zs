# With --autoplay: the autopilot starts the battle from the menu (under its slide-in) and plays it;
# the script pauses it twice by its button and plays it on to its results.
wait-scene MainScene 2000
wait 300
tap-button presspause.png
wait 45
tap-button normalpause.png
wait 900
tap-button presspause.png
wait 20
tap-button normalpause.png
wait-scene GameoverLayer 60000
wait 2
