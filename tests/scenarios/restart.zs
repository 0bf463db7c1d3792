# The restart after flow.zs: splash and menu again on the same data directory.
wait-scene WelcomeLayer 700
wait 30
dump menu
screenshot flow-11-restart-menu.png
tap-button set1.png
wait-scene setLayer 10
wait 40
dump panel
screenshot flow-12-restart-settings.png
