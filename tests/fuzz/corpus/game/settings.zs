wait-scene WelcomeLayer 700
tap-button set1.png
wait-scene setLayer 10
wait 40
tap-button fr_set.png 2
wait 5
tap-button fight2_1.png
wait 300
