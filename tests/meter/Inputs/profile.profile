# profile.ll's runs: @hot's loop ran 1000 passes, its arm `rare` once; @cold is not listed.
kel-meter-profile 1
unit tests/meter/profile.ll
function hot d5912ca523ce48b5
block 0 1
block 1 1000
block 2 1
block 3 999
block 4 1000
block 5 1
edge 4 1 999
