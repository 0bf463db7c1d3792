# Racing the best battle (run with --autoplay --seed 3): the autopilot plays a classic battle, a
# timed one and a classic one again; the third races the first, the best kept of its mode, and the
# HUD says by how much it leads. The panels after each say the medals new to the record.
wait-scene GameoverLayer 40000
wait 150
dump first-results
wait-scene GameSpeed 2000
wait-scene GameoverLayer 40000
wait-scene MainScene 2000
wait 2400
dump racing
screenshot race.png
wait-scene GameoverLayer 40000
wait 150
dump raced-results
screenshot race-results.png
