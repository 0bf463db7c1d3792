# Launch: the splash fades for 10 s, then fades into the main menu over 0.5 s.
dump start
screenshot launch-splash.png
wait 599
dump splash-end
wait-scene WelcomeLayer 120
dump menu
wait 30
screenshot launch-menu.png
