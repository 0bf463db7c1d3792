# On a host that keeps and picks files (--host-files, as a phone's page): a classic battle lost from
# the menu, the loss and its count-down sampled every second, KEEP on the results panel, then BEST
# BATTLES with KEEP on its row and OPEN FILE.
wait-scene WelcomeLayer 700
tap-button fight1.png
wait-scene MainScene 200
wait-scene GameoverLayer 20000
wait 150
dump results
tap-button btnkeep1.png
wait 2
dump kept
tap-button btnback1.png
wait-scene WelcomeLayer 200
tap-button btnbest1.png
wait-scene BattleHistoryLayer 200
wait 2
tap-button rowkeep1.png
wait 2
tap-button btnopen1.png
wait 2
dump list
