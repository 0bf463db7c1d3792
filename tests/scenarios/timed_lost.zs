# The autopilot (run with --autoplay) plays a classic battle, then a timed one, which this script
# follows to its results panel: the clock raises the pace every second while the plane lives.
wait-scene GameSpeed 60000
dump battle
wait-scene GameoverLayer 60000
dump results
