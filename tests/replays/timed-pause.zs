# With --autoplay: the autopilot plays a classic battle, then starts a timed one from the menu; the
# script pauses the timed battle by its button and follows it to its results.
wait-scene GameSpeed 60000
wait 240
tap-button presspause.png
wait 60
tap-button normalpause.png
wait-scene GameoverLayer 60000
wait 2
