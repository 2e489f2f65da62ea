# No runs at all: every function takes the static estimates.
kel-meter-profile 1
