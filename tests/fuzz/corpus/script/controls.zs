# Touch and application events in a classic battle: a drag steers the plane, the app going to the
# background stops the loop and the sound, the pause button pauses and resumes.
wait-scene WelcomeLayer 700
wait 20
tap-button fight1.png
wait-scene MainScene 200
wait 120
dump before
drag 270 180 370 180 10
wait 1
dump dragged
background
wait 30
dump background
foreground
wait 1
dump foreground
tap-button presspause.png
wait 2
dump paused
wait 60
dump still-paused
tap-button normalpause.png
wait 2
dump resumed
