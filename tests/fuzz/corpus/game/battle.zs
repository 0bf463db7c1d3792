wait-scene WelcomeLayer 700
tap-button fight1.png
wait 200
drag 270 200 100 300 20
background
foreground
tap-button presspause.png
wait 10
