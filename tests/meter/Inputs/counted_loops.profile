# counted_loops.ll's runs: every loop runs many passes per entry; wrapping and calls are not
# listed (they ran rarely: no counters).
kel-meter-profile 1
unit tests/meter/counted_loops.ll
function sum fc52c60c6e2b0efc
block 0 1
block 1 1000
block 2 1
edge 1 0 999
function find fa86426dfcaa0206
block 0 2
block 1 2000
block 2 1999
block 3 1
block 4 1
edge 0 1 2
edge 2 0 1998
edge 2 1 1
function narrow 85aa22e5c8719e87
block 0 1
block 1 1000
block 2 1
edge 1 0 999
function nested 061579570d3238d1
block 0 1
block 1 100
block 2 10000
block 3 100
block 4 1
edge 2 0 9900
edge 3 0 99
