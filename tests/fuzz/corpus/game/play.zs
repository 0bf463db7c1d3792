wait-scene WelcomeLayer 700
tap-button fight1.png
play keys 7 3000
tap-button btnwatch1.png
wait 60
