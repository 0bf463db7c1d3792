# The battle of the day (run with --day 20270104): BEST BATTLES, its day's page, the day's battle
# played from there on that date's seed and lost, its panel, and the page again with the battle listed.
wait-scene WelcomeLayer 700
tap-button btnbest1.png
wait-scene BattleHistoryLayer 200
wait 40
tap-button btnday1.png
wait 2
dump day-page
screenshot day-page.png
tap-button btnplayday1.png
wait-scene MainScene 200
wait 120
dump day-battle
screenshot day-battle.png
wait-scene GameoverLayer 20000
wait 150
dump day-results
screenshot day-results.png
tap-button btnback1.png
wait-scene WelcomeLayer 200
tap-button btnbest1.png
wait-scene BattleHistoryLayer 200
wait 40
tap-button btnday1.png
wait 2
dump day-listed
screenshot day-listed.png
