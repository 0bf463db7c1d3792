# With --autoplay: the autopilot plays a classic battle from the menu; on its results the script
# taps RETRY before the autopilot leaves, and the autopilot plays the new battle to its results.
wait-scene GameoverLayer 60000
wait 20
tap-button btnretry1.png
wait-scene MainScene 200
wait-scene GameoverLayer 60000
wait 2
